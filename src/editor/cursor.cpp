/*
 * Moves the cursor by character, field, word and page, and redraws the entry rows when the page or
 * view changes. The position is a page, a row and a column in DirectoryState; column moves take
 * their target from the column map, and a target with the WrapBit also changes the row, which may
 * in turn change the page. Word moves are built from single steps with a limit on their number.
 * SetPageGeometry has to run before the page moves, which rely on its page size and count.
 */
#include "editor/cursor.h"
#include "editor/column_maps.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <vector>

#include "screen/keys.h"
#include "screen/main_screen.h"

namespace drx {

namespace {

// The bound keeps characters from 128 up out of isalnum, so they separate words whatever the
// locale.
bool IsWordChar(std::uint8_t ch) { return ch < 128 && std::isalnum(ch); }

// A movement value without its WrapBit.
int Target(int value) { return value > kWrapBit ? value - kWrapBit : value; }

struct CursorSpot {
  int page, row, column;
};

CursorSpot Spot(const EditorContext& s) {
  return {s.dirs.currentPage, s.dirs.cursorRow, s.dirs.cursorColumn};
}

// Puts the cursor back where a word scan started.
void Restore(EditorContext& s, CursorSpot spot) {
  // A move within the page leaves the rows on screen as they are, so only a change of page needs a
  // redraw.
  const bool pageChanged = s.dirs.currentPage != spot.page;
  s.dirs.currentPage = spot.page;
  s.dirs.cursorRow = spot.row;
  s.dirs.cursorColumn = spot.column;
  if (pageChanged) RedrawPage(s);
  PlaceCursor(s.ui);
}

// Gaps have right = 0 and are not counted; the main view has 27 + 19 + 4 + 3 + 12 = 65 cursor
// columns.
int CursorColumnCount(const EditorContext& s) {
  int n = 0;
  for (int c = 1; c <= kCursorColumns; ++c)
    if (s.editor.columnMap[s.dirs.columnView][c].right != 0) ++n;
  return n;
}

// Steps allowed to a word scan: one pass over every cursor column of all
// entries, so a directory without word characters cannot hang it.
int WordScanLimit(const EditorContext& s) { return CursorColumnCount(s) * kEntries + 1; }

}  // namespace

void SetPageGeometry(DirectoryState& dirs, const ScreenState& screen) {
  dirs.entriesPerPage = screen.extraRows == 10 ? 20 : 10;
  dirs.pageCount = kEntries / dirs.entriesPerPage;
}

namespace {

// A place kept as page and row, moved to the same entry on pages of
// perPage entries; a place outside the old pages is left as it is.
template <class T>
void Repage(T& page, T& row, int oldPerPage, int perPage) {
  // Goes through the entry number: page 3, row 4 with 10 to a page is entry 24, which is page 2,
  // row 4 with 20 to a page.
  const int oldPage = page, oldRow = row;
  if (oldPage < 1 || oldRow < 1 || oldRow > oldPerPage) return;
  const int entry = oldRow + oldPerPage * (oldPage - 1);
  if (entry > kEntries) return;
  page = static_cast<T>((entry - 1) / perPage + 1);
  row = static_cast<T>((entry - 1) % perPage + 1);
}

}  // namespace

// Call it once after SetPageGeometry, with the page size from before; entriesPerPage must already
// hold the new one.
void KeepEntriesOnPages(DirectoryState& dirs, int oldPerPage) {
  const int perPage = dirs.entriesPerPage;
  if (perPage == oldPerPage) return;
  Repage(dirs.currentPage, dirs.cursorRow, oldPerPage, perPage);
  // The other directory's cursor, and the places the undo steps go back
  // to, are pages and rows too.
  for (FonBuffer* fon : {dirs.firstFon, dirs.secondFon}) {
    if (fon == nullptr) continue;
    Repage(fon->savedPage, fon->savedRow, oldPerPage, perPage);
    for (UndoBackup* b = fon->oldestBackup; b != nullptr; b = b->next)
      Repage(b->page, b->row, oldPerPage, perPage);
  }
}

void RedrawPage(EditorContext& s) {
  ShowPageNumber(s.ui, s.dirs.currentPage);
  // Without a directory the page number is still shown, but there are no rows to draw.
  if (!s.dirs.currentFon) return;
  static const std::string_view kGap = "    ";
  for (int r = 1; r <= s.dirs.entriesPerPage; ++r) {
    const int k = s.dirs.EntryIndex(s.dirs.currentPage, r);
    const EntryLine& line = s.dirs.currentFon->Entry(k);
    const std::string_view prefix = line.View(el::kLen1 + 1, el::kLen1Value);
    const std::uint8_t colour = s.dirs.currentFon->LineColour(k);
    if (s.dirs.columnView == 0) {
      WriteEntryRow(s.ui, prefix, line.View(el::kLen2 + 1, el::kLen2Value), colour, r);
    } else {
      std::string text(kGap);
      text.append(line.View(el::kLen3 + 1, el::kLen3Value));
      WriteEntryRow(s.ui, prefix, text, colour, r);
    }
  }
}

void PreviousPage(EditorContext& s) {
  if (--s.dirs.currentPage < 1) s.dirs.currentPage = s.dirs.pageCount;
  RedrawPage(s);
  PlaceCursor(s.ui);
}

void NextPage(EditorContext& s) {
  if (++s.dirs.currentPage > s.dirs.pageCount) s.dirs.currentPage = 1;
  RedrawPage(s);
  PlaceCursor(s.ui);
}

void FirstPage(EditorContext& s) {
  if (s.dirs.currentPage == 1) {
    Beep(s.ui);
    return;
  }
  s.dirs.currentPage = 1;
  RedrawPage(s);
  PlaceCursor(s.ui);
}

void LastPage(EditorContext& s) {
  if (s.dirs.currentPage == s.dirs.pageCount) {
    Beep(s.ui);
    return;
  }
  s.dirs.currentPage = s.dirs.pageCount;
  RedrawPage(s);
  PlaceCursor(s.ui);
}

void CursorUp(EditorContext& s) {
  if (--s.dirs.cursorRow < 1) {
    // The row is set first because PreviousPage places the cursor, and it wraps from page 1 to the
    // last page.
    s.dirs.cursorRow = s.dirs.entriesPerPage;
    PreviousPage(s);
    return;
  }
  PlaceCursor(s.ui);
}

void CursorDown(EditorContext& s) {
  if (++s.dirs.cursorRow > s.dirs.entriesPerPage) {
    s.dirs.cursorRow = 1;
    NextPage(s);
    return;
  }
  PlaceCursor(s.ui);
}

namespace {

// Takes a movement value: a plain column, or one on the next (forward) or
// previous row when it carries the WrapBit.
void MoveTo(EditorContext& s, int value, bool forward) {
  if (value == 0) {  // not a cursor column: stay put rather than leave the map
    SnapCursorColumn(s);
    PlaceCursor(s.ui);
    return;
  }
  // Set before the row changes, since CursorDown and CursorUp place the cursor. Right from column
  // 72 of the main view gives column 1 on the next row.
  s.dirs.cursorColumn = Target(value);
  if (value > kWrapBit) {
    if (forward)
      CursorDown(s);
    else
      CursorUp(s);
    return;
  }
  PlaceCursor(s.ui);
}

}  // namespace

void CursorRight(EditorContext& s) { MoveTo(s, Col(s, s.dirs.cursorColumn).right, true); }
void CursorLeft(EditorContext& s) { MoveTo(s, Col(s, s.dirs.cursorColumn).left, false); }
void NextField(EditorContext& s) { MoveTo(s, Col(s, s.dirs.cursorColumn).nextField, true); }
void PreviousField(EditorContext& s) { MoveTo(s, Col(s, s.dirs.cursorColumn).prevField, false); }

void CursorHome(EditorContext& s) {
  s.dirs.cursorColumn = 1;
  PlaceCursor(s.ui);
}

void CursorEnd(EditorContext& s) {
  // One column at a time, so the run of adjacent cursor columns decides.
  for (;;) {
    const int right = Col(s, s.dirs.cursorColumn).right;
    // A wrapped value is above kCursorColumns and ends the run at the last column, so End never
    // changes the row.
    if (right < 1 || right > kCursorColumns) break;
    ++s.dirs.cursorColumn;
  }
  // The loop may have stepped into a gap: from 27 in the main view it reaches 28, where right is
  // 0, and goes back to 27.
  if (Col(s, s.dirs.cursorColumn).right == 0) --s.dirs.cursorColumn;
  PlaceCursor(s.ui);
}

void CursorEnter(EditorContext& s) {
  s.dirs.cursorColumn = 1;
  CursorDown(s);
}

void WordRight(EditorContext& s) {
  const CursorSpot start = Spot(s);
  int budget = WordScanLimit(s);
  s.ui.term.screen.cursorShape = CursorShape::Hidden;
  // Taken before the first step. A word that fills its field then ends at the next field's start
  // instead of joining the text there.
  const int stop = Target(Col(s, s.dirs.cursorColumn).nextField);
  std::uint8_t ch = CharUnderCursor(s);
  bool found = true;
  if (IsWordChar(ch)) {
    do {
      CursorRight(s);
      ch = CharUnderCursor(s);
    } while (IsWordChar(ch) && s.dirs.cursorColumn != stop && --budget > 0);
  }
  while (!IsWordChar(ch)) {
    // Both loops draw on the same budget; once it is spent the cursor returns to where it started.
    if (--budget <= 0) {
      found = false;
      break;
    }
    CursorRight(s);
    ch = CharUnderCursor(s);
  }
  if (!found) Restore(s, start);
  SetCursorShape(s.ui, s.screen.insertMode);
}

void WordLeft(EditorContext& s) {
  const CursorSpot start = Spot(s);
  int budget = WordScanLimit(s);
  s.ui.term.screen.cursorShape = CursorShape::Hidden;
  // Stepping first lets a cursor already on the start of a word go on to the word before it.
  CursorLeft(s);
  std::uint8_t ch = CharUnderCursor(s);
  while (!IsWordChar(ch)) {
    if (--budget <= 0) {
      Restore(s, start);
      SetCursorShape(s.ui, s.screen.insertMode);
      return;
    }
    CursorLeft(s);
    ch = CharUnderCursor(s);
  }
  // Goes on only while the left neighbour is adjacent, so the scan stops at a field's first
  // column: 29 has 27 to its left, and 27 + 1 is not 29.
  while (IsWordChar(ch) && Col(s, s.dirs.cursorColumn).left + 1 == s.dirs.cursorColumn) {
    CursorLeft(s);
    ch = CharUnderCursor(s);
  }
  // The loop went one step too far, onto the separator, so the word starts one column to the
  // right.
  if (!IsWordChar(ch)) CursorRight(s);
  SetCursorShape(s.ui, s.screen.insertMode);
}

void SwitchView(EditorContext& s) {
  s.dirs.columnView = 1 - s.dirs.columnView;
  // Must follow the change of view, as a column of one view may be a gap in the other: 29 falls
  // back to 27.
  SnapCursorColumn(s);
  ShowColumnHeader(s.ui, s.dirs.columnView == 1);
  RedrawPage(s);
  PlaceCursor(s.ui);
}

// Clamps the column, then walks left out of a gap; column 55 of the main view ends at 52. The walk
// stops at column 1 at the latest.
void SnapCursorColumn(EditorContext& s) {
  if (s.dirs.cursorColumn > kCursorColumns) s.dirs.cursorColumn = kCursorColumns;
  if (s.dirs.cursorColumn < 1) s.dirs.cursorColumn = 1;
  while (s.dirs.cursorColumn > 1 && Col(s, s.dirs.cursorColumn).left == 0) --s.dirs.cursorColumn;
}

std::uint8_t CharUnderCursor(const EditorContext& s) {
  if (!s.dirs.currentFon) return ' ';
  const int pos = Col(s, s.dirs.cursorColumn).textPos;
  // A gap has no text position and reads as a blank, which the word scans pass over.
  if (pos < 1) return ' ';
  return s.dirs.currentFon->Entry(s.dirs.CursorEntry()).Text(pos);
}

}  // namespace drx
