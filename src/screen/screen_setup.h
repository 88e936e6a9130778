#pragma once
// Setting up the text screen, its geometry after a change of the terminal's
// size, the pop-up windows, and restoring the DOS screen at the end.
#include "screen/ui.h"

namespace drx {

// Screen rows, ExtraRows, the small-font flag, StartupAttr and the cursor
// shape found at start; ScreenTooShort due under 25 rows; exploding delay
// 10 ms.
void ScreenSetup(Ui& s);
// The screen's rows and what follows from them (ExtraRows, the small
// font), and the terminal's columns: the geometry of the start-up, and of
// every layout after a change of the terminal's size.
void SetScreenGeometry(Ui& s, int rows, int columns);
struct TerminalSize {
  int rows, columns;
};
TerminalSize TerminalSizeNow(Ui& s);
// The terminal's size differs from the one the screen was laid out for.
bool ScreenSizeChanged(Ui& s);
// ScreenTooNarrow when the terminal is narrower than 80 columns, the first
// time only.
void WarnIfNarrow(Ui& s);
// The sign-on backdrop (one second, cut short by a key), then the eleven
// windows in their order; NoMemoryToOperate when one cannot be created;
// HelpBarColour.
void OpenWindows(Ui& s);
void RestoreDosScreen(Ui& s);

}  // namespace drx
