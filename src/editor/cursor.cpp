#include "editor/cursor.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <vector>

#include "screen/keys.h"
#include "screen/main_screen.h"

namespace drx {

namespace {

// One field group of a view: consecutive cursor columns that map onto
// consecutive text positions.
struct FieldGroup {
  int firstColumn = 0, lastColumn = 0;
  int firstTextPos = 0;
  std::array<std::uint8_t, kCursorColumns> charSets{};  // per column
  std::array<std::uint8_t, kCursorColumns> kinds{};     // per column
  bool textField = false;
};

FieldGroup Uniform(int firstColumn, int lastColumn, int firstTextPos, std::uint8_t charSet,
                   std::uint8_t kind, bool textField) {
  FieldGroup g;
  g.firstColumn = firstColumn;
  g.lastColumn = lastColumn;
  g.firstTextPos = firstTextPos;
  g.charSets.fill(charSet);
  g.kinds.fill(kind);
  g.textField = textField;
  return g;
}

std::vector<FieldGroup> MainViewGroups() {
  std::vector<FieldGroup> groups;
  groups.push_back(Uniform(1, 27, 1, 1, kKindAsTyped, true));  // Name
  groups.push_back(Uniform(29, 47, 30, 1, kKindUpper, true));  // Number
  FieldGroup baud = Uniform(49, 52, 50, 0, kKindBaud, false);  // first four of six
  baud.charSets = {14, 2, 3, 4};
  groups.push_back(baud);
  FieldGroup line = Uniform(56, 58, 57, 0, kKindAsTyped, false);  // data, parity, stop
  line.charSets = {5, 6, 7};
  line.kinds = {kKindAsTyped, kKindUpper, kKindAsTyped};
  groups.push_back(line);
  groups.push_back(Uniform(61, 72, 62, 8, kKindUpper, true));  // Script
  return groups;
}

// The column of picture position i is 48 + i, its text position 90 + i.
constexpr int kDateColumnBase = 48;
constexpr int kDateTextBase = 90;

std::vector<FieldGroup> OtherViewGroups(const EditorState& s) {
  std::vector<FieldGroup> groups;
  groups.push_back(Uniform(1, 27, 1, 1, kKindAsTyped, true));    // Name
  groups.push_back(Uniform(33, 46, 75, 1, kKindAsTyped, true));  // Password
  for (int i = 0; i < s.datePartCount; ++i) {
    const DatePart& part = s.dateParts[i];
    FieldGroup g = Uniform(kDateColumnBase + part.first, kDateColumnBase + part.last,
                           kDateTextBase + part.first, 10, kKindDate, false);
    if (part.letter == 'm') {
      g.charSets[0] = part.upperFirst ? 14 : 9;
    } else if (part.letter == 'd') {
      g.charSets[0] = part.upperFirst ? 11 : 16;
    } else if (part.last - part.first == 3) {  // a four-letter year
      g.charSets[0] = 17;
      g.charSets[1] = 18;
    }
    groups.push_back(g);
  }
  groups.push_back(Uniform(61, 65, 103, 13, kKindTotal, true));   // Total calls
  groups.push_back(Uniform(68, 68, 110, 1, kKindUpper, false));   // P
  groups.push_back(Uniform(70, 70, 112, 12, kKindUpper, false));  // D
  return groups;
}

std::uint8_t Wrapped(int column) { return static_cast<std::uint8_t>(kWrapBit + column); }

// Derives every value of the map from the groups, listed left to right.
ColumnMap MapFromGroups(const std::vector<FieldGroup>& groups) {
  ColumnMap map{};
  std::vector<int> columns;
  for (const FieldGroup& g : groups)
    for (int c = g.firstColumn; c <= g.lastColumn; ++c) columns.push_back(c);
  if (columns.empty()) return map;
  const int cFirst = columns.front(), cLast = columns.back();
  const int gFirst = groups.back().firstColumn;

  std::size_t index = 0;
  for (std::size_t gi = 0; gi < groups.size(); ++gi) {
    const FieldGroup& g = groups[gi];
    const int fieldEnd = g.firstTextPos + (g.lastColumn - g.firstColumn);
    for (int c = g.firstColumn; c <= g.lastColumn; ++c, ++index) {
      ColumnInfo& info = map[c];
      const int offset = c - g.firstColumn;
      info.right = index + 1 < columns.size() ? static_cast<std::uint8_t>(columns[index + 1])
                                              : Wrapped(cFirst);
      info.left = index > 0 ? static_cast<std::uint8_t>(columns[index - 1]) : Wrapped(cLast);
      info.nextField = gi + 1 < groups.size()
                           ? static_cast<std::uint8_t>(groups[gi + 1].firstColumn)
                           : Wrapped(cFirst);
      if (c != g.firstColumn)
        info.prevField = static_cast<std::uint8_t>(g.firstColumn);
      else if (gi > 0)
        info.prevField = static_cast<std::uint8_t>(groups[gi - 1].firstColumn);
      else
        info.prevField = Wrapped(gFirst);
      info.textPos = static_cast<std::uint8_t>(g.firstTextPos + offset);
      info.fieldEnd = static_cast<std::uint8_t>(fieldEnd);
      if (g.textField) {
        const bool first = c == g.firstColumn, last = c == g.lastColumn;
        info.flags = kFlagDelete;
        if (!last) info.flags |= kFlagShift;
        if (!first) info.flags |= kFlagBackspace;
      }
      info.charSet = g.charSets[offset];
      info.kind = g.kinds[offset];
    }
  }
  return map;
}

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
  const bool pageChanged = s.dirs.currentPage != spot.page;
  s.dirs.currentPage = spot.page;
  s.dirs.cursorRow = spot.row;
  s.dirs.cursorColumn = spot.column;
  if (pageChanged) RedrawPage(s);
  PlaceCursor(s.ui);
}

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
  const int oldPage = page, oldRow = row;
  if (oldPage < 1 || oldRow < 1 || oldRow > oldPerPage) return;
  const int entry = oldRow + oldPerPage * (oldPage - 1);
  if (entry > kEntries) return;
  page = static_cast<T>((entry - 1) / perPage + 1);
  row = static_cast<T>((entry - 1) % perPage + 1);
}

}  // namespace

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

