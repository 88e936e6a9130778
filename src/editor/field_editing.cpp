/*
 * Edits the entry under the cursor in place: typing, deleting and clearing change the entry's text
 * directly, then redraw the screen columns concerned. The column map's record for a column steers
 * the work, giving the text position, the field's end, the accepted characters, the kind and the
 * permitted operations. ChangeByTyping has to run before the text is touched, because it may take
 * the backup that undo restores. A changed date digit goes through one more step, CheckDateField,
 * which either rewrites the date in its normal form or beeps and steps the cursor back.
 */
#include "editor/field_editing.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "base/cp437.h"
#include "directory/date_text.h"
#include "directory/record_conversion.h"
#include "editor/column_maps.h"
#include "editor/cursor.h"
#include "editor/undo.h"
#include "screen/keys.h"
#include "screen/main_screen.h"

namespace drx {

// Text n starts at byte n * 6 and is padded on the left with blanks, so index 2 is the six bytes
// from 12, " 19200".
const char kBaudTexts[] = "  2400115200 19200 38400 57600   300  1200  4800  9600   110";
static_assert(sizeof(kBaudTexts) == 61);

namespace {

constexpr int kBaudFirstPos = 50, kBaudWidth = 6;
// Text positions 91 to 100 of the entry; in column view 1 they stand at screen columns 49 to 58.
constexpr int kDateFirstPos = 91, kDateWidth = 10;
constexpr int kDateFirstColumn = 49, kDateLastColumn = 58;

// The rate a character chooses at each of the four baud columns, as an index
// into kBaudTexts; -1 where the column's set does not hold the character.
int BaudSelection(int position, std::uint8_t ch) {
  struct Choice {
    char ch;
    int text;
  };
  // Indexes: 0 2400, 1 115200, 2 19200, 3 38400, 4 57600, 5 300, 6 1200,
  // 7 4800, 8 9600, 9 110.
  static constexpr Choice kColumn0[] = {{' ', 0}, {'1', 1}};
  // Each choice is a rate whose text has the typed character at this very column: '5' takes index
  // 4, " 57600". Where several rates would fit, the table settles on one: '1' gives 19200 here,
  // although 115200 also has a 1 in second place.
  static constexpr Choice kColumn1[] = {{' ', 0}, {'1', 2}, {'3', 3}, {'5', 4}};
  static constexpr Choice kColumn2[] = {{' ', 5}, {'1', 6}, {'2', 0}, {'4', 7},
                                        {'5', 1}, {'7', 4}, {'8', 3}, {'9', 8}};
  static constexpr Choice kColumn3[] = {{'1', 9}, {'2', 6}, {'3', 5}, {'4', 0}, {'6', 8}, {'8', 7}};
  std::span<const Choice> column;
  switch (position) {
    case 0: column = kColumn0; break;
    case 1: column = kColumn1; break;
    case 2: column = kColumn2; break;
    case 3: column = kColumn3; break;
    default: return -1;
  }
  for (const Choice& c : column)
    if (static_cast<std::uint8_t>(c.ch) == ch) return c.text;
  return -1;
}

// The reference points into the directory's own buffer, so writing through it changes the entry.
// There must be a current directory; the callers test for that first.
EntryLine& CursorLine(EditorContext& s) { return s.dirs.currentFon->Entry(s.dirs.CursorEntry()); }

void Redraw(EditorContext& s, EntryLine& line, int fromPos, int firstColumn, int lastColumn) {
  RedrawFieldText(s.ui, 0, 0, &line.Text(fromPos), s.dirs.cursorRow, firstColumn, lastColumn);
}

void RedrawOne(EditorContext& s, std::uint8_t ch, int column) {
  RedrawFieldText(s.ui, 1, ch, nullptr, s.dirs.cursorRow, column, column);
}

// The view has to be tested as well, since the column numbers alone do not tell which of the two
// views they belong to.
bool InDateField(const EditorContext& s) {
  return s.dirs.columnView == 1 && s.dirs.cursorColumn >= kDateFirstColumn &&
         s.dirs.cursorColumn <= kDateLastColumn;
}

// A digit typed on a year column gives the year, even a zero typed over the
// zero the blank date showed there (which stores nothing): from then on the
// year's zeros are 2000, not "no year yet".
void NoteDateDigitTyped(EditorContext& s, EntryLine& line, int p) {
  const std::string_view picture = s.ui.config.dateFormat.View();
  // With the picture mm/dd/yyyy, position 97 gives index 6, a 'y'. A position before the field
  // would wrap to a huge index, which the size test turns away.
  const std::size_t at = static_cast<std::size_t>(p - kDateFirstPos);
  if (at < picture.size() && (picture[at] == 'y' || picture[at] == 'Y'))
    SetYearIsBlank(line, false);
}

}  // namespace

// Judges the character as typed, before TypeCharacter turns it to upper case, which is why some
// sets list both cases. A set number without a case accepts nothing.
bool InCharSet(int charSet, std::uint8_t ch) {
  const auto in = [ch](std::string_view set) {
    return set.find(static_cast<char>(ch)) != std::string_view::npos;
  };
  const bool digit = ch >= '0' && ch <= '9';
  switch (charSet) {
    case 1: return (ch >= 32 && ch <= 126) || (ch >= 128 && ch <= 254);
    case 2: return in(" 135");
    case 3: return in(" 1245789");
    case 4: return in("123468");
    case 5: return in("78");
    case 6: return in("EMNOSemnos");
    case 7: return in("12");
    case 8:
      return digit || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || in("!#$%'.@_`{}~");
    case 9: return in(" 01");
    case 10: return digit;
    case 11: return in(" 123");
    case 12: return in("FHfh");
    case 13: return ch == ' ' || digit;
    case 14: return in(" 1");
    case 16: return in("0123");
    case 17: return in("12");
    // The second digit of a four-letter year: any digit, so that a year can
    // be typed at all; the date check refuses what is no date.
    case 18: return digit;
    default: return false;
  }
}

void TypeCharacter(EditorContext& s, std::uint8_t ch) {
  if (!s.dirs.currentFon) return;
  const int c = s.dirs.cursorColumn;
  const ColumnInfo& info = Col(s, c);
  if (info.textPos == 0 || !InCharSet(info.charSet, ch)) {
    Beep(s.ui);
    return;
  }
  EntryLine& line = CursorLine(s);
  const int p = info.textPos, e = info.fieldEnd;
  // Typing what already stands there changes no text, so no backup is taken and the directory is
  // not marked changed; the cursor just moves on.
  if (line.Text(p) == ch) {
    if (info.kind == kKindDate) NoteDateDigitTyped(s, line, p);
    CursorRight(s);
    return;
  }
  ChangeByTyping(s);
  if (s.screen.insertMode && (info.flags & kFlagShift)) {
    // Runs from the field's end back to the cursor, so that each character is moved before its
    // place is overwritten. The last one drops out: X inserted at the start of a full field ABCD
    // leaves XABC.
    for (int q = e; q > p; --q) line.Text(q) = line.Text(q - 1);
    line.Text(p) = ch;
    Redraw(s, line, p, c, c + (e - p));
  } else {
    switch (info.kind) {
      case kKindUpper:
        line.Text(p) = UpCase437(ch);
        RedrawOne(s, line.Text(p), c);
        break;
      case kKindBaud: {
        const int position = p - kBaudFirstPos;
        const int text = BaudSelection(position, ch);
        if (text < 0) break;  // the column's set and the table agree; kept for safety
        // One character replaces the whole rate: '9' at position 52 is column 2 of the field,
        // chooses index 8 and copies "  9600" over positions 50 to 55.
        std::memcpy(&line.Text(kBaudFirstPos), kBaudTexts + text * kBaudWidth, kBaudWidth);
        Redraw(s, line, kBaudFirstPos, c - position, c - position + 4);
        break;
      }
      case kKindDate:
        // Must come before CheckDateField, which passes the blank-year mark on to ParseDate.
        NoteDateDigitTyped(s, line, p);
        line.Text(p) = ch;
        RedrawOne(s, ch, c);
        CheckDateField(s);
        break;
      default:
        line.Text(p) = ch;
        RedrawOne(s, ch, c);
        break;
    }
  }
  CursorRight(s);
}

void CheckDateField(EditorContext& s) {
  if (!s.dirs.currentFon || !InDateField(s)) return;
  EntryLine& line = CursorLine(s);
  const std::string_view picture = s.ui.config.dateFormat.View();
  const std::size_t used = std::min<std::size_t>(picture.size(), kDateWidth);
  // View is given an offset six higher than the position Text takes, because six bytes of the line
  // precede its text.
  const std::string_view text = line.View(6 + kDateFirstPos, static_cast<int>(used));
  const DayNumber n = ParseDate(text, picture, s.ui.config.currentYear, YearIsBlank(line));
  if (n == kNoDate) {
    // Text that is no date is still accepted when it equals the blank date, so an entry may go
    // without one.
    if (!std::equal(s.editor.blankDateText.begin(), s.editor.blankDateText.end(),
                    &line.Text(kDateFirstPos))) {
      Beep(s.ui);
      CursorLeft(s);
    }
    return;
  }
  const std::string normal = FormatDate(n, picture);
  // A normal form shorter than ten characters leaves the rest of the field as it was; a longer one
  // is cut at position 100.
  const std::size_t count = std::min<std::size_t>(normal.size(), kDateWidth);
  std::memcpy(&line.Text(kDateFirstPos), normal.data(), count);
  // The year now shows the year the date was read with.
  SetYearIsBlank(line, false);
  Redraw(s, line, kDateFirstPos, kDateFirstColumn, kDateLastColumn);
}

// Takes no backup and does not mark the directory changed: a caller has to run ChangeByTyping
// first, as both deleting commands do.
void DeleteCharAt(EditorContext& s, int column) {
  if (!s.dirs.currentFon) return;
  const ColumnInfo& info = Col(s, column);
  if (info.textPos == 0) return;
  EntryLine& line = CursorLine(s);
  const int q = info.textPos, f = info.fieldEnd;
  // Closes the gap from the left and blanks the field's last place: deleting the B of ABCD leaves
  // ACD and a blank.
  for (int i = q; i < f; ++i) line.Text(i) = line.Text(i + 1);
  line.Text(f) = ' ';
  Redraw(s, line, q, column, column + (f - q));
}

void DeleteUnderCursor(EditorContext& s) {
  if (!s.dirs.currentFon || !(Col(s, s.dirs.cursorColumn).flags & kFlagDelete)) return;
  ChangeByTyping(s);
  DeleteCharAt(s, s.dirs.cursorColumn);
}

void DeleteLeft(EditorContext& s) {
  if (!s.dirs.currentFon) return;
  const ColumnInfo& info = Col(s, s.dirs.cursorColumn);
  // Without the flag the key only moves the cursor. The deletion comes before the move, as it
  // works on the column to the left of where the cursor still stands.
  if (info.flags & kFlagBackspace) {
    ChangeByTyping(s);
    DeleteCharAt(s, info.left);
  }
  CursorLeft(s);
}

void ClearToFieldEnd(EditorContext& s) {
  if (!s.dirs.currentFon) return;
  EntryLine& line = CursorLine(s);
  // The date is reset as a whole, wherever in it the cursor stands; other fields are blanked only
  // from the cursor to their end.
  if (InDateField(s)) {
    ChangeByTyping(s);
    std::copy(s.editor.blankDateText.begin(), s.editor.blankDateText.end(),
              &line.Text(kDateFirstPos));
    // Its year digits are zeros that nobody typed: a month and day typed
    // into it take this year.
    SetYearIsBlank(line, true);
    Redraw(s, line, kDateFirstPos, kDateFirstColumn, kDateLastColumn);
    return;
  }
  const int c = s.dirs.cursorColumn;
  const ColumnInfo& info = Col(s, c);
  if (!(info.flags & kFlagDelete)) {
    Beep(s.ui);
    return;
  }
  ChangeByTyping(s);
  const int p = info.textPos, e = info.fieldEnd;
  for (int q = p; q <= e; ++q) line.Text(q) = ' ';
  Redraw(s, line, p, c, c + (e - p));
}

void ToggleInsertMode(EditorContext& s) {
  s.screen.insertMode = !s.screen.insertMode;
  SetCursorShape(s.ui, s.screen.insertMode);
}

}  // namespace drx
