/*
 * Drives the mark commands through the dispatcher and calls the range helpers directly, then
 * compares the entry lines, the screen and the directory's fields with what should result. Each
 * test starts with an EditorRig of its own, but within a test the commands build on one another,
 * so the marks left by one step are the input of the next. The last test checks ReorderEntries
 * against a plain copy of the directory taken before the call.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "editor/main_loop.h"
#include "editor/marks.h"
#include "editor_rig.h"

namespace drx::test {
namespace {

constexpr Command kStartMark = Command::StartMark, kEndMark = Command::EndMark,
                  kClearMarks = Command::ClearMarks, kMarkAll = Command::MarkAll;

// Colour and mark column of every entry agree with the block first..last
// (none when first is 0).
void ExpectBlock(EditorRig& rig, int first, int last) {
  // Goes through the whole directory, so a mark left behind outside the block fails as surely as
  // one missing inside it.
  for (int k = 1; k <= kEntries; ++k) {
    const bool in = first != 0 && k >= first && k <= last;
    EXPECT_EQ(rig.fon().LineColour(k), in ? kBar : kNormal) << k;
    EXPECT_EQ(rig.fon().Entry(k)[el::kMark], in ? 0xFB : ' ') << k;
  }
}

TEST(Marks, StartAndEndMarks) {
  EditorRig rig;
  rig.PutCursorOn(40);
  DispatchCommand(rig.s, kStartMark, 0);
  EXPECT_EQ(rig.ScreenText(3, 13, 12), "ON (40:40)  ");
  ExpectBlock(rig, 40, 40);
  rig.PutCursorOn(45);
  DispatchCommand(rig.s, kEndMark, 0);
  ExpectBlock(rig, 40, 45);
  // The page shows the block in the bar colour with the mark character.
  EXPECT_EQ(rig.s.ui.term.screen.At(2, 5).attr, kBar);
  // ScreenText takes row, column and length, while At takes column and row. With the cursor on 45
  // the page holds 41 to 50, so entry 41 is on row 5. The space after \xFB also ends the hex
  // escape, which would otherwise take in the E.
  EXPECT_EQ(rig.ScreenText(5, 2, 7), "41  \xFB E");
  // The block is 40..45 here, and an end at 30 would lie before its start, so both ends become 30.
  // The start mark on 35 then passes that end and moves both to 35.
  rig.PutCursorOn(30);
  DispatchCommand(rig.s, kEndMark, 0);  // above the start: one entry
  EXPECT_EQ(rig.ScreenText(3, 13, 12), "ON (30:30)  ");
  ExpectBlock(rig, 30, 30);
  rig.PutCursorOn(35);
  DispatchCommand(rig.s, kStartMark, 0);  // below the end: one entry
  ExpectBlock(rig, 35, 35);
  EXPECT_EQ(rig.host.terminal.bells, 0);
  // Marking rewrites mark bytes in the entries but does not count as a change to the directory.
  EXPECT_FALSE(rig.fon().changed);
}

TEST(Marks, MarkAllAndClear) {
  EditorRig rig;
  DispatchCommand(rig.s, kMarkAll, 0);
  EXPECT_EQ(rig.ScreenText(3, 13, 12), "ON (1:200)  ");
  ExpectBlock(rig, 1, 200);
  EXPECT_EQ(rig.s.ui.term.screen.At(79, 14).attr, kBar);
  DispatchCommand(rig.s, kClearMarks, 0);
  EXPECT_EQ(rig.ScreenText(3, 13, 12), "OFF         ");
  ExpectBlock(rig, 0, 0);
  EXPECT_EQ(rig.s.ui.term.screen.At(79, 14).attr, kNormal);
  EXPECT_EQ(rig.fon().markStart, 0);
  EXPECT_EQ(rig.fon().markEnd, 0);
  EXPECT_FALSE(rig.fon().marksOn);
  // Again, without marks: nothing, and no beep.
  rig.s.ui.term.screen.WriteText(13, 3, "unchanged", 0x07);
  // The planted text would be overwritten by OFF if the command redrew the mark status.
  DispatchCommand(rig.s, kClearMarks, 0);
  EXPECT_EQ(rig.ScreenText(3, 13, 9), "unchanged");
  EXPECT_EQ(rig.host.terminal.bells, 0);
  // After F2, F3 marks a single entry.
  rig.PutCursorOn(40);
  DispatchCommand(rig.s, kStartMark, 0);
  ExpectBlock(rig, 40, 40);
}

TEST(Ranges, Overlap) {
  struct Case {
    int a, b, c, d;
    bool overlap;
  };
  // Ends are inclusive, so 1..10 and 11..20 do not meet, and they may come in either order: 20..11
  // contains 15. In the last case 250..240 meets 200..201 only once ends above 200 count as 200.
  const Case cases[] = {
      {10, 5, 5, 5, true},    {1, 10, 11, 20, false},     {195, 250, 200, 200, true},
      {11, 20, 1, 10, false}, {20, 11, 15, 15, true},     {1, 200, 100, 100, true},
      {5, 5, 6, 6, false},    {250, 240, 200, 201, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RangesOverlap(c.a, c.b, c.c, c.d), c.overlap)
        << c.a << ".." << c.b << " and " << c.c << ".." << c.d;
}

TEST(Ranges, EmptyEntries) {
  EditorRig rig;
  EXPECT_FALSE(IsEmptyEntry(rig.s, rig.fon().Entry(1)));
  EXPECT_TRUE(IsEmptyEntry(rig.s, rig.s.dirs.blankLine));
  EntryLine line = rig.s.dirs.blankLine;
  line.Text(75) = 'X';  // a Password alone does not make an entry
  EXPECT_TRUE(IsEmptyEntry(rig.s, line));
  for (int p : {27, 48, 73}) {  // the last character of Name, Number, Script
    // Starting from the blank line again leaves one X to decide each case; an X from the pass
    // before would hide a position that is not looked at.
    line = rig.s.dirs.blankLine;
    line.Text(p) = 'X';
    EXPECT_FALSE(IsEmptyEntry(rig.s, line)) << p;
  }
}

struct GatherCase {
  const char* what;
  std::vector<int> empties;  // within 3..9
  std::vector<std::string> after;
  // The last filled entry of the range: 9 - 2 = 7 with two empties, and 9 - 7 = 2, just before the
  // range, when all are empty.
  int result;
  bool changed;
};

TEST(Ranges, GatherEmpties) {
  const GatherCase cases[] = {
      {"4 and 7 empty", {4, 7}, {"E3", "E5", "E6", "E8", "E9", "-", "-"}, 7, true},
      {"none empty", {}, {"E3", "E4", "E5", "E6", "E7", "E8", "E9"}, 9, false},
      {"all empty", {3, 4, 5, 6, 7, 8, 9}, {"-", "-", "-", "-", "-", "-", "-"}, 2, true},
  };
  for (const GatherCase& c : cases) {
    SCOPED_TRACE(c.what);
    EditorRig rig;
    for (int k : c.empties) rig.MakeEmpty(k);
    // Tell the empty entries apart by their Password.
    for (int k : c.empties) rig.fon().Entry(k).Text(75) = static_cast<std::uint8_t>('0' + k);
    // With 4 and 7 empty, entry 9 ends up with the Password '4' and entry 8 with '7'.
    EXPECT_EQ(GatherEmpties(rig.s, 3, 9), c.result);
    EXPECT_EQ(rig.Names(3, 9), c.after);
    EXPECT_EQ(rig.fon().changed, c.changed);
    // The empty entries are reversed at the end of the range.
    for (std::size_t i = 0; i < c.empties.size(); ++i)
      EXPECT_EQ(rig.fon().Entry(9 - static_cast<int>(i)).Text(75), '0' + c.empties[i]);
    // The neighbours on both sides of 3..9 must stay where they were.
    EXPECT_EQ(rig.Names(1, 2), (std::vector<std::string>{"E1", "E2"}));
    EXPECT_EQ(rig.Name(10), "E10");
  }
}

TEST(Ranges, ReorderEntriesMatchesAReference) {
  std::mt19937 random(20240607);
  EditorRig rig;
  // Marks on some entries only make a mark that wrongly travels with its text show up. They are
  // set once, so they must last through all the rounds.
  rig.Mark(50, 60);
  RebuildMarks(rig.s);
  for (int round = 0; round < 30; ++round) {
    int first = std::uniform_int_distribution<int>(1, 200)(random);
    int last = std::uniform_int_distribution<int>(1, 200)(random);
    if (round == 0) first = 1, last = 200;
    if (first > last) std::swap(first, last);
    // Carried bytes differ per entry, so a lost or doubled text shows.
    for (int k = 1; k <= kEntries; ++k) {
      rig.fon().Entry(k).Text(130) = static_cast<std::uint8_t>(k);
      rig.fon().Entry(k).Text(139) = static_cast<std::uint8_t>(round);
    }
    // Taken after the bytes are stamped and before the reordering, which works in place. Entry k
    // is at index k - 1.
    std::vector<EntryLine> before(rig.fon().lines.begin(), rig.fon().lines.begin() + kEntries);
    std::vector<int> perm(last - first + 1);
    std::iota(perm.begin(), perm.end(), first);
    std::shuffle(perm.begin(), perm.end(), random);
    std::array<std::uint8_t, kEntries + 1> order{};
    // order[k] names the entry whose text goes to k: with first 3 and perm 5, 3, 4, entry 3
    // receives the text of 5. Slots outside the range stay 0, so the lookup below must use k
    // itself there.
    for (int k = first; k <= last; ++k) order[k] = static_cast<std::uint8_t>(perm[k - first]);

    ReorderEntries(rig.s, first, last, order);

    for (int k = 1; k <= kEntries; ++k) {
      const EntryLine& now = rig.fon().Entry(k);
      const EntryLine& source = before[(k >= first && k <= last ? order[k] : k) - 1];
      const EntryLine& here = before[k - 1];
      // Bytes 0-6 (number and mark) and 146-147 stay; 7-145 come from the source.
      for (int b = 0; b < kEntryLineSize; ++b) {
        const bool moves = b >= 7 && b <= 145;
        // ASSERT ends the test at the first wrong byte, instead of reporting thousands that follow
        // from one misplaced entry.
        ASSERT_EQ(now[b], moves ? source[b] : here[b])
            << "round " << round << " entry " << k << " byte " << b;
      }
    }
  }
}

}  // namespace
}  // namespace drx::test