void LayoutDateColumns(EditorState& s, const ConfigSettings& config) {
  const std::string_view picture = config.dateFormat.View();
  s.datePartCount = 0;
  s.dateParts = {};
  s.blankDateText.fill(' ');
  const int length = static_cast<int>(picture.size());
  int i = 0;  // 0-based index into the picture
  bool firstPart = true;
  while (i < length && s.datePartCount < static_cast<int>(s.dateParts.size())) {
    if (!firstPart) {
      s.blankDateText[i] = config.dateSeparator;
      if (++i >= length) break;
    }
    firstPart = false;
    const char c = picture[i];
    const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    int width = 2;
    if (letter == 'y' && i + 4 <= length) {
      bool four = true;
      for (int k = 0; k < 4; ++k)
        if (std::tolower(static_cast<unsigned char>(picture[i + k])) != 'y') four = false;
      if (four) width = 4;
    }
    width = std::min(width, length - i);
    const bool upperFirst = std::isupper(static_cast<unsigned char>(c)) != 0;
    if (letter == 'm' || letter == 'd' || letter == 'y') {
      DatePart& part = s.dateParts[s.datePartCount++];
      part.letter = letter;
      part.first = i + 1;
      part.last = i + width;
      part.upperFirst = upperFirst;
      const char digit = (letter == 'y' || !upperFirst) ? '0' : ' ';
      for (int k = 0; k < width; ++k) s.blankDateText[i + k] = static_cast<std::uint8_t>(digit);
    }
    i += width;
  }
  BuildColumnMaps(s);
}

void BuildColumnMaps(EditorState& s) {
  s.columnMap[0] = MapFromGroups(MainViewGroups());
  s.columnMap[1] = MapFromGroups(OtherViewGroups(s));
}

const ColumnInfo& Col(const EditorContext& s, int column) {
  static const ColumnInfo kNone{};
  if (column < 1 || column > kCursorColumns) return kNone;
  return s.editor.columnMap[s.dirs.columnView][column];
}

void RedrawPage(EditorContext& s) {
  ShowPageNumber(s.ui, s.dirs.currentPage);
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
    if (right < 1 || right > kCursorColumns) break;
    ++s.dirs.cursorColumn;
  }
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
  s.term.screen.cursorShape = CursorShape::Hidden;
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
  s.term.screen.cursorShape = CursorShape::Hidden;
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
  while (IsWordChar(ch) && Col(s, s.dirs.cursorColumn).left + 1 == s.dirs.cursorColumn) {
    CursorLeft(s);
    ch = CharUnderCursor(s);
  }
  if (!IsWordChar(ch)) CursorRight(s);
  SetCursorShape(s.ui, s.screen.insertMode);
}

void SwitchView(EditorContext& s) {
  s.dirs.columnView = 1 - s.dirs.columnView;
  SnapCursorColumn(s);
  ShowColumnHeader(s.ui, s.dirs.columnView == 1);
  RedrawPage(s);
  PlaceCursor(s.ui);
}

void SnapCursorColumn(EditorContext& s) {
  if (s.dirs.cursorColumn > kCursorColumns) s.dirs.cursorColumn = kCursorColumns;
  if (s.dirs.cursorColumn < 1) s.dirs.cursorColumn = 1;
  while (s.dirs.cursorColumn > 1 && Col(s, s.dirs.cursorColumn).left == 0) --s.dirs.cursorColumn;
}

std::uint8_t CharUnderCursor(const EditorContext& s) {
  if (!s.dirs.currentFon) return ' ';
  const int pos = Col(s, s.dirs.cursorColumn).textPos;
  if (pos < 1) return ' ';
  return s.dirs.currentFon->Entry(s.dirs.CursorEntry()).Text(pos);
}

}  // namespace drx
