/*
 * Turns the field layout of the two views into per-column tables, so that moving and typing become
 * plain lookups. A view starts as a list of groups, each a run of columns tied to a run of text
 * positions, and MapFromGroups derives neighbours, field ends and flags from that list. The main
 * view's groups are constants, while the other view's depend on the date parts that
 * LayoutDateColumns cuts out of the picture and leaves in EditorState. Those parts must therefore
 * be stored before BuildColumnMaps runs. Col reads the table of the view now shown.
 */
#include "editor/column_maps.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <vector>

namespace drx {

namespace {

// One field group of a view: consecutive cursor columns that map onto
// consecutive text positions.
struct FieldGroup {
  int firstColumn = 0, lastColumn = 0;
  int firstTextPos = 0;
  // Both arrays are indexed by the offset from firstColumn, not by the screen column.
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
  // The four columns take a set each, so the filled set 0 is replaced; array places past the
  // fourth become 0 and lie outside the group.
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
// With the picture mm/dd/yy the day has first = 4, so it starts at column 52 and text position 94.
constexpr int kDateTextBase = 90;

std::vector<FieldGroup> OtherViewGroups(const EditorState& s) {
  std::vector<FieldGroup> groups;
  groups.push_back(Uniform(1, 27, 1, 1, kKindAsTyped, true));    // Name
  groups.push_back(Uniform(33, 46, 75, 1, kKindAsTyped, true));  // Password
  for (int i = 0; i < s.datePartCount; ++i) {
    const DatePart& part = s.dateParts[i];
    FieldGroup g = Uniform(kDateColumnBase + part.first, kDateColumnBase + part.last,
                           kDateTextBase + part.first, 10, kKindDate, false);
    // The branches replace the set of a part's leading characters; the others keep set 10, as a
    // two-letter year does throughout.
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
  // Columns in no group stay empty, and the cursor code takes a right or left of 0 to mean no
  // cursor column.
  ColumnMap map{};
  std::vector<int> columns;
  for (const FieldGroup& g : groups)
    for (int c = g.firstColumn; c <= g.lastColumn; ++c) columns.push_back(c);
  if (columns.empty()) return map;
  const int cFirst = columns.front(), cLast = columns.back();
  const int gFirst = groups.back().firstColumn;

  // Runs on across the groups, so a group's last column leads to the next group's first: in the
  // main view 27 leads to 29, and 72 wraps to 1.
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
      // Inside a field the way back is to its own first column, from there to the previous group,
      // and from the view's first column to the last group, 61 in the main view.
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

}  // namespace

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
      // The configured separator goes here whatever character the picture has in this place.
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
    // A picture ending in a single letter gives a part one column wide instead of running past its
    // end.
    width = std::min(width, length - i);
    const bool upperFirst = std::isupper(static_cast<unsigned char>(c)) != 0;
    if (letter == 'm' || letter == 'd' || letter == 'y') {
      DatePart& part = s.dateParts[s.datePartCount++];
      part.letter = letter;
      part.first = i + 1;
      part.last = i + width;
      part.upperFirst = upperFirst;
      // A capital M or D starts out blank, while small letters and years in either case start out
      // as zeros.
      const char digit = (letter == 'y' || !upperFirst) ? '0' : ' ';
      for (int k = 0; k < width; ++k) s.blankDateText[i + k] = static_cast<std::uint8_t>(digit);
    }
    i += width;
  }
  // Comes last, because the other view's groups are read from the parts just stored.
  BuildColumnMaps(s);
}

void BuildColumnMaps(EditorState& s) {
  s.columnMap[0] = MapFromGroups(MainViewGroups());
  s.columnMap[1] = MapFromGroups(OtherViewGroups(s));
}

const ColumnInfo& Col(const EditorContext& s, int column) {
  static const ColumnInfo kNone{};
  // An empty entry stands in for a column off the map, so callers can test its fields without a
  // range check of their own.
  if (column < 1 || column > kCursorColumns) return kNone;
  return s.editor.columnMap[s.dirs.columnView][column];
}

}  // namespace drx
