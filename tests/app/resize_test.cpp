// A change of the terminal's size, through the whole program: the main
// screen laid out again for the new rows between keys, with the cursor's
// entry, the page and the marks kept; pop-ups left as drawn until they
// close; the warnings of the start-up only where they are due; 24 rows
// without the blank row; a terminal too small shows a notice instead.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/program_harness.h"

namespace drx {
namespace {

using test::ProgramHarness;
using test::Record;

// One step of a session, taken when the program next waits for a key with
// nothing typed: keys typed, the terminal resized, or a look at the program.
struct Step {
  std::string keys;
  int rows = 0, columns = 0;  // a resize when rows > 0
  std::function<void(Program&)> look;
};
Step Keys(std::string keys) { return {std::move(keys), 0, 0, nullptr}; }
Step Resize(int rows, int columns = 80) { return {"", rows, columns, nullptr}; }
Step Look(std::function<void(Program&)> look) { return {"", 0, 0, std::move(look)}; }

// Runs the program on the steps; the session ends (as a hang-up) after the
// last one.
void Play(ProgramHarness& h, std::vector<Step> steps) {
  // The terminal calls a copy of its hook: the place in the steps is shared.
  auto left = std::make_shared<std::deque<Step>>(steps.begin(), steps.end());
  h.terminal.onInputEmpty = [&h, left] {
    while (!left->empty()) {
      const Step step = std::move(left->front());
      left->pop_front();
      if (step.look) {
        step.look(h.program);
      } else if (step.rows > 0) {
        h.terminal.rows = step.rows;
        h.terminal.columns = step.columns;
        h.terminal.resized = true;
        return;
      } else {
        h.terminal.Type(step.keys);
        return;
      }
    }
  };
  h.Run();
}

std::string Name(int entry) {
  char text[16];
  std::snprintf(text, sizeof text, "E%03d", entry);
  return text;
}

// A full directory, every entry named by its number.
void WriteNumberedFon(ProgramHarness& h) {
  std::vector<FonRecord> records;
  for (int k = 1; k <= kEntries; ++k) records.push_back(Record(Name(k)));
  h.WriteFon("KOLTER.FON", records);
}

// From entry 1: marks on first..last, then the cursor on `entry`.
std::string MarkThenGoTo(int first, int last, int entry) {
  std::string keys;
  for (int k = 1; k < first; ++k) keys += "{Down}";
  keys += "{F3}";
  for (int k = first; k < last; ++k) keys += "{Down}";
  keys += "{F4}";
  for (int k = last; k < entry; ++k) keys += "{Down}";
  for (int k = last; k > entry; --k) keys += "{Up}";
  return keys;
}

std::string RowText(const Program& p, int row, int col, int count) {
  return p.term.screen.RowText(row, col, count);
}

// The main screen as a screen of `rows` rows lays it out, showing the
// cursor on `entry` and the marks first..last.
void ExpectLaidOut(const Program& p, int rows, int entry, int first, int last) {
  SCOPED_TRACE("laid out for " + std::to_string(rows) + " rows");
  const int extra = rows > 34 ? 10 : 0;
  const int perPage = extra ? 20 : 10;
  EXPECT_EQ(p.screen.screenRows, rows);
  EXPECT_EQ(p.term.screen.Rows(), rows);
  EXPECT_EQ(p.screen.extraRows, extra);
  EXPECT_EQ(p.dirs.entriesPerPage, perPage);
  EXPECT_EQ(p.dirs.pageCount, kEntries / perPage);

  // The cursor's entry is still the cursor's, on the page that holds it.
  EXPECT_EQ(p.dirs.CursorEntry(), entry);
  EXPECT_EQ(p.dirs.currentPage, (entry - 1) / perPage + 1);
  EXPECT_EQ(p.dirs.cursorRow, (entry - 1) % perPage + 1);
  EXPECT_EQ(p.term.screen.cursorRow, p.dirs.cursorRow + 4);

  char page[3];
  std::snprintf(page, sizeof page, "%2d", p.dirs.currentPage);
  EXPECT_EQ(RowText(p, 2, 3, 11), std::string("Page ") + page + " of ");
  const std::string marks = "ON (" + std::to_string(first) + ":" + std::to_string(last) + ")";
  EXPECT_EQ(RowText(p, 3, 3, 10 + static_cast<int>(marks.size())), "Marks are " + marks);
  for (int r = 1; r <= perPage && r + 4 <= rows; ++r) {
    const int k = p.dirs.EntryIndex(p.dirs.currentPage, r);
    EXPECT_EQ(RowText(p, r + 4, 8, 4), Name(k)) << "row " << r;
    const bool marked = k >= first && k <= last;
    EXPECT_EQ(p.term.screen.At(8, r + 4).attr, p.colours[marked ? BarColour : NormalColour])
        << "entry " << k;
  }
  if (rows < 24) return;  // the rest is off the screen
  // On 24 rows the blank row under the divider is left out.
  const int lower = extra + (rows == 24 ? -1 : 0);
  EXPECT_EQ(p.term.screen.At(1, 15 + extra).ch, 0xC6);
  EXPECT_EQ(RowText(p, 15 + extra, 36, 10), " Commands ");
  EXPECT_EQ(RowText(p, 17 + lower, 5, 2), "F2");
  EXPECT_EQ(RowText(p, 23 + lower, 61, 11), "X - eXit DR");
  EXPECT_EQ(RowText(p, 24 + lower, 70, 7), "F1 Help");
  EXPECT_EQ(p.term.screen.At(1, 24 + lower).ch, 0xD4);
  EXPECT_NE(RowText(p, rows, 1, 80).find(" Command "), std::string::npos);
  // Between the frame and the key help, nothing but blanks.
  for (int row = 25 + lower; row < rows; ++row)
    EXPECT_EQ(RowText(p, row, 1, 80), std::string(80, ' ')) << "row " << row;
}

TEST(Resize, MainScreenIsLaidOutAgainForTheNewRows) {
  const struct {
    int from, to, entry;
  } cases[] = {
      {25, 50, 15},  // page 2 row 5 -> page 1 row 15
      {50, 25, 35},  // page 2 row 15 -> page 4 row 5
      {25, 34, 15},  // still 10 a page; the key help moves down
      {34, 35, 15},  // the first height with 20 a page
      {35, 34, 200}, {50, 25, 200}, {25, 24, 15},
      {50, 24, 200}, {24, 25, 15},  // the whole layout on 24 rows
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to) + " rows, entry " +
                 std::to_string(c.entry));
    ProgramHarness h(c.from);
    WriteNumberedFon(h);
    Play(h, {Keys(MarkThenGoTo(12, 17, c.entry)),
             Look([&](Program& p) { ExpectLaidOut(p, c.from, c.entry, 12, 17); }), Resize(c.to)});
    ExpectLaidOut(h.program, c.to, c.entry, 12, 17);
    EXPECT_EQ(h.messages, std::vector<Message>{});
  }
}

