/*
 * Draws the main screen on a fake terminal and compares the cells that result, both characters and
 * colours, with the expected layout. DrawMainScreen wipes the screen and lays out frame, status
 * texts, entry rows and command list; the Show functions then overwrite single areas of that
 * layout, so the tests call DrawMainScreen before they use them on it, the bottom line apart.
 * Columns and rows count from 1. A screen of more than 34 rows gets ten more entry rows, which
 * moves everything from the divider down by ten. Several tests write a longer text first, so that
 * leftovers of it would show up.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "screen_rig.h"

namespace drx::test {
namespace {

// A text expected at a fixed place in one colour. The row comes first here, while the rig's Text
// and AttrsAre take the column first.
struct Placed {
  int row, col;
  std::string text;
  std::uint8_t attr;
};

// The command list, rows as on a 25-row screen.
const Placed kCommands[] = {
    {17, 5, "F2", kPrompt},  {17, 7, " - clear marks        ", kNormal},
    {17, 32, "E", kPrompt},  {17, 33, " - Exchange              ", kNormal},
    {17, 61, "P", kPrompt},  {17, 62, " - Pack", kNormal},
    {18, 5, "F3", kPrompt},  {18, 7, " - start mark         ", kNormal},
    {18, 32, "F", kPrompt},  {18, 33, " - Find                  ", kNormal},
    {18, 61, "Q", kPrompt},  {18, 62, " - Quit .FON", kNormal},
    {19, 5, "F4", kPrompt},  {19, 7, " - end marks          ", kNormal},
    {19, 32, "I", kPrompt},  {19, 33, " - Insert                ", kNormal},
    {19, 61, "R", kPrompt},  {19, 62, " - Revise", kNormal},
    {20, 5, "F6", kPrompt},  {20, 7, " - mark all           ", kNormal},
    {20, 32, "K", kPrompt},  {20, 33, " - Kopy other .FON       ", kNormal},
    {20, 61, "S", kPrompt},  {20, 62, " - Sort", kNormal},
    {21, 5, "A", kPrompt},   {21, 7, " - find Again       ", kNormal},
    {21, 32, "L", kPrompt},  {21, 33, " - Load new .FON         ", kNormal},
    {21, 60, "  ", kPrompt}, {21, 62, " - Undo ", kNormal},
    {22, 5, "C", kPrompt},   {22, 6, " - Clear entries    ", kNormal},
    {22, 32, "M", kPrompt},  {22, 33, " - Move                  ", kNormal},
    {22, 61, "W", kPrompt},  {22, 62, " - sWitch .FONs", kNormal},
    {23, 5, "D", kPrompt},   {23, 6, " - Duplicate        ", kNormal},
    {23, 32, "O", kPrompt},  {23, 33, " - Other info            ", kNormal},
    {23, 61, "X", kPrompt},  {23, 62, " - eXit DRX", kNormal},
};

// Both headers are 76 characters and start at column 2, so they fill columns 2 to 77 and one fully
// overwrites the other when the view changes.
const std::string kMainHeader =
    "[D]   Name                             Number          Port       Script    ";
const std::string kOtherHeader =
    "[D]   Name                            Password        LastCall    Total  P D";

// Compares as many cells as the text is long, so trailing blanks in the text are checked too. The
// row is shifted by extra, 10 for the command list on a tall screen and 0 where the caller has
// already worked out the row.
void ExpectPlaced(const ScreenRig& r, const Placed& p, int extra) {
  const int row = p.row + extra;
  EXPECT_EQ(r.Text(p.col, row, static_cast<int>(p.text.size())), p.text)
      << "row " << row << " column " << p.col;
  EXPECT_TRUE(r.AttrsAre(p.col, row, static_cast<int>(p.text.size()), p.attr))
      << "colour of \"" << p.text << "\" at row " << row;
}

// The parameter is the number of screen rows.
class MainScreenLayout : public ::testing::TestWithParam<int> {};

TEST_P(MainScreenLayout, EveryTextAtItsPlaceInItsColour) {
  const int rows = GetParam();
  ScreenRig r(rows);
  // Drops pauses recorded while the rig was set up, so that the count of 7 ms pauses below belongs
  // to DrawMainScreen alone.
  r.clock.sleeps.clear();
  DrawMainScreen(r.s);
  // With 25 rows the divider is on row 15 and the bottom frame on row 24; with 50 rows they are on
  // rows 25 and 34, and the rows from 35 to 49 stay blank.
  const int x = rows > 34 ? 10 : 0;
  const int bottomFrame = 24 + x;

  // The wipe: one 7 ms pause per screen row.
  EXPECT_EQ(std::count(r.clock.sleeps.begin(), r.clock.sleeps.end(), 7), rows);

  // The corners and 78 line characters make 80 columns. The title is 49 characters long and
  // replaces as many, which keeps the width: it covers columns 16 to 64, with 15 cells before it
  // and 16 after.
  std::string top = "\xD5" + std::string(78, '\xCD') + "\xB8";
  top.replace(15, 49, " DRX 4.2: The Directory Processor for Kolter MAX ");
  ExpectPlaced(r, {1, 1, top, kFrame}, 0);
  // The bottom frame comes in three pieces that join without a gap: columns 1 to 69, the help hint
  // in 70 to 76, and the last four cells with the corner in 77 to 80.
  ExpectPlaced(r, {bottomFrame, 1, "\xD4" + std::string(68, '\xCD'), kFrame}, 0);
  ExpectPlaced(r, {bottomFrame, 70, "F1 Help", kFrame}, 0);
  ExpectPlaced(r, {bottomFrame, 77, "\xCD\xCD\xCD\xBE", kFrame}, 0);
  for (int row = 2; row < bottomFrame; ++row) {
    // The divider's row ends in junction characters instead of the plain side bars, and is
    // compared as a whole below.
    if (row == 15 + x) continue;
    ExpectPlaced(r, {row, 1, "\xB3", kFrame}, 0);
    ExpectPlaced(r, {row, 80, "\xB3", kFrame}, 0);
  }
  // One junction, 34 line characters, the 10 characters of the label, 34 more and the other
  // junction fill the 80 columns.
  const std::string divider =
      "\xC6" + std::string(34, '\xCD') + " Commands " + std::string(34, '\xCD') + "\xB5";
  ExpectPlaced(r, {15 + x, 1, divider, kFrame}, 0);

  ExpectPlaced(r, {2, 3, "Page  1 of ", kNormal}, 0);
  ExpectPlaced(r, {3, 3, "Marks are OFF", kNormal}, 0);
  ExpectPlaced(r, {3, 64, "Mode is COMMAND", kNormal}, 0);
  ExpectPlaced(r, {4, 2, kMainHeader, kPrompt}, 0);
  // The table holds rows of a 25-row screen, so x moves the list: its first row, 17, becomes 27 on
  // a 50-row screen.
  for (const Placed& p : kCommands) ExpectPlaced(r, p, x);

  // The entry rows and the blank row under the divider are empty, in the
  // main screen's base colour.
  for (int row = 5; row <= 14 + x; ++row)
    ExpectPlaced(r, {row, 2, std::string(78, ' '), kPrompt}, 0);
  ExpectPlaced(r, {16 + x, 2, std::string(78, ' '), kPrompt}, 0);
  // Between the frame and the last row of a tall screen: nothing.
  for (int row = bottomFrame + 1; row < rows; ++row)
    ExpectPlaced(r, {row, 1, std::string(80, ' '), kPrompt}, 0);

  // The text has 39 characters, which leaves 41 blanks. The odd one goes to the right: 20 before
  // the text and 21 after it.
  std::string bottom(80, ' ');
  bottom.replace(20, 39, " Command    \x18/\x19    PgUp/Dn    ^PgUp/Dn ");
  ExpectPlaced(r, {rows, 1, bottom, kBottom}, 0);
}

// One size on either side of the 34-row limit, so both layouts are drawn.
INSTANTIATE_TEST_SUITE_P(Rows, MainScreenLayout, ::testing::Values(25, 50));

// Looks at the screen in the middle of the wipe, through the fake clock's hook. After
// DrawMainScreen returns the layout has covered the backdrop, so the pauses are the moment to see
// it.
TEST(MainScreen, WipeFillsEveryRowWithTheBackdropBeforeTheLayout) {
  ScreenRig r(50);
  std::vector<int> wipedRowsSeen;
  r.clock.onSleep = [&](int ms) {
    // Pauses of another length are not part of the wipe.
    if (ms != 7) return;
    // At each pause, every row so far holds the shade in the backdrop colour.
    int wiped = 0;
    // Counts the finished rows from the top and stops at the first one that lacks the shade or its
    // colour. The limit of 50 comes first in the condition, so no row below the screen is read.
    while (wiped < 50 && r.Text(1, wiped + 1, 80) == std::string(80, '\xB1') &&
           r.AttrsAre(1, wiped + 1, 80, kBackdrop))
      ++wiped;
    wipedRowsSeen.push_back(wiped);
  };
  DrawMainScreen(r.s);
  // An assertion that stops the test, because the loop below reads 50 elements by index.
  ASSERT_EQ(wipedRowsSeen.size(), 50u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(wipedRowsSeen[i], i + 1);
}

// The text after "Marks are " is padded to 12 characters, the length of "ON (100:200)".
struct MarksCase {
  bool on;
  int first, last;
  const char* shown;
};

TEST(MainScreen, ShowMarksFillsTwelveColumns) {
  const MarksCase cases[] = {
      {false, 0, 0, "OFF         "},
      {true, 1, 200, "ON (1:200)  "},
      {true, 100, 200, "ON (100:200)"},
      {true, 3, 4, "ON (3:4)    "},
  };
  ScreenRig r;
  DrawMainScreen(r.s);
  for (const MarksCase& c : cases) {
    ShowMarks(r.s, true, 100, 200);  // the longest text first: nothing of it may stay
    ShowMarks(r.s, c.on, c.first, c.last);
    // Ten characters of label, twelve of state and one blank make 23 cells, columns 3 to 25. The
    // last one shows that the longest text does not spill past its field.
    EXPECT_EQ(r.Text(3, 3, 23), std::string("Marks are ") + c.shown + " ");
    EXPECT_TRUE(r.AttrsAre(13, 3, 12, kNormal));
  }
}

// The label takes columns 60 and 61 and the count columns 70 to 79, just before the frame. A count
// of 0 shows no number at all, even when undo is available, and 65535 still fits with its
// brackets.
TEST(MainScreen, ShowUndoLabelAndCount) {
  struct Case {
    bool available;
    int count;
    const char* label;
    const char* count10;  // columns 70-79
  };
  const Case cases[] = {
      {true, 0, "^U", "          "},     {false, 0, "  ", "          "},
      {true, 3, "^U", "(3)       "},     {true, 12, "^U", "(12)      "},
      {true, 65535, "^U", "(65535)   "},
  };
  for (int rows : {25, 50}) {
    ScreenRig r(rows);
    DrawMainScreen(r.s);
    // The Undo entry is on row 21 of the short layout and row 31 of the tall one.
    const int row = 21 + (rows > 34 ? 10 : 0);
    for (const Case& c : cases) {
      ShowUndo(r.s, true, 150);  // a longer count before: no digit of it may stay
      ShowUndo(r.s, c.available, c.count);
      EXPECT_EQ(r.Text(60, row, 2), c.label);
      EXPECT_EQ(r.Text(62, row, 8), " - Undo ");
      EXPECT_EQ(r.Text(70, row, 10), c.count10) << c.count;
      EXPECT_TRUE(r.AttrsAre(60, row, 2, kPrompt));
      EXPECT_TRUE(r.AttrsAre(70, row, 10, kNormal));
      EXPECT_EQ(r.Text(80, row, 1), "\xB3");
    }
  }
}

// The mark sits between the other status texts at their longest and touches
// no cell but its own seven; cleared, they are the layout's cells again.
TEST(MainScreen, ChangedMarkTouchesOnlyItsOwnCells) {
  for (int rows : {25, 50}) {
    ScreenRig r(rows);
    DrawMainScreen(r.s);
    // Fills the neighbouring fields before the mark is drawn, so that an overlap with any of them
    // would change a cell.
    ShowMarks(r.s, true, 100, 200);
    ShowMode(r.s, false);
    ShowDirectoryName(r.s, std::string(64, 'N'));
    // Copies the whole screen row by row, so the cell at a column and row has the index (row - 1)
    // * 80 + column - 1.
    const auto cells = [&r, rows] {
      std::vector<Cell> all;
      for (int row = 1; row <= rows; ++row)
        for (int col = 1; col <= 80; ++col) all.push_back(r.s.term.screen.At(col, row));
      return all;
    };
    const std::vector<Cell> before = cells();
    EXPECT_EQ(r.Text(37, 3, 7), "       ");
    EXPECT_TRUE(r.AttrsAre(37, 3, 7, kPrompt));

    ShowChanged(r.s, true);
    // The 76 cells from column 3 are 22 of marks text, 12 blanks, the 7 of the mark in columns 37
    // to 43, 20 blanks and 15 of mode text from column 64.
    EXPECT_EQ(r.Text(3, 3, 76), "Marks are ON (100:200)" + std::string(12, ' ') + "Changed" +
                                    std::string(20, ' ') + "Mode is EDIT   ");
    EXPECT_TRUE(r.AttrsAre(37, 3, 7, kNormal));
    std::vector<Cell> marked = cells();
    // Puts the seven cells of row 3 back, indexes 196 to 202. If the copy then equals the earlier
    // screen, nothing outside them has changed.
    for (int col = 37; col <= 43; ++col) marked[2 * 80 + col - 1] = before[2 * 80 + col - 1];
    EXPECT_EQ(marked, before) << rows << " rows";

    ShowChanged(r.s, true);  // shown twice, still the one word
    EXPECT_EQ(r.Text(36, 3, 9), " Changed ");
    ShowChanged(r.s, false);
    // Clearing must bring back the colour as well as the blanks, since the word is in kNormal and
    // the empty cells are in kPrompt.
    EXPECT_EQ(cells(), before) << rows << " rows";
  }
}

TEST(MainScreen, PageNumberNameModeAndHeader) {
  ScreenRig r;
  DrawMainScreen(r.s);
  ShowPageNumber(r.s, 1);
  EXPECT_EQ(r.Text(3, 2, 11), "Page  1 of ");
  // The number is right-aligned in columns 8 and 9, so one and two digits leave the words around
  // it in place.
  ShowPageNumber(r.s, 20);
  EXPECT_EQ(r.Text(3, 2, 11), "Page 20 of ");
  EXPECT_TRUE(r.AttrsAre(8, 2, 2, kNormal));

  // Twenty characters of name and 44 blanks make the full 64-column field, columns 14 to 77.
  const std::string name = "C:\\KOLTER\\KOLTER.FON" + std::string(44, ' ');
  ShowDirectoryName(r.s, name);
  EXPECT_EQ(r.Text(14, 2, 64), name);
  EXPECT_TRUE(r.AttrsAre(14, 2, 64, kNormal));
  EXPECT_EQ(r.Text(80, 2, 1), "\xB3");

  // "EDIT" is padded to the length of "COMMAND", so the longer word leaves nothing behind.
  // ShowMode also replaces the bottom line, which is checked for both modes.
  ShowMode(r.s, false);
  EXPECT_EQ(r.Text(64, 3, 15), "Mode is EDIT   ");
  std::string edit(80, ' ');
  // The edit text has 64 characters, which leaves 8 blanks on either side.
  edit.replace(8, 64, " Edit    Esc to Return to Command    \x18/\x19    PgUp/Dn    ^PgUp/Dn ");
  EXPECT_EQ(r.Text(1, 25, 80), edit);
  ShowMode(r.s, true);
  EXPECT_EQ(r.Text(64, 3, 15), "Mode is COMMAND");
  EXPECT_EQ(r.Text(21, 25, 39), kCommandBottomLine);

  ShowColumnHeader(r.s, true);
  EXPECT_EQ(r.Text(2, 4, 76), kOtherHeader);
  EXPECT_TRUE(r.AttrsAre(2, 4, 76, kPrompt));
  ShowColumnHeader(r.s, false);
  EXPECT_EQ(r.Text(2, 4, 76), kMainHeader);
}

TEST(MainScreen, BottomLineCentredBetweenFillCharacters) {
  ScreenRig r(50);
  // A visible fill character other than a blank shows which cells are filling and which belong to
  // the text.
  r.s.config.bottomLineFill = 0xC4;
  const std::string f = "\xC4";
  struct Case {
    std::string text;
    int left, right;
  };
  // The left side gets half of the free cells, rounded down. For "odd" 77 cells are free: 38 go
  // left and 39 right.
  const Case cases[] = {
      {kCommandBottomLine, 20, 21}, {kEditBottomLine, 8, 8}, {"", 40, 40}, {"odd", 38, 39},
      {std::string(80, 'x'), 0, 0},
  };
  for (const Case& c : cases) {
    ShowBottomLine(r.s, c.text);
    std::string expected;
    for (int i = 0; i < c.left; ++i) expected += f;
    expected += c.text;
    for (int i = 0; i < c.right; ++i) expected += f;
    EXPECT_EQ(r.Text(1, 50, 80), expected);
    EXPECT_TRUE(r.AttrsAre(1, 50, 80, kBottom));
  }
  ShowBottomLine(r.s, std::string(90, 'y'));  // cut, never wrapped
  EXPECT_EQ(r.Text(1, 50, 80), std::string(80, 'y'));

  // ShowModeBottomLine picks its text from commandMode, so setting the field is enough here.
  r.s.screen.commandMode = false;
  ShowModeBottomLine(r.s);
  EXPECT_EQ(r.Text(9, 50, 64), kEditBottomLine);
}

TEST(MainScreen, EntryRowsAndFieldRedrawKeepColours) {
  ScreenRig r;
  DrawMainScreen(r.s);
  // Entry row 1 is screen row 5 and entry row 10 is screen row 14. The six lead characters take
  // columns 2 to 7 and the name starts at column 8.
  WriteEntryRow(r.s, "  1 * ", "SMITH, JOHN", kBar, 1);
  EXPECT_EQ(r.Text(2, 5, 17), "  1 * SMITH, JOHN");
  EXPECT_TRUE(r.AttrsAre(2, 5, 17, kBar));
  WriteEntryRow(r.s, " 10   ", "LAST", kNormal, 10);
  EXPECT_EQ(r.Text(2, 14, 10), " 10   LAST");

  // Entry column 1, the Name's first character, is screen column 8.
  const std::uint8_t source[] = {'J', 'O', 'N', 'E', 'S'};
  // The last two arguments are the first and last entry column, both included. The first argument
  // after the Ui chooses what is written: with 0 it is the source text.
  RedrawFieldText(r.s, 0, 0, source, 1, 1, 5);
  EXPECT_EQ(r.Text(2, 5, 17), "  1 * JONES, JOHN");
  // With 1 the given character is written and the source is not needed, so it may be null.
  RedrawFieldText(r.s, 1, '#', nullptr, 1, 3, 3);
  EXPECT_EQ(r.Text(8, 5, 5), "JO#ES");
  // The source pointer stands for the first column redrawn, not for the start of the field: 'O'
  // and 'N' go to columns 9 and 10 and turn JOHN into JONN.
  RedrawFieldText(r.s, 0, 0, source + 1, 1, 9, 10);
  EXPECT_EQ(r.Text(8, 5, 11), "JO#ES, JONN");
  // With 2 the cells stay as they are, although a character and a source are passed.
  RedrawFieldText(r.s, 2, '!', source, 1, 1, 5);
  EXPECT_EQ(r.Text(8, 5, 5), "JO#ES");
  EXPECT_TRUE(r.AttrsAre(2, 5, 17, kBar));
}

TEST(MainScreen, CursorPlaceAndShape) {
  ScreenRig r;
  // The screen column is the entry column plus 7 and the screen row is the entry row plus 4, so
  // column 72 of row 10 lands on 79 and 14.
  r.s.dirs.cursorColumn = 1;
  r.s.dirs.cursorRow = 1;
  PlaceCursor(r.s);
  EXPECT_EQ(r.s.term.screen.cursorCol, 8);
  EXPECT_EQ(r.s.term.screen.cursorRow, 5);
  r.s.dirs.cursorColumn = 72;
  r.s.dirs.cursorRow = 10;
  PlaceCursor(r.s);
  EXPECT_EQ(r.s.term.screen.cursorCol, 79);
  EXPECT_EQ(r.s.term.screen.cursorRow, 14);

  SetCursorShape(r.s, true);
  EXPECT_EQ(r.s.term.screen.cursorShape, CursorShape::Block);
  SetCursorShape(r.s, false);
  EXPECT_EQ(r.s.term.screen.cursorShape, CursorShape::Normal);
  ScreenRig tall(50);
  // The shape for false depends on the screen height, Normal with 25 rows and Thick with 50, while
  // true gives Block on both.
  SetCursorShape(tall.s, false);
  EXPECT_EQ(tall.s.term.screen.cursorShape, CursorShape::Thick);
  SetCursorShape(tall.s, true);
  EXPECT_EQ(tall.s.term.screen.cursorShape, CursorShape::Block);
}

}  // namespace
}  // namespace drx::test
