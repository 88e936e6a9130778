/*
 * Checks how cursor commands move the editing position, a page, row and column counted from 1,
 * through a directory of 200 entries. Tests built on an EditorRig put the position straight into
 * its directory state, send a command through DispatchCommand and compare the new position, some
 * also the bells and the drawn screen. The page length test has no rig: it links buffers and undo
 * steps itself and calls KeepEntriesOnPages. A page has ten rows on a 25-row screen and twenty on
 * a 50-row one.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>

#include "editor/cursor.h"
#include "editor/main_loop.h"
#include "editor_rig.h"

namespace drx::test {
namespace {

// The commands by the keys that give them.
constexpr Command kPgUp = Command::PreviousPage, kPgDn = Command::NextPage,
                  kRight = Command::CursorRight, kLeft = Command::CursorLeft,
                  kUp = Command::CursorUp, kDown = Command::CursorDown,
                  kShiftTab = Command::PreviousField, kTab = Command::NextField,
                  kHome = Command::CursorHome, kEnd = Command::CursorEnd,
                  kView = Command::SwitchView, kEnter = Command::CursorEnter,
                  kFirstPage = Command::FirstPage, kLastPage = Command::LastPage,
                  kWordRight = Command::WordRight, kWordLeft = Command::WordLeft;

struct Spot {
  int page, row, column;
};

// One command from one position. The view picks the column map, 0 for the main view and 1 for the
// other, so the same key can land on different columns. A refused command keeps its position and
// has beeps at 1.
struct StepCase {
  const char* what;
  int view;
  Spot from;
  Command command;
  Spot to;
  int beeps;
};

// Shift-Tab on column 1 of row 4 goes to the start of row 3's last field, 61 in the main view and
// 70 in the other; Left goes to the last column, 72 or 70. Stepping past either end of the
// directory wraps silently, while the first and last page commands beep when already there.
TEST(Cursor, SingleStepsWrapOverRowsPagesAndTheDirectory) {
  const StepCase cases[] = {
      {"Left on column 1, main view", 0, {3, 4, 1}, kLeft, {3, 3, 72}, 0},
      {"Left on column 1, other view", 1, {3, 4, 1}, kLeft, {3, 3, 70}, 0},
      {"Shift-Tab on column 1, main view", 0, {3, 4, 1}, kShiftTab, {3, 3, 61}, 0},
      {"Shift-Tab on column 1, other view", 1, {3, 4, 1}, kShiftTab, {3, 3, 70}, 0},
      {"Shift-Tab on parity", 0, {1, 1, 57}, kShiftTab, {1, 1, 56}, 0},
      {"Shift-Tab on data bits", 0, {1, 1, 56}, kShiftTab, {1, 1, 49}, 0},
      {"Shift-Tab inside the Script", 0, {1, 1, 66}, kShiftTab, {1, 1, 61}, 0},
      {"Tab in the Script", 0, {1, 5, 66}, kTab, {1, 6, 1}, 0},
      {"Tab on D", 1, {1, 5, 70}, kTab, {1, 6, 1}, 0},
      {"Tab on the last row of a page", 0, {4, 10, 61}, kTab, {5, 1, 1}, 0},
      {"Tab on the last entry", 0, {20, 10, 72}, kTab, {1, 1, 1}, 0},
      {"Tab from the Name", 0, {1, 1, 5}, kTab, {1, 1, 29}, 0},
      {"Right on the last entry", 0, {20, 10, 72}, kRight, {1, 1, 1}, 0},
      {"Right over a gap", 0, {1, 1, 52}, kRight, {1, 1, 56}, 0},
      {"Up from the first entry", 0, {1, 1, 7}, kUp, {20, 10, 7}, 0},
      {"Down on a page's last row", 0, {7, 10, 7}, kDown, {8, 1, 7}, 0},
      {"Enter", 0, {2, 3, 40}, kEnter, {2, 4, 1}, 0},
      {"Enter on the last entry", 0, {20, 10, 40}, kEnter, {1, 1, 1}, 0},
      {"Home", 1, {2, 3, 65}, kHome, {2, 3, 1}, 0},
      {"End in the Name", 0, {1, 1, 1}, kEnd, {1, 1, 27}, 0},
      {"End on the baud", 0, {1, 1, 49}, kEnd, {1, 1, 52}, 0},
      {"End on data bits", 0, {1, 1, 56}, kEnd, {1, 1, 58}, 0},
      {"End on column 72", 0, {1, 1, 72}, kEnd, {1, 1, 72}, 0},
      {"End on the month", 1, {1, 1, 49}, kEnd, {1, 1, 50}, 0},
      {"End on the year", 1, {1, 1, 55}, kEnd, {1, 1, 56}, 0},
      {"End on D", 1, {1, 1, 70}, kEnd, {1, 1, 70}, 0},
      {"PgUp on page 1", 0, {1, 4, 9}, kPgUp, {20, 4, 9}, 0},
      {"PgDn on the last page", 0, {20, 4, 9}, kPgDn, {1, 4, 9}, 0},
      {"Ctrl-PgUp on page 1", 0, {1, 4, 9}, kFirstPage, {1, 4, 9}, 1},
      {"Ctrl-PgDn on the last page", 0, {20, 4, 9}, kLastPage, {20, 4, 9}, 1},
      {"Ctrl-PgUp", 0, {6, 4, 9}, kFirstPage, {1, 4, 9}, 0},
      {"Ctrl-PgDn", 0, {6, 4, 9}, kLastPage, {20, 4, 9}, 0},
      {"view switch from column 30", 0, {1, 1, 30}, kView, {1, 1, 27}, 0},
      {"view switch back from 27", 1, {1, 1, 27}, kView, {1, 1, 27}, 0},
      {"view switch from the stop bits", 0, {1, 1, 58}, kView, {1, 1, 56}, 0},
  };
  for (const StepCase& c : cases) {
    SCOPED_TRACE(c.what);
    EditorRig rig;
    rig.s.dirs.columnView = c.view;
    rig.s.dirs.currentPage = c.from.page;
    rig.s.dirs.cursorRow = c.from.row;
    rig.s.dirs.cursorColumn = c.from.column;
    DispatchCommand(rig.s, c.command, 0);
    EXPECT_EQ(rig.s.dirs.currentPage, c.to.page);
    EXPECT_EQ(rig.s.dirs.cursorRow, c.to.row);
    EXPECT_EQ(rig.s.dirs.cursorColumn, c.to.column);
    EXPECT_EQ(rig.host.terminal.bells, c.beeps);
    if (c.beeps == 0) {  // the screen cursor follows the editing position
      // Column 1 lies on screen column 8 and row 1 on screen row 5, so Enter from page 2, row 3
      // must leave the screen cursor at column 8, row 8.
      EXPECT_EQ(rig.s.ui.term.screen.cursorCol, rig.s.dirs.cursorColumn + 7);
      EXPECT_EQ(rig.s.ui.term.screen.cursorRow, rig.s.dirs.cursorRow + 4);
    }
  }
}

TEST(Cursor, PagingRedrawsThePage) {
  EditorRig rig;
  DispatchCommand(rig.s, kPgUp, 0);
  EXPECT_EQ(rig.ScreenText(2, 8, 2), "20");
  EXPECT_EQ(rig.ScreenText(5, 2, 10), "191   E191");
  EXPECT_EQ(rig.ScreenText(14, 2, 10), "200   E200");
  // Writing the page number draws nothing; the view switch that follows has to redraw the page for
  // entry 31, the first of page 4, to appear.
  rig.s.dirs.currentPage = 4;
  DispatchCommand(rig.s, kView, 0);
  EXPECT_EQ(rig.ScreenText(2, 8, 2), " 4");
  EXPECT_EQ(rig.ScreenText(4, 2, 76),
            "[D]   Name                            Password        LastCall    Total  P D");
  // The other view: the leading string, four blanks, then the Password.
  const EntryLine& line = rig.fon().Entry(31);
  std::string expected(line.View(1, 34));
  expected += "    ";
  expected += line.View(81, 40);
  EXPECT_EQ(rig.ScreenText(5, 2, 78), expected);
}

TEST(Cursor, TallScreensHaveTwentyRowsAPage) {
  EditorRig rig(50);
  // Entry 200 is page 199 / 20 + 1 = 10 and row 199 % 20 + 1 = 20. Right from its last column
  // wraps to entry 1, and on that page entry 20 stands on screen row 24.
  rig.PutCursorOn(200, 72);
  EXPECT_EQ(rig.s.dirs.currentPage, 10);
  EXPECT_EQ(rig.s.dirs.cursorRow, 20);
  DispatchCommand(rig.s, kRight, 0);
  EXPECT_EQ(rig.s.dirs.currentPage, 1);
  EXPECT_EQ(rig.s.dirs.cursorRow, 1);
  EXPECT_EQ(rig.ScreenText(24, 2, 9), "20    E20");
}

TEST(Cursor, NewPageLengthKeepsEveryCursorOnItsEntry) {
  // The cursor shown, the other directory's kept one and an undo step's,
  // each a page and a row of the old length.
  const struct {
    int oldPerPage, newPerPage, entry;
  } cases[] = {{10, 20, 1},  {10, 20, 10}, {10, 20, 11}, {10, 20, 21},  {10, 20, 200},
               {20, 10, 15}, {20, 10, 20}, {20, 10, 21}, {20, 10, 200}, {10, 10, 37}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.oldPerPage) + " -> " + std::to_string(c.newPerPage) + ", entry " +
                 std::to_string(c.entry));
    // The place under the old length: entry 15 with twenty rows a page is page 1, row 15, and must
    // become page 2, row 5 with ten.
    const int page = (c.entry - 1) / c.oldPerPage + 1, row = (c.entry - 1) % c.oldPerPage + 1;
    auto shown = std::make_unique<FonBuffer>(), kept = std::make_unique<FonBuffer>();
    UndoBackup older, newer;
    older.next = &newer;
    newer.prev = &older;
    kept->oldestBackup = &older;
    kept->newestBackup = &newer;
    for (UndoBackup* b : {&older, &newer}) {
      b->page = static_cast<std::uint8_t>(page);
      b->row = static_cast<std::uint8_t>(row);
    }
    kept->savedPage = static_cast<std::uint8_t>(page);
    kept->savedRow = static_cast<std::uint8_t>(row);
    DirectoryState dirs;
    dirs.firstFon = dirs.currentFon = shown.get();
    dirs.secondFon = kept.get();
    dirs.currentPage = page;
    dirs.cursorRow = row;
    // The directory already holds the new length when KeepEntriesOnPages runs; the old one is
    // passed in because the stored pages and rows still count by it.
    dirs.entriesPerPage = c.newPerPage;
    KeepEntriesOnPages(dirs, c.oldPerPage);

    const auto entry = [&](int p, int r) { return dirs.EntryIndex(p, r); };
    EXPECT_EQ(dirs.CursorEntry(), c.entry);
    // The entry number alone would not prove the move: at ten rows a page, page 1, row 15 also
    // counts up to entry 15, though no page has such a row.
    EXPECT_LE(dirs.cursorRow, c.newPerPage);
    EXPECT_EQ(entry(kept->savedPage, kept->savedRow), c.entry);
    EXPECT_LE(kept->savedRow, c.newPerPage);
    for (const UndoBackup* b : {&older, &newer}) {
      EXPECT_EQ(entry(b->page, b->row), c.entry);
      EXPECT_LE(b->row, c.newPerPage);
    }
    kept->oldestBackup = kept->newestBackup = nullptr;  // not the buffer's to release
  }
}

struct WordCase {
  const char* what;
  const char* name;
  const char* number;
  int fromColumn;
  Command command;
  Spot to;
};

// A Number is set flush right in columns 29 to 47, so the eight characters of 555-1234 begin on
// column 40, where Word Right stops. A change of field ends a word too: a full Name reaches column
// 27 and the Number's digits follow on 29 with no blank between, yet 29 is a stop.
TEST(Cursor, WordRightAndLeft) {
  const WordCase cases[] = {
      {"to the next word of the Name", "ALPHA BETA", "555-1234", 1, kWordRight, {1, 1, 7}},
      {"from inside a word", "ALPHA BETA", "555-1234", 3, kWordRight, {1, 1, 7}},
      // clang-format off
      {"after the last word, on to the Number", "ALPHA BETA", "555-1234", 7, kWordRight,
       {1, 1, 40}},
      {"a Name filled to the end stops on column 29", "ABCDEFGHIJKLMNOPQRSTUVWXYZA",
       "1234567890123456789", 20, kWordRight, {1, 1, 29}},
      // clang-format on
      {"over punctuation", "AB--CD", "", 1, kWordRight, {1, 1, 5}},
      {"left to the start of the word", "ALPHA BETA", "", 9, kWordLeft, {1, 1, 7}},
      {"left from a word start", "ALPHA BETA", "", 7, kWordLeft, {1, 1, 1}},
      // Entry 1's line settings "8N1" stand side by side: one word.
      {"left over the row boundary", "", "", 1, kWordLeft, {1, 1, 56}},
  };
  for (const WordCase& c : cases) {
    SCOPED_TRACE(c.what);
    EditorRig rig;
    EntryLine& line = rig.fon().Entry(1);
    line = RecordToEntryLine(Record(c.name, c.number), 1, "mm-dd-yy");
    // Word Left from column 1 must start on entry 2 to arrive in entry 1, where it passes the
    // blank Script and stops at 8N1 on columns 56 to 58.
    rig.PutCursorOn(c.command == kWordLeft && c.fromColumn == 1 ? 2 : 1, c.fromColumn);
    rig.SetName(2, "");
    DispatchCommand(rig.s, c.command, 0);
    EXPECT_EQ(rig.s.dirs.currentPage, c.to.page);
    EXPECT_EQ(rig.s.dirs.cursorRow, c.to.row);
    EXPECT_EQ(rig.s.dirs.cursorColumn, c.to.column);
    EXPECT_NE(rig.s.ui.term.screen.cursorShape, CursorShape::Hidden);
  }
}

// With no word character anywhere under the cursor columns the scan gives up
// after one pass and the cursor stays where it was.
TEST(Cursor, WordScanIsBoundedInADirectoryWithoutWords) {
  EditorRig rig;
  rig.s.dirs.columnView = 1;
  // Gap columns have text position 0 and nothing to blank. One word character left under the
  // columns of any entry would give the scan a place to stop.
  for (int k = 1; k <= kEntries; ++k)
    for (int c = 1; c <= kCursorColumns; ++c)
      if (const int p = rig.s.editor.columnMap[1][c].textPos) rig.fon().Entry(k).Text(p) = ' ';
  for (const Command command : {kWordRight, kWordLeft}) {
    // Entry 34 is page 4, row 4. The rig last drew page 1, so in the first pass the page number 4
    // checked below shows that the page was redrawn although no word was found.
    rig.PutCursorOn(34, 33);
    DispatchCommand(rig.s, command, 0);
    EXPECT_EQ(rig.s.dirs.currentPage, 4);
    EXPECT_EQ(rig.s.dirs.cursorRow, 4);
    EXPECT_EQ(rig.s.dirs.cursorColumn, 33);
    EXPECT_EQ(rig.ScreenText(2, 8, 2), " 4");
  }
}

}  // namespace
}  // namespace drx::test