TEST(Resize, EditModeAndTheOtherViewKeepTheirLines) {
  ProgramHarness h(25);
  WriteNumberedFon(h);
  Play(h, {Keys("O{Down}{Down}R"), Resize(50)});
  const Program& p = h.program;
  EXPECT_EQ(p.dirs.CursorEntry(), 3);
  EXPECT_EQ(RowText(p, 4, 2, 76).substr(0, 10), "[D]   Name");
  EXPECT_NE(RowText(p, 4, 2, 76).find("Password"), std::string::npos);
  EXPECT_EQ(RowText(p, 3, 64, 15), "Mode is EDIT   ");
  EXPECT_NE(RowText(p, 50, 1, 80).find(" Edit    Esc to Return to Command "), std::string::npos);
}

std::string Text(const std::vector<Cell>& row) {
  std::string text;
  for (const Cell& c : row) text += static_cast<char>(c.ch);
  text += " attrs";
  for (std::size_t i = 0; i < row.size(); ++i)
    if (i == 0 || row[i].attr != row[i - 1].attr)
      text += " " + std::to_string(i + 1) + ":" + std::to_string(row[i].attr);
  return text;
}

// What the terminal shows, row by row: of a blank, only its background
// (the start-up and a new layout may leave a different foreground there).
std::vector<std::vector<Cell>> ScreenRows(const Program& p) {
  std::vector<std::vector<Cell>> rows;
  for (int row = 1; row <= p.term.screen.Rows(); ++row) {
    rows.emplace_back();
    for (int col = 1; col <= TextScreen::kColumns; ++col) {
      Cell c = p.term.screen.At(col, row);
      if (c.ch == ' ') c.attr &= 0xF0;
      rows.back().push_back(c);
    }
  }
  return rows;
}

