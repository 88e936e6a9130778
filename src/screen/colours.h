#pragma once
// Setting up the text screen, the colour table's screen side, the pop-up
// windows and the sign-on, and restoring the DOS screen at the end.
#include <cstdint>

#include "screen/ui.h"

namespace drx {

// Screen rows, ExtraRows, the small-font flag, StartupAttr and the cursor
// shape found at start; ScreenTooShort due under 25 rows; exploding delay
// 10 ms.
void ScreenSetup(Ui& s);
// The sign-on backdrop (one second, cut short by a key), then the eleven
// windows in their order; NoMemoryToOperate when one cannot be created;
// HelpBarColour.
void OpenWindows(Ui& s);
// The tty has no border: keeps nothing, does nothing.
void SetBorderColour(Ui& s, std::uint8_t colour);
void RestoreDosScreen(Ui& s);
// The 80 x 25 sign-on image, 2000 cells of code page 437 text.
const char* SignOnImage();

}  // namespace drx
