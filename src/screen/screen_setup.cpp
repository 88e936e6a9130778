/*
 * Lays the text screen out for the terminal's size, creates the pop-up windows and puts the screen
 * back at the end. ScreenSetup has to run first: it stores the row count from which OpenWindows
 * sizes the help window, and the attribute and cursor shape that RestoreDosScreen later reads.
 * After a resize, ScreenSizeChanged compares the terminal with the geometry that SetScreenGeometry
 * last stored. When the terminal is too small, ShowSizeNotice draws a notice in place of the
 * layout.
 */
#include "screen/screen_setup.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "screen/colours.h"
#include "screen/messages.h"
#include "screen/sign_on.h"

namespace drx {

// Every figure derived from the rows is set here, so a resize cannot leave one of them stale. 24
// rows give no extra rows and a shift of -1, 25 give 0 and 0, 35 give ten extra rows, and 43 also
// turn on the small font. Below 24 rows the shift is 0 again, because it belongs to exactly 24.
void SetScreenGeometry(Ui& s, int rows, int columns) {
  s.term.screen.Resize(rows);
  s.screen.screenRows = rows;
  s.screen.terminalColumns = columns;
  s.screen.extraRows = rows > 34 ? 10 : 0;
  s.screen.lowerRowsShift = rows == kLeastRows ? -1 : 0;
  s.screen.smallFont = rows >= 43;
}

TerminalSize TerminalSizeNow(Ui& s) {
  // A terminal that cannot tell its size keeps the one it had (before the
  // start-up's layout, the DOS screen's).
  const int rows = s.term.terminal.Rows(), columns = s.term.terminal.Columns();
  // Each dimension falls back on its own: 0 rows and 100 columns reported on a 25-row layout give
  // 25 x 100.
  return {rows >= 1 ? rows : s.screen.screenRows,
          columns >= 1 ? columns : s.screen.terminalColumns};
}

bool ScreenSizeChanged(Ui& s) {
  const TerminalSize now = TerminalSizeNow(s);
  // The last test looks at the present width alone, so a terminal of 70 columns counts as changed
  // on each call, even after 70 has been stored.
  return now.rows != s.screen.screenRows || now.columns != s.screen.terminalColumns ||
         now.columns < TextScreen::kColumns;
}

bool TerminalTooSmall(TerminalSize size) {
  return size.rows < kLeastRows || size.columns < TextScreen::kColumns;
}

void ShowSizeNotice(Ui& s, TerminalSize size) {
  TextScreen& scr = s.term.screen;
  scr.textAttr = s.screen.startupAttr;
  scr.FullScreenWindow();
  scr.ClearWindow();
  scr.cursorShape = CursorShape::Hidden;
  const std::string lines[] = {
      "DRX needs " + std::to_string(TextScreen::kColumns) + " x " + std::to_string(kLeastRows),
      "this terminal: " + std::to_string(size.columns) + " x " + std::to_string(size.rows),
  };
  // A screen of one row gets just the first line. With 10 rows, count is 2 and top is 1 + 8 / 2 =
  // 5, so the notice fills rows 5 and 6.
  const int count = std::min(2, scr.Rows());
  const int top = 1 + (scr.Rows() - count) / 2;
  for (int i = 0; i < count; ++i) {
    // The text is cut to the terminal's width, not the screen's 80 columns, so that it is centred
    // in the part that can be seen. The 17 characters of the first line start at column 1 + (60 -
    // 17) / 2 = 22 on 60 columns; on 10 columns they are cut to 10 and start at column 1.
    const int width = std::min<int>(static_cast<int>(lines[i].size()), size.columns);
    const int col = 1 + std::max(0, (size.columns - width) / 2);
    scr.WriteText(col, top + i, std::string_view(lines[i]).substr(0, width), scr.textAttr);
  }
}

void ScreenSetup(Ui& s) {
  const TerminalSize size = TerminalSizeNow(s);
  SetScreenGeometry(s, size.rows, size.columns);
  // The layout needs 24 rows (25 with the blank row under the divider);
  // with fewer DRX still runs, after a warning that can only be shown once
  // the message box exists.
  s.screen.screenTooShortDue = size.rows < kLeastRows;
  s.screen.sizeNoticeShown = false;
  s.screen.startupAttr = 0x07;
  // Must be read before OpenWindows hides the cursor, or the hidden shape would be the one put
  // back at the end.
  s.screen.startupCursorShape = s.term.screen.cursorShape;
  s.toolkit.windowOptions.explodeDelayMs = 10;
  s.toolkit.windowOptions.explodeSound = false;
}

void OpenWindows(Ui& s) {
  ShowSignOn(s);

  s.toolkit.windowOptions.shadow = true;
  s.toolkit.windowOptions.frame = FrameChars{};
  s.term.screen.cursorShape = CursorShape::Hidden;
  SetBorderColour(s, s.colours[BorderColour]);

  const std::uint8_t body = s.colours[PromptColour];
  const std::uint8_t frame = s.colours[FrameColour];
  const std::uint8_t help = s.colours[HelpColour];
  struct Popup {
    // Address of the ScreenState member that receives the window, which lets one loop fill them
    // all.
    Window** slot;
    Rect rect;
    std::string_view title;
    bool isHelp;
  };
  // The help rectangle depends on the row count at this moment: on 25 rows it ends at row 24,
  // leaving the last row uncovered.
  const Popup popups[] = {
      {&s.screen.pageOrBlockWindow, {16, 14, 65, 18}, " Page or Block ", false},
      {&s.screen.findTextWindow, {16, 14, 64, 18}, " Find Text ", false},
      {&s.screen.duplicateWindow, {16, 12, 65, 23}, " Duplicate an Entry ", false},
      {&s.screen.fileAllocationWindow, {4, 14, 76, 18}, " FON File Allocation ", false},
      {&s.screen.exitWindow, {24, 14, 57, 18}, " Exit DRX ", false},
      {&s.screen.keepWindow, {23, 14, 58, 18}, " Keep File ", false},
      {&s.screen.saveWindow, {23, 14, 58, 18}, " Save File ", false},
      {&s.screen.sortFieldsWindow, {25, 10, 57, 23}, " Select Sort Fields ", false},
      {&s.screen.helpWindow, {1, 1, 80, s.screen.screenRows - 1}, " DRX Help ", true},
      {&s.screen.eraseWindow, {17, 14, 65, 20}, " Erase File ", false},
      {&s.screen.changedWindow, {15, 14, 66, 20}, " File Changed ", false},
      {&s.screen.statusWindow, {33, 14, 48, 18}, " Status ", false},
      // Wide enough for a name as the main screen shows it, on a line of its own.
      {&s.screen.newDirectoryWindow, {4, 14, 77, 19}, " New Directory ", false},
      {&s.screen.rescueWindow, {4, 11, 77, 22}, " Rescue File Found ", false},
      {&s.screen.saveCutShortWindow, {4, 11, 77, 22}, " Save Cut Short ", false},
  };
  for (const Popup& popup : popups) {
    *popup.slot = popup.isHelp
                      ? CreateWindow(s.toolkit, popup.rect, help, help, help, popup.title)
                      : CreateWindow(s.toolkit, popup.rect, body, frame, frame, popup.title);
    // The first failure ends the start-up of the windows: those already created stay, the slots
    // after it are not assigned, and HelpBarColour is not set. Code that opens a window therefore
    // has to allow for a null slot.
    if (*popup.slot == nullptr) {
      s.up.ShowMessage(Message::NoMemoryToOperate);
      return;
    }
  }

  s.colours[HelpBarColour] = HelpBarColourFor(help);
}

void RestoreDosScreen(Ui& s) {
  TextScreen& scr = s.term.screen;
  scr.textAttr = s.screen.startupAttr;
  scr.cursorShape = s.screen.smallFont ? CursorShape::Thick : CursorShape::Normal;
  scr.FullScreenWindow();
  scr.ClearWindow();
  scr.GotoWin(1, 1);
  // Comes last so that the shape found at start is the one left behind.
  scr.cursorShape = s.screen.startupCursorShape;
}

}  // namespace drx