// At exactly 24 rows the blank row under the divider (row 16) is left out
// and the whole layout fits, with no warning: the screen is the 25-row one
// without that row, whether the program started there or was resized to
// it (and back).
TEST(Resize, TwentyFourRowsShowTheWholeLayoutWithoutTheBlankRow) {
  // Marks, an undo count, EDIT mode: every part of the lower rows in use.
  const std::string keys = MarkThenGoTo(3, 5, 7) + "RZZ";
  const auto screenAfter = [&](int rows, std::vector<Step> more) {
    ProgramHarness h(rows);
    WriteNumberedFon(h);
    std::vector<std::vector<Cell>> seen;
    std::vector<Step> steps = {Keys(keys)};
    steps.insert(steps.end(), more.begin(), more.end());
    steps.push_back(Look([&](Program& p) { seen = ScreenRows(p); }));
    Play(h, steps);
    EXPECT_EQ(h.messages, std::vector<Message>{});
    return seen;
  };
  const std::vector<std::vector<Cell>> full = screenAfter(25, {});
  ASSERT_EQ(full.size(), 25u);
  std::vector<std::vector<Cell>> without16 = full;
  without16.erase(without16.begin() + 15);
  for (std::size_t col = 1; col + 1 < full[15].size(); ++col)
    ASSERT_EQ(full[15][col].ch, ' ') << "row 16 of 25 is the blank one, inside the frame";
  const struct {
    const char* how;
    int rows;
    std::vector<Step> more;
    const std::vector<std::vector<Cell>>* expected;
  } cases[] = {
      {"started at 24", 24, {}, &without16},
      {"resized 25 -> 24", 25, {Resize(24)}, &without16},
      {"resized 24 -> 25", 24, {Resize(25)}, &full},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    const std::vector<std::vector<Cell>> seen = screenAfter(c.rows, c.more);
    ASSERT_EQ(seen.size(), c.expected->size());
    for (std::size_t row = 0; row < seen.size(); ++row)
      EXPECT_TRUE(seen[row] == (*c.expected)[row])
          << "row " << row + 1 << ": " << Text(seen[row]) << " | " << Text((*c.expected)[row]);
  }
}

// The notice of a terminal too small for the layout: its two lines, centred
// in the terminal's own size, on an otherwise blank screen.
void ExpectSizeNotice(const Program& p, int rows, int columns) {
  SCOPED_TRACE("notice at " + std::to_string(columns) + "x" + std::to_string(rows));
  ASSERT_TRUE(p.screen.sizeNoticeShown);
  ASSERT_EQ(p.term.screen.Rows(), rows);
  const std::string lines[] = {"DRX needs 80 x 24", "this terminal: " + std::to_string(columns) +
                                                        " x " + std::to_string(rows)};
  const int top = 1 + (rows - 2) / 2;
  for (int row = 1; row <= rows; ++row) {
    std::string expected(80, ' ');
    if (row == top || row == top + 1) {
      const std::string& text = lines[row - top];
      expected.replace(static_cast<std::size_t>((columns - static_cast<int>(text.size())) / 2),
                       text.size(), text);
    }
    EXPECT_EQ(RowText(p, row, 1, 80), expected) << "row " << row;
  }
}

// Made smaller than 80 x 24 while running, the terminal shows only the
// notice, and no key acts (but ^Z, which still suspends) until it is large
// enough again; then the screen is laid out afresh as it was. Never a
// message box: the one-time warning of a narrow terminal is gone.
TEST(Resize, ATerminalTooSmallShowsOnlyTheSizeNoticeUntilItIsLargeEnough) {
  const struct { int rows, columns; } sizes[] = {{25, 79}, {23, 80}, {10, 40}, {24, 60}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size.columns) + "x" + std::to_string(size.rows));
    ProgramHarness h(25);
    WriteNumberedFon(h);
    Play(h, {Keys(MarkThenGoTo(12, 17, 15)), Resize(size.rows, size.columns),
             Look([&](Program& p) { ExpectSizeNotice(p, size.rows, size.columns); }),
             // Keys that would move, mark, edit, exit: all dropped.
             Keys("{Down}{F2}RZZ{Esc}XY{Paste}abc{/Paste}{^Z}"),
             Look([&](Program& p) { ExpectSizeNotice(p, size.rows, size.columns); }),
             // Another size still too small: told again.
             Resize(size.rows - 1, size.columns - 1),
             Look([&](Program& p) { ExpectSizeNotice(p, size.rows - 1, size.columns - 1); }),
             Resize(25), Look([&](Program& p) {
               EXPECT_FALSE(p.screen.sizeNoticeShown);
               ExpectLaidOut(p, 25, 15, 12, 17);
             })});
    EXPECT_EQ(h.terminal.suspends, 1);
    EXPECT_EQ(h.messages, std::vector<Message>{});
    EXPECT_EQ(h.program.dirs.Current().changed, false);
  }
}

