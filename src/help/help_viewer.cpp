// The help viewer: one topic at a time in the " DRX Help " window, its
// text scrolled by line and by page, its link labels on the window's last
// inside row.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "help/help.h"
#include "screen/keys.h"
#include "screen/main_screen.h"
#include "screen/messages.h"

namespace drx {

namespace {

// Shows one help topic after another until Esc or a failed read. ShowHelp reads a topic into a
// Page, sizes the window to it, draws lines and labels, then handles keys until one of them picks
// another topic, which sends the outer loop round again. The topic numbers live in HelpState, so
// the previous topic outlasts the Page and even the viewer itself. HelpWindow and ResizeHelpWindow
// keep the frame, the saved bottom row and the explode setting in step with this. Lines, rows and
// columns count from 1, while links and labels count from 0.
constexpr char kBottomOnePage[] =
    " Tab/[Enter] to Select Topic                 [ESC] to Exit  AltF1 for Help ";
// The four lines differ only in their scroll keys; blanks fill the gaps, so the Esc hint stays in
// the same column. 0x18 and 0x19 are the up and down arrows of the PC character set.
constexpr char kBottomFirstPage[] =
    " Tab/[Enter] to Select Topic       PgDn   \x19  [ESC] to Exit  AltF1 for Help ";
constexpr char kBottomLastPage[] =
    " Tab/[Enter] to Select Topic  PgUp      \x18    [ESC] to Exit  AltF1 for Help ";
constexpr char kBottomMiddle[] =
    " Tab/[Enter] to Select Topic  PgUp PgDn \x18 \x19  [ESC] to Exit  AltF1 for Help ";

constexpr int kHelpTopicOfHelp = NumberOf(Topic::UsingHelp);

// One topic on screen.
struct Page {
  std::vector<std::string> lines;  // help lines 1..N: title, rule, text
  // Runs parallel to labels and columns: one index, selected, serves all three.
  std::vector<int> links;
  std::vector<std::string> labels;
  std::vector<int> columns;
  int selected = 0;
  // First and last help line on screen, both inclusive. When the topic is longer than a page,
  // bottom is top + pageRows - 1, which the one-line scrolls rely on.
  int top = 1, bottom = 1;
  int labelRow = 1;
  int Count() const { return static_cast<int>(lines.size()); }
};

std::uint8_t TextColour(const Ui& ui) { return ui.colours[HelpColour]; }

int InsideRows(const Window& w) { return w.frame.y2 - w.frame.y1 - 1; }

void ShowHelpBottomLine(Ui& ui, HelpState& s, const Page& p) {
  if (p.top == 1)
    ShowBottomLine(ui, p.Count() <= s.pageRows ? kBottomOnePage : kBottomFirstPage);
  else
    ShowBottomLine(ui, p.bottom == p.Count() ? kBottomLastPage : kBottomMiddle);
}

void WriteLine(Ui& ui, const Page& p, int line, int row) {
  ui.term.screen.ClearWinRow(row);
  ui.term.screen.WriteWin(2, row, p.lines[static_cast<std::size_t>(line - 1)], TextColour(ui));
}

void DrawLines(Ui& ui, HelpState& s, Page& p) {
  p.bottom = p.top + s.pageRows - 1;
  // Pulls top back so that the last page is a full one: with 42 lines and 20 rows, top 30 gives
  // bottom 49, which becomes 42 with top 23. A full page overwrites every row of the page before
  // it.
  if (p.bottom > p.Count()) {
    p.bottom = p.Count();
    p.top = std::max(1, p.Count() - s.pageRows + 1);
  }
  ShowHelpBottomLine(ui, s, p);
  for (int line = p.top, row = 1; line <= p.bottom; ++line, ++row) WriteLine(ui, p, line, row);
}

void ColourLabel(Ui& ui, const Page& p, std::uint8_t attr) {
  const std::size_t i = static_cast<std::size_t>(p.selected);
  ui.term.screen.SetWinAttrs(p.columns[i], p.labelRow, static_cast<int>(p.labels[i].size()), attr);
}

// Keeps the caller's pending file status and clears the busy flag on every
// way out, also when a key read ends the program.
struct BusyGuard {
  HelpState& s;
  FilesState& files;
  IoStatus callerStatus;
  ~BusyGuard() {
    s.helpBusy = false;
    files.pendingStatus = callerStatus;
  }
};

// The page of the current topic, read and drawn in the help window with
// its first link selected. False when the file is gone.
bool OpenPage(Ui& ui, HelpState& s, Page& p) {
  HelpTopicText topic;
  if (!ReadHelpTopic(ui.files, s, s.currentTopic, topic)) return false;
  p.lines.reserve(topic.lines.size() + 2);
  p.lines.push_back(std::move(topic.title));
  p.lines.push_back(s.ruleLine);
  for (std::string& l : topic.lines) p.lines.push_back(std::move(l));
  p.links = std::move(topic.links);
  p.labels = std::move(topic.labels);
  p.columns = LayOutHelpLabels(p.labels);

  Window& window = *ui.screen.helpWindow;
  const int shown = std::min(p.Count(), s.pageRows);
  ResizeHelpWindow(ui, shown, s.lastShownLines);
  if (!WindowShown(window))
    HelpWindow(ui, s, true);
  else
    ui.term.screen.ClearWindow();
  // The labels go on the last inside row, whatever size the window got.
  p.labelRow = InsideRows(window);
  s.lastShownLines = p.labelRow - 2;

  p.top = 1;
  DrawLines(ui, s, p);
  for (std::size_t i = 0; i < p.labels.size(); ++i)
    ui.term.screen.WriteWin(p.columns[i], p.labelRow, p.labels[i], TextColour(ui));
  p.selected = 0;
  ColourLabel(ui, p, ui.colours[HelpBarColour]);
  return true;
}

// The step a key moves the selected link by: +1 next, -1 previous, 0 none.
int LinkStep(std::uint8_t ch, std::uint8_t scan) {
  if (ch == ' ') return 1;
  if (ch != 0) return 0;
  switch (scan) {
    case KeyScan(kTranslatedTab):
    case KeyScan(key::Right):
    case KeyScan(key::CtrlRight): return 1;
    case KeyScan(key::ShiftTab):
    case KeyScan(key::Left):
    case KeyScan(key::CtrlLeft): return -1;
    default: return 0;
  }
}

// Up and Down scroll the text by a line, PgUp and PgDn by a page; at the
// first or last line they beep. False for any other key.
bool ScrollKey(Ui& ui, HelpState& s, Page& p, std::uint8_t scan) {
  switch (scan) {
    case KeyScan(key::Up):
      if (p.top == 1) {
        Beep(ui);
        break;
      }
      ui.term.screen.ScrollWinDown(1, s.pageRows);
      --p.top;
      --p.bottom;
      WriteLine(ui, p, p.top, 1);
      if (p.top == 1 || p.bottom == p.Count() - 1) ShowHelpBottomLine(ui, s, p);
      break;
    case KeyScan(key::Down):
      if (p.bottom == p.Count()) {
        Beep(ui);
        break;
      }
      ui.term.screen.ScrollWinUp(1, s.pageRows);
      ++p.top;
      ++p.bottom;
      WriteLine(ui, p, p.bottom, s.pageRows);
      if (p.top == 2 || p.bottom == p.Count()) ShowHelpBottomLine(ui, s, p);
      break;
    case KeyScan(key::PgUp):
      if (p.top == 1) {
        Beep(ui);
        break;
      }
      p.top = std::max(1, p.top - s.pageRows);
      DrawLines(ui, s, p);
      break;
    case KeyScan(key::PgDn):
      if (p.bottom == p.Count()) {
        Beep(ui);
        break;
      }
      p.top = std::max(1, std::min(p.top + s.pageRows, p.Count() - s.pageRows + 1));
      DrawLines(ui, s, p);
      break;
    default: return false;
  }
  return true;
}

// AltF1 goes to the help on help (and from there back), ShiftF1 back to the
// topic shown before. False for any other key.
bool TopicKey(HelpState& s, std::uint8_t scan) {
  switch (scan) {
    case KeyScan(key::AltF1):
      if (s.currentTopic != kHelpTopicOfHelp) {
        s.previousTopic = s.currentTopic;
        s.currentTopic = kHelpTopicOfHelp;
      } else {
        std::swap(s.currentTopic, s.previousTopic);
      }
      return true;
    case KeyScan(key::ShiftF1): std::swap(s.currentTopic, s.previousTopic); return true;
    default: return false;
  }
}

// Where a key leaves the viewer.
enum class Next { SamePage, OtherTopic, Close };

// One key on the page. Enter follows the selected link and Esc closes the
// viewer at once; after any other key the selected link is coloured again.
Next PageKey(Ui& ui, HelpState& s, Page& p, KeyCode key) {
  const std::uint8_t ch = KeyChar(key);
  const std::uint8_t scan = KeyScan(key);
  if (ch == 13) {
    s.previousTopic = s.currentTopic;
    s.currentTopic = p.links[static_cast<std::size_t>(p.selected)];
    return Next::OtherTopic;
  }
  if (ch == 27) return Next::Close;
  Next next = Next::SamePage;
  const int step = LinkStep(ch, scan);
  if (step != 0) {
    ColourLabel(ui, p, TextColour(ui));
    const int count = static_cast<int>(p.links.size());
    p.selected = (p.selected + step + count) % count;
  } else if (ch != 0) {
    Beep(ui);
  } else if (!ScrollKey(ui, s, p, scan) && TopicKey(s, scan)) {
    next = Next::OtherTopic;
  }
  ColourLabel(ui, p, ui.colours[HelpBarColour]);
  return next;
}

}  // namespace

void ShowHelp(Ui& ui, HelpState& s) {
  if (s.helpBusy) return;
  s.currentTopic = NumberOf(ui.screen.helpTopic);
  if (!s.helpAvailable || ui.screen.helpWindow == nullptr) {
    ui.up.ShowMessage(s.helpRefused ? Message::HelpFileGone : Message::NoHelpFile);
    return;
  }
  s.helpBusy = true;
  BusyGuard guard{s, ui.files, ui.files.pendingStatus};
  SetHelpGeometry(ui, s);

  for (;;) {
    Page p;
    if (!OpenPage(ui, s, p)) {
      ui.up.ShowMessage(Message::HelpFileGone);
      HelpWindow(ui, s, false);
      return;
    }
    Next next = Next::SamePage;
    while (next == Next::SamePage) next = PageKey(ui, s, p, ReadKeyWithHelp(ui));
    if (next == Next::Close) {
      HelpWindow(ui, s, false);
      return;
    }
  }
}

void HelpWindow(Ui& ui, HelpState& s, bool open) {
  Window* w = ui.screen.helpWindow;
  if (w == nullptr) return;
  TextScreen& scr = ui.term.screen;
  const int lastRow = scr.Rows();
  if (open) {
    if (WindowShown(*w)) return;
    // The viewer's key help goes on the screen's last row, below the
    // window: keep what it covers (the mode's line, or a prompt's).
    s.coveredBottomRow.clear();
    for (int col = 1; col <= TextScreen::kColumns; ++col)
      s.coveredBottomRow.push_back(scr.At(col, lastRow));
    ShowWindow(ui.toolkit, *w);
    s.helpWindowExplode = w->explode;
    w->explode = false;
    return;
  }
  if (!WindowShown(*w)) return;
  BringToTop(ui.toolkit, *w);
  w->explode = s.helpWindowExplode;
  RemoveTopWindow(ui.toolkit);
  if (s.coveredBottomRow.size() == TextScreen::kColumns) {
    for (int col = 1; col <= TextScreen::kColumns; ++col)
      scr.At(col, lastRow) = s.coveredBottomRow[static_cast<std::size_t>(col - 1)];
    s.coveredBottomRow.clear();
  } else {
    ShowModeBottomLine(ui);
  }
}

void ResizeHelpWindow(Ui& ui, int newLines, int oldLines) {
  if (newLines == oldLines || ui.screen.helpWindow == nullptr) return;
  Window& w = *ui.screen.helpWindow;
  // The last screen row is the viewer's key help: on a screen too short
  // for a page of help the window stops above it.
  const int delta = std::min(newLines - oldLines, ui.term.screen.Rows() - 1 - w.frame.y2);
  // A shown window is resized in place; a hidden one takes the new size
  // and shows with it.
  if (delta != 0) ResizeWindow(ui.toolkit, w, delta);
}

}  // namespace drx
