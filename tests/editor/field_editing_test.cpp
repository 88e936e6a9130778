/*
 * Checks what typed characters and the delete commands do to the field under the cursor: what it
 * takes, how it stores it, where the cursor goes and when the bell rings. Apart from one direct
 * test of InCharSet, the tests prepare an entry on an EditorRig, send commands through
 * DispatchCommand and read the entry line back, often comparing it with the drawn row. Text
 * positions count characters in the entry and cursor columns count places on the row; the editor's
 * column map leads from a column to its position.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "editor/column_maps.h"
#include "editor/cursor.h"
#include "editor/field_editing.h"
#include "editor/main_loop.h"
#include "editor_rig.h"

namespace drx::test {
namespace {

// Text positions p..p+n-1 of entry 1.
std::string Field(EditorRig& rig, int p, int n) {
  // View counts from the start of the whole line, six places ahead of the text positions, so Name
  // position 1 is line position 7.
  return std::string(rig.fon().Entry(1).View(6 + p, n));
}
// Overwrites just the characters given: nothing is padded, the change flag is left alone and the
// screen keeps the old text until the page is redrawn.
void PutField(EditorRig& rig, int p, std::string_view text) {
  std::memcpy(&rig.fon().Entry(1).Text(p), text.data(), text.size());
}

// Text positions of each field's first character, not cursor columns: the Number starts at
// position 30 but on column 29, the baud at 50 but on column 49.
constexpr int kName = 1, kNumber = 30, kBaud = 50, kParity = 58, kScript = 62;
constexpr int kDate = 91, kTotal = 103, kP = 110, kD = 112;

// before and after must be equally long, since the length of before sets how much of the field is
// compared. changed is separate from the cursor: retyping the character already there moves on but
// leaves the directory unchanged.
struct TypeCase {
  const char* what;
  int view, column;
  bool insert;
  int pos;             // field start (text position)
  const char* before;  // its text before
  std::uint8_t typed;
  const char* after;  // its text after
  int columnAfter;
  bool beep;
  bool changed;
};

TEST(FieldEditing, TypingByCharSetAndKind) {
  const std::string full = "ABCDEFGHIJKLMNOPQRSTUVWXYZ1";
  // On the baud a digit picks a rate that has it in that place, set flush right in six characters:
  // 5 on the third column gives 115200, 1 on the fourth gives 110 after three blanks. On a field's
  // last column insert mode gives what overwriting gives, so the Number upper-cases there. From D,
  // the row's last column, the cursor goes to column 1.
  const TypeCase cases[] = {
      {"the character already there only moves", 0, 1, false, kName, "ALPHA", 'A', "ALPHA", 2,
       false, false},
      {"also in insert mode", 0, 1, true, kName, "ALPHA", 'A', "ALPHA", 2, false, false},
      {"overwrite in the Name keeps the case", 0, 2, false, kName, "ALPHA", 'x', "AxPHA", 3, false,
       true},
      {"insert pushes the last character out", 0, 1, true, kName, full.c_str(), 'x',
       "xABCDEFGHIJKLMNOPQRSTUVWXYZ", 2, false, true},
      {"insert on the last column overwrites", 0, 27, true, kName, full.c_str(), 'x',
       "ABCDEFGHIJKLMNOPQRSTUVWXYZx", 29, false, true},
      {"Number upper-cases in overwrite", 0, 29, false, kNumber, "                   ", 'a',
       "A                  ", 30, false, true},
      {"Number stores as typed when inserting", 0, 29, true, kNumber, "                   ", 'a',
       "a                  ", 30, false, true},
      {"Number's last column upper-cases in insert mode", 0, 47, true, kNumber,
       "                   ", 'a', "                  A", 49, false, true},
      {"code page 437 letters are upper-cased", 0, 29, false, kNumber, "                   ", 0x82,
       "\x90                  ", 30, false, true},
      {"Script refuses what DOS names cannot hold", 0, 61, false, kScript, "            ", '?',
       "            ", 61, true, false},
      {"Script upper-cases", 0, 61, false, kScript, "            ", 'q', "Q           ", 62, false,
       true},
      {"5 on the third baud column: 115200", 0, 51, false, kBaud, "  2400", '5', "115200", 52,
       false, true},
      {"1 on the fourth baud column: 110", 0, 52, false, kBaud, "  2400", '1', "   110", 56, false,
       true},
      {"blank on the first baud column: 2400", 0, 49, false, kBaud, "115200", ' ', "  2400", 50,
       false, true},
      {"a letter on the baud beeps", 0, 49, false, kBaud, "  2400", 'a', "  2400", 49, true, false},
      {"3 on the second baud column: 38400", 0, 50, false, kBaud, "  2400", '3', " 38400", 51,
       false, true},
      {"parity e stored upper-case", 0, 57, false, kParity, "N", 'e', "E", 58, false, true},
      {"parity x beeps", 0, 57, false, kParity, "N", 'x', "N", 57, true, false},
      {"data bits 9 beeps", 0, 56, false, 57, "8", '9', "8", 56, true, false},
      {"D accepts h as H", 1, 70, false, kD, "F", 'h', "H", 1, false, true},
      {"D refuses x", 1, 70, false, kD, "F", 'x', "F", 70, true, false},
      {"P stores any character upper-cased", 1, 68, false, kP, " ", 'q', "Q", 70, false, true},
      {"Total calls takes digits", 1, 65, false, kTotal, "    0", '7', "    7", 68, false, true},
      {"Total calls refuses letters", 1, 65, false, kTotal, "    0", 'a', "    0", 65, true, false},
      {"character 255 is refused by the Name", 0, 5, false, kName, "ALPHA", 255, "ALPHA", 5, true,
       false},
  };
  for (const TypeCase& c : cases) {
    SCOPED_TRACE(c.what);
    EditorRig rig;
    rig.s.dirs.columnView = c.view;
    rig.s.screen.insertMode = c.insert;
    const int length = static_cast<int>(std::strlen(c.before));
    PutField(rig, c.pos, c.before);
    RedrawPage(rig.s);
    rig.PutCursorOn(1, c.column);
    DispatchCommand(rig.s, Command::TypeCharacter, c.typed);
    EXPECT_EQ(Field(rig, c.pos, length), c.after);
    EXPECT_EQ(rig.s.dirs.cursorColumn, c.columnAfter);
    EXPECT_EQ(rig.host.terminal.bells, c.beep ? 1 : 0);
    EXPECT_EQ(rig.fon().changed, c.changed);
    // What is stored is what the row shows.
    const int firstColumn = c.column - (rig.s.editor.columnMap[c.view][c.column].textPos - c.pos);
    if (c.changed) {
      // The typed column less its distance from the field's start gives the field's first column.
      // For Total calls, column 65 holds the fifth character, so the field starts on 61 and is
      // read from screen column 68.
      EXPECT_EQ(rig.ScreenText(5, firstColumn + 7, length), c.after);
    }
  }
}

TEST(FieldEditing, CharacterTwoHundredFiftyFiveIsRefusedEverywhere) {
  EditorRig rig;
  for (int view = 0; view < 2; ++view)
    for (int c = 1; c <= kCursorColumns; ++c) {
      if (rig.s.editor.columnMap[view][c].right == 0) continue;
      rig.s.dirs.columnView = view;
      rig.PutCursorOn(1, c);
      const EntryLine before = rig.fon().Entry(1);
      DispatchCommand(rig.s, Command::TypeCharacter, 255);
      EXPECT_EQ(rig.fon().Entry(1).bytes, before.bytes) << view << ":" << c;
    }
  EXPECT_FALSE(rig.fon().changed);
}

TEST(FieldEditing, CharSetsOfTheDateColumns) {
  // Each string is a list of single characters to try, not one input: 2a for set 9 means that 2
  // and a are each refused. A blank counts too, taken by some sets and refused by others.
  struct Case {
    int set;
    const char* accepted;
    const char* refused;
  };
  const Case cases[] = {
      {9, " 01", "2a"},         {10, "0123456789", " a"}, {11, " 123", "04"},
      {16, "0123", " 4"},       {14, " 1", "02"},         {17, "12", "03 "},
      {18, "0123456789", " a"}, {13, " 0123456789", "a"},
  };
  for (const Case& c : cases) {
    for (const char* p = c.accepted; *p; ++p)
      EXPECT_TRUE(InCharSet(c.set, static_cast<std::uint8_t>(*p))) << c.set << " '" << *p << "'";
    for (const char* p = c.refused; *p; ++p)
      EXPECT_FALSE(InCharSet(c.set, static_cast<std::uint8_t>(*p))) << c.set << " '" << *p << "'";
  }
}

// The date is checked after every digit: while it is no date the digit stays,
// the cursor stays on it and it beeps; a date is rewritten in normal form.
TEST(FieldEditing, DatesAreValidatedDigitByDigit) {
  EditorRig rig;
  // The current year has to be fixed, since a month and day completed without a year are given it:
  // 1990 turns 01-05 into 01-05-90.
  rig.s.ui.config.currentYear = 1990;
  rig.s.dirs.columnView = 1;
  rig.PutCursorOn(1, 55);
  DispatchCommand(rig.s, Command::ClearToFieldEnd, 0);  // ^Y: the blank date
  EXPECT_EQ(Field(rig, kDate, 10), "00-00-00  ");
  EXPECT_TRUE(rig.fon().changed);

  // With a two-digit year the month is on columns 49 and 50, the day on 52 and 53, the year on 55
  // and 56. The bell count is not reset in this test, so each expected number includes the beeps
  // before it.
  rig.s.dirs.cursorColumn = 49;
  DispatchCommand(rig.s, Command::TypeCharacter, '2');  // not a month's first digit
  EXPECT_EQ(Field(rig, kDate, 8), "00-00-00");
  EXPECT_EQ(rig.host.terminal.bells, 1);

  rig.s.dirs.cursorColumn = 50;
  DispatchCommand(rig.s, Command::TypeCharacter, '1');  // month 1, day 0: no date yet
  EXPECT_EQ(Field(rig, kDate, 8), "01-00-00");
  EXPECT_EQ(rig.s.dirs.cursorColumn, 50);
  EXPECT_EQ(rig.host.terminal.bells, 2);

  rig.s.dirs.cursorColumn = 53;
  DispatchCommand(rig.s, Command::TypeCharacter, '5');  // a month and day without year: this year
  EXPECT_EQ(Field(rig, kDate, 10), "01-05-90  ");
  EXPECT_EQ(rig.s.dirs.cursorColumn, 55);
  EXPECT_EQ(rig.host.terminal.bells, 2);
  EXPECT_EQ(rig.ScreenText(5, 49 + 7, 8), "01-05-90");

  // No column is set here: the 8 goes to column 55, where the last key left the cursor, and turns
  // 90 into 80.
  DispatchCommand(rig.s, Command::TypeCharacter, '8');
  EXPECT_EQ(Field(rig, kDate, 8), "01-05-80");
  EXPECT_EQ(rig.s.dirs.cursorColumn, 56);

  rig.s.dirs.cursorColumn = 52;
  DispatchCommand(rig.s, Command::TypeCharacter, '3');  // day 35 is no date
  EXPECT_EQ(Field(rig, kDate, 8), "01-35-80");
  EXPECT_EQ(rig.s.dirs.cursorColumn, 52);
  EXPECT_EQ(rig.host.terminal.bells, 3);

  rig.s.dirs.cursorColumn = 56;
  DispatchCommand(rig.s, Command::ClearToFieldEnd, 0);  // ^Y anywhere in the date resets all of it
  EXPECT_EQ(Field(rig, kDate, 10), "00-00-00  ");
  EXPECT_EQ(rig.s.dirs.cursorColumn, 56);
}

// What a year of 00 means, as the user meets it: typed or shown for a 2000
// date it is 2000, as 05 is 2005 and 78 is 1978; only the zeros of a date
// that was blank and whose year nobody typed stand for this year. The date
// shown after the keys and the day number the save writes agree.
TEST(FieldEditing, TheYearRule) {
  // Marks for the loop below, which turns them into commands; the other keys are digits, so
  // neither can be mistaken for one to type.
  constexpr char kCtrlY = 0x19, kClearEntry = 'C';
  struct Key {
    int column;
    char ch;  // a digit typed at the column, ^Y there, or C for Clear entries
  };
  struct Case {
    const char* what;
    DayNumber loaded;
    std::vector<Key> keys;
    const char* shown;
    DayNumber saved;
  };
  const DayNumber k3Nov1991 = ToDayNumber(3, 11, 1991);
  // After ^Y, 3 on column 50 gives a month with no day yet, and 1 on column 53 completes 03-01,
  // which becomes 2026. With 0 typed on 55 and 56 before those keys, the same month and day mean
  // 2000, although ^Y had already left zeros in the year.
  const Case cases[] = {
      {"03-01-00 with its day edited", 36583, {{53, '2'}}, "03-02-00", ToDayNumber(2, 3, 2000)},
      {"00 typed over the year of 91",
       k3Nov1991,
       {{55, '0'}, {56, '0'}},
       "11-03-00",
       ToDayNumber(3, 11, 2000)},
      {"05 typed over the year",
       k3Nov1991,
       {{55, '0'}, {56, '5'}},
       "11-03-05",
       ToDayNumber(3, 11, 2005)},
      {"78 typed over the year",
       k3Nov1991,
       {{55, '7'}, {56, '8'}},
       "11-03-78",
       ToDayNumber(3, 11, 1978)},
      {"^Y, then 03-01 typed",
       k3Nov1991,
       {{55, kCtrlY}, {50, '3'}, {53, '1'}},
       "03-01-26",
       ToDayNumber(1, 3, 2026)},
      {"^Y on 2000, then 03-01 typed",
       36583,
       {{49, kCtrlY}, {50, '3'}, {53, '1'}},
       "03-01-26",
       ToDayNumber(1, 3, 2026)},
      {"^Y, 00 typed as the year, then 03-01",
       k3Nov1991,
       {{55, kCtrlY}, {55, '0'}, {56, '0'}, {50, '3'}, {53, '1'}},
       "03-01-00",
       ToDayNumber(1, 3, 2000)},
      // clang-format off
      {"cleared entry, then 03-01 typed", 36583,
       {{49, kClearEntry}, {49, '0'}, {50, '3'}, {52, '0'}, {53, '1'}}, "03-01-26",
      // clang-format off
      // clang-format off
      // clang-format off
       // clang-format on
       // clang-format on
       // clang-format on
       // clang-format on
       ToDayNumber(1, 3, 2026)},
      {"no date, then 03-01 typed",
       kNoDate,
       {{49, '0'}, {50, '3'}, {52, '0'}, {53, '1'}},
       "03-01-26",
       ToDayNumber(1, 3, 2026)},
      {"no date, 00 typed as the year, then 03-01",
       kNoDate,
       {{55, '0'}, {56, '0'}, {49, '0'}, {50, '3'}, {52, '0'}, {53, '1'}},
       "03-01-00",
       ToDayNumber(1, 3, 2000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EditorRig rig;
    rig.s.ui.config.currentYear = 2026;
    FonRecord record = Record("E1");
    SetI16(record, rec::kLastCall, c.loaded);
    rig.fon().Entry(1) = RecordToEntryLine(record, 1, "mm-dd-yy");
    rig.s.dirs.columnView = 1;
    RedrawPage(rig.s);
    rig.PutCursorOn(1);
    for (const Key& key : c.keys) {
      // Set for each key, so a case does not depend on where the key before left the cursor.
      rig.s.dirs.cursorColumn = key.column;
      if (key.ch == kCtrlY)
        DispatchCommand(rig.s, Command::ClearToFieldEnd, 0);
      else if (key.ch == kClearEntry)
        DispatchCommand(rig.s, Command::ClearEntries, 0);
      else
        DispatchCommand(rig.s, Command::TypeCharacter, static_cast<std::uint8_t>(key.ch));
    }
    EXPECT_EQ(Field(rig, kDate, 8), c.shown);
    EXPECT_EQ(rig.ScreenText(5, 49 + 7, 8), c.shown);
    const FonRecord saved = EntryLineToRecord(rig.fon().Entry(1), "mm-dd-yy", 2026);
    // 36583 is above 32767 and so does not fit a signed 16-bit number; reading the stored value as
    // unsigned gives the day back unchanged.
    EXPECT_EQ(LoadU16(&saved.bytes[rec::kLastCall]), c.saved);
  }
}

// The second digit of a four-letter year can be typed.
TEST(FieldEditing, FourLetterYearsCanBeTyped) {
  EditorRig rig;
  rig.s.ui.config.dateFormat.Assign("MM/DD/YYYY");
  rig.s.ui.config.dateSeparator = '/';
  // Lays the date columns out for the new format: a two-digit year ends on column 56, while this
  // one needs 57 and 58 as well.
  LayoutDateColumns(rig.s.editor, rig.s.ui.config);
  rig.s.dirs.columnView = 1;
  PutField(rig, kDate, "01/05/2900");
  rig.PutCursorOn(1, 56);
  // Column 56 is text position 98, the 9 of 2900, so the year becomes 2000. The rewritten date has
  // blanks for leading zeros in this format, where mm-dd-yy keeps them.
  DispatchCommand(rig.s, Command::TypeCharacter, '0');
  EXPECT_EQ(Field(rig, kDate, 10), " 1/ 5/2000");
  EXPECT_EQ(rig.s.dirs.cursorColumn, 57);
  EXPECT_EQ(rig.host.terminal.bells, 0);
}

constexpr Command kDel = Command::DeleteUnderCursor, kBackspace = Command::DeleteLeft,
                  kClearToEnd = Command::ClearToFieldEnd;  // ^Y

// The row is expected as well as the column, since Backspace on column 1 climbs to the row above;
// the cases use entry 2 so that such a row exists on the page.
struct DeleteCase {
  const char* what;
  int column;
  Command command;
  const char* name;
  const char* after;
  int row, columnAfter;
  bool beep, changed;
};

TEST(FieldEditing, DelBackspaceAndClearToFieldEnd) {
  // The expected text carries the blank that moves in at the end: ACDE and a blank, five
  // characters like ABCDE, so the comparison covers the place freed by the deletion.
  const DeleteCase cases[] = {
      {"Del closes up the field", 2, kDel, "ABCDE", "ACDE ", 2, 2, false, true},
      {"Del on the field's last column blanks it", 27, kDel, "ABCDEFGHIJKLMNOPQRSTUVWXYZ1",
       "ABCDEFGHIJKLMNOPQRSTUVWXYZ ", 2, 27, false, true},
      {"Backspace deletes left and moves left", 3, kBackspace, "ABCDE", "ACDE ", 2, 2, false, true},
      {"Backspace on column 1 only moves to the row above", 1, kBackspace, "ABCDE", "ABCDE", 1, 72,
       false, false},
      {"^Y blanks the rest of the Name", 3, kClearToEnd, "ALPHA BETA", "AL        ", 2, 3, false,
       true},
  };
  for (const DeleteCase& c : cases) {
    SCOPED_TRACE(c.what);
    EditorRig rig;
    rig.SetName(2, c.name);
    RedrawPage(rig.s);
    rig.PutCursorOn(2, c.column);
    DispatchCommand(rig.s, c.command, 0);
    EXPECT_EQ(
        std::string(rig.fon().Entry(2).View(el::kName, static_cast<int>(std::strlen(c.after)))),
        c.after);
    EXPECT_EQ(rig.s.dirs.cursorRow, c.row);
    EXPECT_EQ(rig.s.dirs.cursorColumn, c.columnAfter);
    EXPECT_EQ(rig.host.terminal.bells, c.beep ? 1 : 0);
    EXPECT_EQ(rig.fon().changed, c.changed);
    EXPECT_EQ(rig.ScreenText(6, 8, 27), std::string(rig.fon().Entry(2).View(el::kName, 27)));
  }
}

TEST(FieldEditing, DeleteKeysOutsideTextFields) {
  EditorRig rig;
  rig.PutCursorOn(1, 49);
  // Both commands run on the baud's first column against this one copy of the line. The bell count
  // stays at 1 after Del, which shows that only ^Y rang.
  const EntryLine before = rig.fon().Entry(1);
  DispatchCommand(rig.s, Command::ClearToFieldEnd, 0);  // ^Y on the baud beeps
  EXPECT_EQ(rig.host.terminal.bells, 1);
  DispatchCommand(rig.s, Command::DeleteUnderCursor, 0);  // Del there does nothing, silently
  EXPECT_EQ(rig.host.terminal.bells, 1);
  EXPECT_EQ(rig.fon().Entry(1).bytes, before.bytes);
  EXPECT_FALSE(rig.fon().changed);
}

}  // namespace
}  // namespace drx::test
