/*
 * Checks the column maps that steer the editor's cursor: for each column of the two views, where
 * the cursor goes next and which text position the column stands for. Two tests compare chosen
 * columns with values worked out by hand, passed one by one to ExpectColumn, and a third follows
 * the right and left links through a whole map. The date test changes the configuration and lays
 * the date columns out again, and the last test checks how a page's size goes with the number of
 * pages. Each rig is built afresh, so no layout carries over from one case to the next.
 */
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "editor/column_maps.h"
#include "editor/cursor.h"
#include "editor_rig.h"

namespace drx::test {
namespace {

// One expected map entry. A target of 128 or more is a column with the wrap bit added: 189 is
// column 61 and 200 is column 72, both reached by crossing into a neighbouring row. All zeros
// after the column means the cursor never stops there.
struct ColumnCase {
  int view, column;
  int right, left, nextField, prevField, textPos, fieldEnd, flags, charSet, kind;
};

void ExpectColumn(const EditorState& s, const ColumnCase& c) {
  const ColumnInfo& i = s.columnMap[c.view][c.column];
  // Every case fails on the same lines below, so the trace is what tells which view and column was
  // wrong.
  SCOPED_TRACE("view " + std::to_string(c.view) + " column " + std::to_string(c.column));
  EXPECT_EQ(i.right, c.right);
  EXPECT_EQ(i.left, c.left);
  EXPECT_EQ(i.nextField, c.nextField);
  EXPECT_EQ(i.prevField, c.prevField);
  EXPECT_EQ(i.textPos, c.textPos);
  EXPECT_EQ(i.fieldEnd, c.fieldEnd);
  EXPECT_EQ(i.flags, c.flags);
  EXPECT_EQ(i.charSet, c.charSet);
  EXPECT_EQ(i.kind, c.kind);
}

TEST(ColumnMap, MainViewWorkedValues) {
  EditorRig rig;
  // Within a text field flags runs 3 in the first column, 7 inside and 6 in the last, as in
  // columns 1, 2 and 27. From inside a field prevField is the field's own first column, and only
  // from that first column does it lead to the field before: column 30 gives 29, column 29 gives
  // 1.
  const ColumnCase cases[] = {
      // view col right left next prev pos end flags set kind
      {0, 1, 2, 200, 29, 189, 1, 27, 3, 1, 0},  // Name: wraps to the Script of the row above
      {0, 2, 3, 1, 29, 1, 2, 27, 7, 1, 0},
      {0, 27, 29, 26, 29, 1, 27, 27, 6, 1, 0},
      {0, 29, 30, 27, 49, 1, 30, 48, 3, 1, 1},  // Number
      {0, 30, 31, 29, 49, 29, 31, 48, 7, 1, 1},
      {0, 47, 49, 46, 49, 29, 48, 48, 6, 1, 1},
      {0, 49, 50, 47, 56, 29, 50, 53, 0, 14, 2},  // baud, first four columns
      {0, 50, 51, 49, 56, 49, 51, 53, 0, 2, 2},
      {0, 51, 52, 50, 56, 49, 52, 53, 0, 3, 2},
      {0, 52, 56, 51, 56, 49, 53, 53, 0, 4, 2},
      {0, 56, 57, 52, 61, 49, 57, 59, 0, 5, 0},  // data bits, parity, stop bits
      {0, 57, 58, 56, 61, 56, 58, 59, 0, 6, 1},
      {0, 58, 61, 57, 61, 56, 59, 59, 0, 7, 0},
      {0, 61, 62, 58, 129, 56, 62, 73, 3, 8, 1},  // Script
      {0, 66, 67, 65, 129, 61, 67, 73, 7, 8, 1},
      {0, 72, 129, 71, 129, 61, 73, 73, 6, 8, 1},
      {0, 28, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // not cursor columns
      {0, 48, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {0, 53, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {0, 55, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {0, 59, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {0, 60, 0, 0, 0, 0, 0, 0, 0, 0, 0},
  };
  for (const ColumnCase& c : cases) ExpectColumn(rig.s.editor, c);
}

TEST(ColumnMap, OtherViewWorkedValuesWithDefaultDates) {
  EditorRig rig;  // "mm-dd-yy"
  // Past the name, textPos here is the column plus 42, so column 33 stands for position 75 and
  // column 70 for 112.
  const ColumnCase cases[] = {
      {1, 1, 2, 198, 33, 198, 1, 27, 3, 1, 0},
      {1, 27, 33, 26, 33, 1, 27, 27, 6, 1, 0},
      {1, 33, 34, 27, 49, 1, 75, 88, 3, 1, 0},  // Password
      {1, 40, 41, 39, 49, 33, 82, 88, 7, 1, 0},
      {1, 46, 49, 45, 49, 33, 88, 88, 6, 1, 0},
      {1, 49, 50, 46, 52, 33, 91, 92, 0, 9, 4},  // month
      {1, 50, 52, 49, 52, 49, 92, 92, 0, 10, 4},
      {1, 52, 53, 50, 55, 49, 94, 95, 0, 16, 4},  // day
      {1, 53, 55, 52, 55, 52, 95, 95, 0, 10, 4},
      {1, 55, 56, 53, 61, 52, 97, 98, 0, 10, 4},  // year
      {1, 56, 61, 55, 61, 55, 98, 98, 0, 10, 4},
      {1, 61, 62, 56, 68, 55, 103, 107, 3, 13, 3},  // Total calls
      {1, 63, 64, 62, 68, 61, 105, 107, 7, 13, 3},
      {1, 65, 68, 64, 68, 61, 107, 107, 6, 13, 3},
      {1, 68, 70, 65, 70, 61, 110, 110, 0, 1, 1},     // P
      {1, 70, 129, 68, 129, 68, 112, 112, 0, 12, 1},  // D
      {1, 30, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {1, 51, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {1, 54, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {1, 57, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {1, 58, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {1, 69, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {1, 72, 0, 0, 0, 0, 0, 0, 0, 0, 0},
  };
  for (const ColumnCase& c : cases) ExpectColumn(rig.s.editor, c);
}

// Walking Right from column 1 visits every cursor column once, in order,
// and comes back to column 1 with the WrapBit; Left walks the same columns
// backwards.
TEST(ColumnMap, RightAndLeftWalkTheSameColumns) {
  EditorRig rig;
  for (int view = 0; view < 2; ++view) {
    const ColumnMap& map = rig.s.editor.columnMap[view];
    // The walk stops at the first link that carries the wrap bit, so it relies on the last column
    // having one.
    std::vector<int> forward{1};
    while (map[forward.back()].right < kWrapBit) forward.push_back(map[forward.back()].right);
    EXPECT_EQ(map[forward.back()].right, kWrapBit + 1);
    // Collected by index, not by following links, so the comparison finds both a cursor column the
    // walk skips and a link that goes out of order.
    std::vector<int> cursorColumns;
    for (int c = 1; c <= kCursorColumns; ++c)
      if (map[c].right != 0) cursorColumns.push_back(c);
    EXPECT_EQ(forward, cursorColumns) << "view " << view;
    // Starts at the second column because the left link of column 1 wraps to the row above and has
    // no predecessor in the list.
    for (std::size_t i = 1; i < forward.size(); ++i)
      EXPECT_EQ(map[forward[i]].left, forward[i - 1]);
  }
}

// A date picture and the layout it must give. Picture position 1 falls on column 49, so position 4
// is column 52.
struct DateCase {
  const char* picture;
  char separator;
  std::vector<std::pair<int, int>> groups;  // first and last column of each date part
  std::vector<int> charSets;                // of columns 49..58, 0 where none
  const char* blank;
  std::vector<std::tuple<char, int, int>> parts;  // letter, picture positions
};

TEST(ColumnMap, DateLayouts) {
  const DateCase cases[] = {
      {"mm-dd-yy",
       '-',
       {{49, 50}, {52, 53}, {55, 56}},
       {9, 10, 0, 16, 10, 0, 10, 10, 0, 0},
       "00-00-00  ",
       {{'m', 1, 2}, {'d', 4, 5}, {'y', 7, 8}}},
      {"MM/DD/YYYY",
       '/',
       {{49, 50}, {52, 53}, {55, 58}},
       {14, 10, 0, 11, 10, 0, 17, 18, 10, 10},
       "  /  /0000",
       {{'m', 1, 2}, {'d', 4, 5}, {'y', 7, 10}}},
      {"yyyy.mm.dd",
       '.',
       {{49, 52}, {54, 55}, {57, 58}},
       {17, 18, 10, 10, 0, 9, 10, 0, 16, 10},
       "0000.00.00",
       {{'y', 1, 4}, {'m', 6, 7}, {'d', 9, 10}}},
  };
  for (const DateCase& c : cases) {
    SCOPED_TRACE(c.picture);
    EditorRig rig;
    rig.s.ui.config.dateFormat.Assign(c.picture);
    // The separator is a setting of its own beside the picture, and both must be in place before
    // the layout is made.
    rig.s.ui.config.dateSeparator = static_cast<std::uint8_t>(c.separator);
    LayoutDateColumns(rig.s.editor, rig.s.ui.config);  // as start-up does after the configuration
    const ColumnMap& map = rig.s.editor.columnMap[1];
    for (int col = 49; col <= 58; ++col) {
      EXPECT_EQ(map[col].charSet, c.charSets[col - 49]) << "column " << col;
      if (map[col].charSet != 0) {
        EXPECT_EQ(map[col].textPos, col + 42);
        EXPECT_EQ(map[col].kind, kKindDate);
      } else {
        // The rig starts with the default layout, so a column that was a digit there must be
        // cleared when it becomes a separator: 53 is a day column in mm-dd-yy but a separator in
        // yyyy.mm.dd.
        EXPECT_EQ(map[col].right, 0) << "column " << col;
      }
    }
    // Each part is a group: Tab goes from part to part, then to Total calls.
    for (std::size_t g = 0; g < c.groups.size(); ++g) {
      const auto [first, last] = c.groups[g];
      // The last part has no following group, so Tab leaves the date for column 61.
      const int next = g + 1 < c.groups.size() ? c.groups[g + 1].first : 61;
      for (int col = first; col <= last; ++col) {
        EXPECT_EQ(map[col].nextField, next) << "column " << col;
        EXPECT_EQ(map[col].fieldEnd, last + 42) << "column " << col;
      }
    }
    // The link between the date and Total calls must hold from both sides, and its date end moves
    // with the picture: column 56 for a two-digit year at the end, 58 for the ten-character
    // pictures.
    EXPECT_EQ(map[c.groups.back().second].right, 61);
    EXPECT_EQ(map[61].left, c.groups.back().second);
    // Always ten characters, so the eight of mm-dd-yy are followed by two blanks. In these cases
    // capital MM and DD start out blank while YYYY still gives zeros.
    EXPECT_EQ(std::string(rig.s.editor.blankDateText.begin(), rig.s.editor.blankDateText.end()),
              c.blank);
    // Stops the test on a wrong count, since the loop below reads three parts.
    ASSERT_EQ(rig.s.editor.datePartCount, 3);
    // Letters come out in lower case even for MM/DD/YYYY, and positions count from 1 in picture
    // order.
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(rig.s.editor.dateParts[i].letter, std::get<0>(c.parts[i]));
      EXPECT_EQ(rig.s.editor.dateParts[i].first, std::get<1>(c.parts[i]));
      EXPECT_EQ(rig.s.editor.dateParts[i].last, std::get<2>(c.parts[i]));
    }
  }
}

TEST(PageGeometry, EntriesPerPageFollowTheScreen) {
  // Both screens must cover the same 200 entries: 10 a page makes 20 pages, 20 a page makes 10.
  EditorRig small(25), tall(50);
  EXPECT_EQ(small.s.dirs.entriesPerPage, 10);
  EXPECT_EQ(small.s.dirs.pageCount, 20);
  EXPECT_EQ(tall.s.dirs.entriesPerPage, 20);
  EXPECT_EQ(tall.s.dirs.pageCount, 10);
}

}  // namespace
}  // namespace drx::test
