#include "screen/sort_dialog.h"
#include "screen_rig.h"

namespace drx::test {
namespace {

// Inside (col, row) of the dialog is screen (25 + col, 10 + row).
constexpr int kLeft = 25, kTop = 10;

// The table as 18 characters: Asc and Des of each row, Name first.
std::string Table(const Ui& s) {
  std::string t;
  for (const SortChoiceRow& row : s.screen.sortChoices) {
    t += static_cast<char>(row.asc);
    t += static_cast<char>(row.des);
  }
  return t;
}
// Builds the expected string in the same layout: row r fills characters 2r and 2r + 1, so row 4
// lands at 8 and 9. Rows not named stay blank.
std::string Table(std::initializer_list<std::pair<int, const char*>> rows) {
  std::string t(18, ' ');
  for (auto [row, cells] : rows) t.replace(static_cast<std::size_t>(row) * 2, 2, cells);
  return t;
}

struct DialogCase {
  const char* keys;  // Esc follows
  std::string table;
  // Column 20 is Asc and 25 is Des; rows 3 to 11 are the nine fields, so table index is row - 3.
  int col, row;  // the dialog cursor afterwards
  int bells;
};

TEST(SortFieldDialog, KeysEditTheTableAndMoveTheCursor) {
  const DialogCase cases[] = {
      // An order number is used once.
      {"1{Down}{Down}{Down}{Down}1", Table({{kSortBaud, " 1"}}), 20, 8, 0},
      // A row holds one order number.
      {"12", Table({{kSortName, " 2"}}), 20, 4, 0},
      // A blank in either cell clears the row.
      {"1{Left} ", Table({}), 25, 3, 0},
      {"1 ", Table({}), 20, 4, 0},
      {"9:", Table({{kSortName, " :"}}), 20, 4, 0},
      // Number against Area Code and Exchange.
      {"{Down}1{Down}", Table({{kSortNumber, "1 "}}), 25, 7, 0},
      {"{Down}1{Down}{Up}", Table({{kSortNumber, "1 "}}), 25, 4, 0},
      {"{Down}1{Down}{Left}{Left}", Table({{kSortNumber, "1 "}}), 25, 4, 0},
      {"{Down}{Down}{Down}3{Up}{Up}", Table({{kSortExchange, "3 "}}), 25, 3, 0},
      {"{Down}{Down}{Down}3{Up}{Up}{Down}", Table({{kSortExchange, "3 "}}), 25, 5, 0},
      {"{Down}{Down}{Down}3{Left}{Left}{Up}{Enter}", Table({{kSortExchange, "3 "}}), 20, 5, 0},
      // Wrapping at both ends.
      {"{Up}", Table({}), 20, 11, 0},
      {"{Up}{Down}", Table({}), 20, 3, 0},
      {"{Up}{Right}{Right}", Table({}), 20, 3, 0},
      {"{Left}", Table({}), 25, 11, 0},
      {"{Right}{Enter}", Table({}), 20, 4, 0},
      {"{Up}{Right}7", Table({{kSortPassword, " 7"}}), 20, 3, 0},
      // Keys without a meaning beep and change nothing.
      {"0a{Tab}{F2}{PgDn}-", Table({}), 20, 3, 6},
      // So do the cursor keys and F10 with Alt or Ctrl, and Shift-F10; Shift
      // with a cursor key is that key.
      {"\x1b[1;3C\x1b[1;5B\x1b\x1b[A\x1b[21;2~\x1b[21;5~", Table({}), 20, 3, 5},
      {"\x1b[1;2C\x1b[1;2B", Table({}), 25, 4, 0},
  };
  for (const DialogCase& c : cases) {
    ScreenRig r;
    r.host.terminal.Type(c.keys);
    r.WhenWaiting([&] {
      // What the dialog shows is what the table holds.
      for (int row = 3; row <= 11; ++row) {
        const SortChoiceRow& cells = r.s.screen.sortChoices[static_cast<std::size_t>(row - 3)];
        EXPECT_EQ(r.s.term.screen.At(kLeft + 20, kTop + row).ch, cells.asc) << c.keys;
        EXPECT_EQ(r.s.term.screen.At(kLeft + 25, kTop + row).ch, cells.des) << c.keys;
        EXPECT_TRUE(r.AttrsAre(kLeft + 19, kTop + row, 8, kNormal));
      }
      EXPECT_EQ(r.s.term.screen.cursorCol, kLeft + c.col) << c.keys;
      EXPECT_EQ(r.s.term.screen.cursorRow, kTop + c.row) << c.keys;
    });
    EXPECT_EQ(KeyChar(SortFieldDialog(r.s, true)), 27) << c.keys;
    EXPECT_EQ(Table(r.s), c.table) << c.keys;
    EXPECT_EQ(r.s.screen.sortDialogColumn, c.col) << c.keys;
    EXPECT_EQ(r.s.screen.sortDialogRow, c.row) << c.keys;
    EXPECT_EQ(r.host.terminal.bells, c.bells) << c.keys;
  }
}

TEST(SortFieldDialog, EndsWithF10ForF10CtrlLeftAndCtrlA) {
  for (const char* keys : {"{F10}", "{C-Left}", "{^A}"}) {
    ScreenRig r;
    r.host.terminal.Type(keys);
    EXPECT_EQ(SortFieldDialog(r.s, true), key::F10) << keys;
    EXPECT_TRUE(WindowShown(*r.s.screen.sortFieldsWindow)) << "the caller closes it";
  }
}

TEST(SortFieldDialog, TableCursorAndExclusionsSurviveToTheNextUse) {
  ScreenRig r;
  DrawMainScreen(r.s);
  const std::vector<Cell> before = r.s.term.screen.Cells();
  r.host.terminal.Type("{Down}{Down}{Down}2{Esc}");
  SortFieldDialog(r.s, true);
  EXPECT_EQ(SortFieldDialog(r.s, true), 0) << "already open";
  r.s.screen.commandMode = false;
  EXPECT_EQ(SortFieldDialog(r.s, false), 0);
  EXPECT_FALSE(WindowShown(*r.s.screen.sortFieldsWindow));
  EXPECT_EQ(r.Text(9, 25, 64), kEditBottomLine);
  EXPECT_TRUE(
      std::equal(before.begin(), before.begin() + 24 * 80, r.s.term.screen.Cells().begin()));
  EXPECT_FALSE(r.s.screen.sortPartsBlank);
  EXPECT_TRUE(r.s.screen.sortNumberBlank);

  // The next Sort: same table, same cell, and Number is still skipped.
  r.WhenWaiting(
      [&] {
        EXPECT_EQ(r.Text(kLeft + 5, kTop + 2, 22), "              Asc  Des");
        const char* labels[] = {"Name",        "Number",    "  Area Code", "  Exchange", "Baud",
                                "Total Calls", "Last Call", "Script",      "Password"};
        for (int i = 0; i < 9; ++i) {
          // The input area from column 19 covers the end of each label.
          std::string label = labels[i];
          label.resize(14, ' ');
          EXPECT_EQ(r.Text(kLeft + 5, kTop + 3 + i, 14), label);
          EXPECT_TRUE(r.AttrsAre(kLeft + 5, kTop + 3 + i, 14, kPrompt));
        }
        EXPECT_EQ(r.Text(kLeft + 20, kTop + 6, 1), "2");
        EXPECT_EQ(r.s.term.screen.cursorCol, kLeft + 25);
        EXPECT_EQ(r.s.term.screen.cursorRow, kTop + 6);
        EXPECT_EQ(r.s.term.screen.cursorShape, CursorShape::Normal);
        EXPECT_EQ(r.Text(1, 25, 80).substr(8, 64),
                  " F10 to Sort    [ESC] to Exit      \x18\x19    Number Fields in Order ");
      },
      "{Up}{Up}{Esc}");
  SortFieldDialog(r.s, true);
  EXPECT_EQ(r.s.screen.sortDialogRow, 3);
  EXPECT_EQ(Table(r.s), Table({{kSortExchange, "2 "}}));
  SortFieldDialog(r.s, false);
  SortFieldDialog(r.s, false);  // harmless
}

TEST(SortingNotice, ShownAndRemovedWithoutTouchingTheBottomLine) {
  ScreenRig r;
  DrawMainScreen(r.s);
  ShowBottomLine(r.s, "sorting now");
  const std::vector<Cell> before = r.s.term.screen.Cells();
  SortingNotice(r.s, true);
  SortingNotice(r.s, true);
  EXPECT_EQ(r.s.toolkit.windowStack.size(), 1u);
  EXPECT_EQ(r.Text(36, 16, 10), "Sorting...");
  EXPECT_TRUE(r.AttrsAre(36, 16, 10, kPrompt));
  EXPECT_EQ(r.Text(37, 14, 8), " Status ");
  SortingNotice(r.s, false);
  EXPECT_TRUE(r.s.term.screen.Cells() == before);
  SortingNotice(r.s, false);
  EXPECT_TRUE(r.s.term.screen.Cells() == before);
}

}  // namespace
}  // namespace drx::test
