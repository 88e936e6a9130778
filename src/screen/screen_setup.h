#pragma once
// Setting up the text screen, its geometry after a change of the terminal's
// size, the pop-up windows, and restoring the DOS screen at the end.
#include "screen/ui.h"

namespace drx {

// Screen rows, ExtraRows, the small-font flag, StartupAttr and the cursor
// shape found at start; ScreenTooShort due under 24 rows; exploding delay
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
// The terminal's size differs from the one the screen was laid out for,
// or is narrower than the screen (which the size notice then tells).
bool ScreenSizeChanged(Ui& s);
// The least the layout needs: 80 columns, 24 rows.
constexpr int kLeastRows = 24;
bool TerminalTooSmall(TerminalSize size);
// The screen cleared but for a notice, centred in the terminal's size,
// saying the size DRX needs and the size the terminal has.
void ShowSizeNotice(Ui& s, TerminalSize size);
// The sign-on backdrop (one second, cut short by a key), then the eleven
// windows in their order; NoMemoryToOperate when one cannot be created;
// HelpBarColour.
void OpenWindows(Ui& s);
void RestoreDosScreen(Ui& s);

}  // namespace drx
