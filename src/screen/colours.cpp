#include "screen/colours.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "screen/messages.h"
#include "terminal/terminal_probe.h"

namespace drx {

namespace {

constexpr int kImageColumns = 80;
constexpr int kImageRows = 25;

// Big letters for the sign-on, '#' a full block.
constexpr std::string_view kBigLetters[] = {
    "#######    #######    ###   ###", " ##   ##    ##   ##    ##   ## ",
    " ##    ##   ##   ##     ## ##  ", " ##    ##   ######       ###   ",
    " ##    ##   ##  ##      ## ##  ", " ##   ##    ##   ##    ##   ## ",
    "#######    ###   ###  ###   ###",
};

struct SignOn {
  std::array<char, kImageColumns * kImageRows + 1> cells{};

  void Put(int col, int row, unsigned char ch) {
    cells[(row - 1) * kImageColumns + (col - 1)] = static_cast<char>(ch);
  }
  void Text(int col, int row, std::string_view text) {
    for (char c : text) Put(col++, row, static_cast<unsigned char>(c));
  }
  void Centred(int row, std::string_view text) {
    Text(1 + (kImageColumns - static_cast<int>(text.size())) / 2, row, text);
  }

  SignOn() {
    cells.fill(static_cast<char>(0xB1));
    cells.back() = '\0';
    // A double-lined panel with a dark shadow, on the shaded backdrop.
    constexpr int left = 11, right = 70, top = 3, bottom = 21;
    for (int row = top; row <= bottom; ++row)
      for (int col = left; col <= right; ++col) Put(col, row, ' ');
    for (int col = left + 1; col < right; ++col) {
      Put(col, top, 0xCD);
      Put(col, bottom, 0xCD);
    }
    for (int row = top + 1; row < bottom; ++row) {
      Put(left, row, 0xBA);
      Put(right, row, 0xBA);
    }
    Put(left, top, 0xC9);
    Put(right, top, 0xBB);
    Put(left, bottom, 0xC8);
    Put(right, bottom, 0xBC);
    for (int row = top + 1; row <= bottom + 1; ++row) {
      Put(right + 1, row, 0xB2);
      Put(right + 2, row, 0xB2);
    }
    for (int col = left + 2; col <= right + 2; ++col) Put(col, bottom + 1, 0xB2);

    int row = top + 2;
    for (std::string_view line : kBigLetters) {
      const int col = 1 + (kImageColumns - static_cast<int>(line.size())) / 2;
      for (std::size_t i = 0; i < line.size(); ++i)
        if (line[i] == '#') Put(col + static_cast<int>(i), row, 0xDB);
      ++row;
    }
    Centred(top + 10, "\xC4\xC4\xC4\xC4  DRX 4.2  \xC4\xC4\xC4\xC4");
    Centred(top + 12, "The Directory Processor for Kolter MAX");
    Put(left, top + 14, 0xC7);
    Put(right, top + 14, 0xB6);
    for (int col = left + 1; col < right; ++col) Put(col, top + 14, 0xC4);
    Centred(top + 15, "Edits the 200 entries of a .FON dialing directory");
    Centred(top + 16, "\x10 F1 brings help wherever a key is asked for \x11");
  }
};

}  // namespace

const char* SignOnImage() {
  static const SignOn image;
  return image.cells.data();
}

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
  return {rows >= 1 ? rows : s.screen.screenRows,
          columns >= 1 ? columns : s.screen.terminalColumns};
}

bool ScreenSizeChanged(Ui& s) {
  const TerminalSize now = TerminalSizeNow(s);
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
  const int count = std::min(2, scr.Rows());
  const int top = 1 + (scr.Rows() - count) / 2;
  for (int i = 0; i < count; ++i) {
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
  s.screen.startupCursorShape = s.term.screen.cursorShape;
  s.toolkit.windowOptions.explodeDelayMs = 10;
  s.toolkit.windowOptions.explodeSound = false;
}

void SetBorderColour(Ui&, std::uint8_t) {}

void OpenWindows(Ui& s) {
  s.screen.retraceWait = s.config.retraceWait;
  TextScreen& scr = s.term.screen;

  // The sign-on, over the shaded backdrop, for one second or until a key
  // (read afterwards as usual); meanwhile the terminal is asked whether it
  // repeats characters.
  scr.FullScreenWindow();
  for (int row = 1; row <= scr.Rows(); ++row)
    scr.Fill(1, row, TextScreen::kColumns, 0xB1, scr.textAttr);
  const std::string_view image(SignOnImage(), kImageColumns * kImageRows);
  for (int row = 1; row <= kImageRows; ++row)
    scr.WriteText(1, row, image.substr((row - 1) * kImageColumns, kImageColumns), scr.textAttr);
  for (int row = kImageRows + 1; row <= scr.Rows(); ++row)
    scr.Fill(1, row, TextScreen::kColumns, ' ', scr.textAttr);
  StartUpWait(s.term, 1000);

  s.toolkit.windowOptions.shadow = true;
  s.toolkit.windowOptions.frame = FrameChars{};
  scr.cursorShape = CursorShape::Hidden;
  SetBorderColour(s, s.colours[BorderColour]);

  const std::uint8_t body = s.colours[PromptColour];
  const std::uint8_t frame = s.colours[FrameColour];
  const std::uint8_t help = s.colours[HelpColour];
  struct Popup {
    Window** slot;
    Rect rect;
    std::string_view title;
    bool isHelp;
  };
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
  };
  for (const Popup& popup : popups) {
    *popup.slot = popup.isHelp
                      ? CreateWindow(s.toolkit, popup.rect, help, help, help, popup.title)
                      : CreateWindow(s.toolkit, popup.rect, body, frame, frame, popup.title);
    if (*popup.slot == nullptr) {
      s.up.ShowMessage(Message::NoMemoryToOperate);
      return;
    }
  }

  s.colours[HelpBarColour] = static_cast<std::uint8_t>(((help & 7) << 4) + (help >> 4));
}

void RestoreDosScreen(Ui& s) {
  TextScreen& scr = s.term.screen;
  scr.textAttr = s.screen.startupAttr;
  scr.cursorShape = s.screen.smallFont ? CursorShape::Thick : CursorShape::Normal;
  scr.FullScreenWindow();
  scr.ClearWindow();
  scr.GotoWin(1, 1);
  scr.cursorShape = s.screen.startupCursorShape;
}

}  // namespace drx