// Narrower than 80 columns from the start: the notice instead of the old
// warning, once the main screen would be shown.
TEST(Resize, ANarrowTerminalAtTheStartShowsTheNotice) {
  ProgramHarness h(25);
  h.terminal.columns = 70;
  WriteNumberedFon(h);
  Play(h, {Look([&](Program& p) { ExpectSizeNotice(p, 25, 70); }), Keys("{Down}"), Resize(25, 80),
           Look([&](Program& p) {
             EXPECT_FALSE(p.screen.sizeNoticeShown);
             EXPECT_EQ(RowText(p, 3, 3, 13), "Marks are OFF");
             EXPECT_EQ(RowText(p, 5, 8, 4), "E001");
             EXPECT_EQ(RowText(p, 24, 70, 7), "F1 Help");
           })});
  EXPECT_EQ(h.program.dirs.CursorEntry(), 1) << "the key was dropped";
  EXPECT_EQ(h.messages, std::vector<Message>{});
}

TEST(Resize, WaitsForAPopUpToClose) {
  const struct {
    const char* what;
    std::string open, close;
  } cases[] = {
      {"message box", "A", "{Esc}"},  // find Again with nothing to find
      {"question", "X", "N"},         // Are you sure?
      {"help viewer", "{F1}", "{Esc}"},
      {"sort dialog", "S", "{Esc}"},
  };
  for (const int to : {50, 25}) {
    for (const auto& c : cases) {
      const int from = to == 50 ? 25 : 50;
      SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(from) + " -> " + std::to_string(to) +
                   " rows");
      ProgramHarness h(from);
      WriteNumberedFon(h);
      h.CopyFromBuild("DRX.HLP");
      std::vector<Cell> drawn;
      Play(h, {Keys(MarkThenGoTo(12, 17, 33) + c.open), Look([&](Program& p) {
                 ASSERT_NE(TopWindow(p.toolkit), nullptr);
                 drawn = p.term.screen.Cells();
               }),
               Resize(to),
               // Open, the pop-up and what it covers stay as they were drawn.
               Look([&](Program& p) {
                 EXPECT_NE(TopWindow(p.toolkit), nullptr);
                 EXPECT_EQ(p.screen.screenRows, from);
                 EXPECT_TRUE(p.term.screen.Cells() == drawn);
               }),
               Keys(c.close)});
      EXPECT_EQ(TopWindow(h.program.toolkit), nullptr);
      ExpectLaidOut(h.program, to, 33, 12, 17);
      EXPECT_TRUE(std::find(h.messages.begin(), h.messages.end(), Message::ScreenTooShort) ==
                  h.messages.end());
    }
  }
}

TEST(Resize, HelpWindowFitsTheNewRowsWhenNextOpened) {
  // The main screen's topic has 39 help lines: a page of them at 25 rows,
  // all of them at 50.
  const struct {
    int from, to, bottomFrameRow;
  } cases[] = {{25, 50, 43}, {50, 25, 24}, {25, 34, 33}, {34, 25, 24}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to) + " rows");
    ProgramHarness h(c.from);
    WriteNumberedFon(h);
    h.CopyFromBuild("DRX.HLP");
    Play(h, {Keys("{F1}{Esc}"), Resize(c.to), Keys("{F1}"), Look([&](Program& p) {
               const Window* help = p.screen.helpWindow;
               ASSERT_TRUE(help != nullptr && WindowShown(*help));
               EXPECT_EQ(help->frame.y2, c.bottomFrameRow);
               // The viewer's key help on the last row, the main screen's
               // row above the window uncovered.
               EXPECT_NE(RowText(p, c.to, 1, 80).find("[ESC] to Exit"), std::string::npos);
               EXPECT_EQ(p.term.screen.At(1, c.bottomFrameRow).ch, 0xD4);
             })});
  }
}

}  // namespace
}  // namespace drx
