/*
 * Types keys into the Duplicate command over a loaded twelve-entry directory and compares the
 * outcome byte by byte with a snapshot. The snapshot is taken after the marks and the cursor are
 * set and before the command runs, since the copy changes the lines in place. The expected bytes
 * come from a table tying field bits to byte ranges, so a test states its chosen fields as a mask.
 */
#include "commands/duplicate.h"

#include "commands_rig.h"
#include "directory/day_number.h"
#include "editor/marks.h"

namespace drx::test {
namespace {

struct DuplicateRig : CommandsRig {
  DuplicateRig() {
    std::vector<FonRecord> records;
    const std::int32_t rates[] = {300, 1200, 2400, 9600};
    // Neighbouring entries differ in every setting, so a copy from one entry too far shows: entry
    // 1 gets 1200, 7 bits and E, entry 2 gets 2400, 8 bits and N.
    for (int n = 1; n <= 12; ++n) {
      FonRecord r = Record("NAME " + std::to_string(n), "555-10" + std::to_string(n), rates[n % 4],
                           "S" + std::to_string(n) + ".SCR");
      SetI16(r, rec::kDataBits, n % 2 ? 7 : 8);
      r.bytes[rec::kParity] = n % 2 ? 'E' : 'N';
      SetI16(r, rec::kLastCall, ToDayNumber(n, n, 1990));
      SetString(r, rec::kPassword, "PW" + std::to_string(n));
      SetI32(r, rec::kTotalCalls, n * 3);
      r.bytes[rec::kP] = static_cast<std::uint8_t>('A' + n);
      SetI16(r, rec::kWord102, 1000 + n);
      records.push_back(r);
    }
    Write("KOLTER.FON", FonBytes(records));
    EXPECT_TRUE(Load("KOLTER.FON"));
  }
  // The keys are the command's whole input. One left unread means the command ended sooner than
  // the test planned, which fails it.
  void Duplicate(std::string_view keys) {
    EXPECT_TRUE(Command([this] { DispatchCommand(edit, Command::DuplicateFields, 0); }, keys));
    EXPECT_TRUE(terminal.input.empty()) << "keys left unread";
  }
};

// The bytes each field covers, and the stored date number that goes with
// the Last Call text.
struct Range {
  int bit, first, last;
};
// Both ends are inclusive. Bit 0x100 has three rows, as the date's text and its stored bytes must
// be copied or left together. Bytes in no row keep their own value.
constexpr Range kRanges[] = {
    // clang-format off
    {0x001, 7, 33},   {0x002, 36, 54},   {0x004, 56, 61},   {0x008, 63, 63},
    {0x010, 64, 64},  {0x020, 65, 65},   {0x040, 68, 79},   {0x080, 81, 94},
    {0x100, 97, 106}, {0x100, el::kStoredDay, el::kStoredDay + 1},
    // clang-format on
    {0x100, el::kBlankYear, el::kBlankYear},
    {0x200, 109, 113},
    {0x400, 116, 116},
    {0x800, 118, 118},
};

bool Copied(int mask, int byte) {
  for (const Range& r : kRanges)
    if ((mask & r.bit) && byte >= r.first && byte <= r.last) return true;
  return false;
}

// Every byte of every entry is either the source's (a chosen field inside
// the block) or its own.
void ExpectCopy(DuplicateRig& r, const std::array<EntryLine, kEntries + 2>& before, int source,
                int first, int last, int mask) {
  for (int e = 1; e <= kEntries; ++e)
    for (int k = 0; k < kEntryLineSize; ++k) {
      const bool fromSource = e >= first && e <= last && Copied(mask, k);
      // Element 0 of the snapshot is entry 1, hence the minus one. The source is read from the
      // snapshot too, because it may lie inside the block being overwritten.
      const std::uint8_t want = fromSource ? before[source - 1][k] : before[e - 1][k];
      ASSERT_EQ(r.Entry(e)[k], want) << "entry " << e << " byte " << k;
    }
}

TEST(Duplicate, F10AtOnceCopiesEveryFieldButNotNumbersMarksOrCarriedBytes) {
  DuplicateRig r;
  r.Mark(3, 6);
  r.CursorOn(9);
  const auto before = r.s.dirs.Current().lines;
  r.Duplicate("{F10}");
  ExpectCopy(r, before, 9, 3, 6, 0x0FFF);
  EXPECT_TRUE(r.s.dirs.Current().changed);
  EXPECT_EQ(r.s.dirs.Current().undoCount, 1);
  EXPECT_NE(r.Row(4 + 4).find("NAME 9"), std::string::npos);  // entry 4 redrawn
  EXPECT_FALSE(WindowShown(*r.s.screen.duplicateWindow));
  EXPECT_TRUE(r.messages.empty());
}

TEST(Duplicate, TheChosenFieldsOfTheCursorEntryGoOverTheBlock) {
  // Tab keeps a field and Alt-b omits it, both moving to the next. In the first case two Alt-b
  // drop 0x001 and 0x002, four Tabs keep 0x004 to 0x020, and six Alt-b drop the rest.
  const struct {
    const char* what;
    int first, last, cursor;
    const char* keys;
    int mask;
  } cases[] = {
      // Omit Name and Number, keep the four line settings, omit the rest.
      {"line settings only", 1, 12, 4,
       "{Alt-b}{Alt-b}{Tab}{Tab}{Tab}{Tab}{Alt-b}{Alt-b}{Alt-b}{Alt-b}{Alt-b}{Alt-b}{F10}",
       0x004 | 0x008 | 0x010 | 0x020},
      {"last call left out keeps the stored date", 2, 3, 7,
       "{Tab}{Tab}{Tab}{Tab}{Tab}{Tab}{Tab}{Tab}{Alt-b}{F10}", 0x0FFF & ~0x100},
      {"cursor entry inside the block", 5, 8, 6, "{F10}", 0x0FFF},
      {"one-entry block", 11, 11, 2, "{F10}", 0x0FFF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DuplicateRig r;
    r.Mark(c.first, c.last);
    r.CursorOn(c.cursor);
    const auto before = r.s.dirs.Current().lines;
    r.Duplicate(c.keys);
    ExpectCopy(r, before, c.cursor, c.first, c.last, c.mask);
    EXPECT_EQ(r.Entry(c.cursor).bytes, before[c.cursor - 1].bytes);  // the source stays as it was
  }
}

// With marks off the refusal must come before the form reads a key, so that row types none. Twelve
// Alt-b leave F10 no field to copy, which is reported, while Esc ends without a message.
TEST(Duplicate, RefusalsChangeNothing) {
  struct Row {
    const char* what;
    bool marks;
    const char* keys;
    std::vector<Message> messages;
  } rows[] = {
      {"marks off", false, "", {Message::NoMarks}},
      {"every field omitted",
       true,
       "{Alt-b}{Alt-b}{Alt-b}{Alt-b}{Alt-b}{Alt-b}{Alt-b}{Alt-b}{Alt-b}{Alt-b}{Alt-b}{Alt-b}{F10}",
       {Message::NothingToDo}},
      {"Esc", true, "{Tab}{Alt-b}{Esc}", {}},
  };
  for (const Row& row : rows) {
    DuplicateRig r;
    if (row.marks) r.Mark(1, 5);
    r.CursorOn(8);
    const auto before = r.s.dirs.Current().lines;
    r.Duplicate(row.keys);
    EXPECT_EQ(r.messages, row.messages) << row.what;
    EXPECT_TRUE(SameLines(r.s.dirs.Current().lines, before)) << row.what;
    EXPECT_FALSE(r.s.dirs.Current().changed) << row.what;
    EXPECT_EQ(r.s.dirs.Current().undoCount, 0) << row.what;
    EXPECT_FALSE(WindowShown(*r.s.screen.duplicateWindow)) << row.what;
  }
}

TEST(Duplicate, OneUndoBringsTheBlockBack) {
  DuplicateRig r;
  r.Mark(1, 12);
  r.CursorOn(3);
  const auto before = r.s.dirs.Current().lines;
  r.Duplicate("{F10}");
  FinishCommand(r.s.edit);
  UndoLast(r.s.edit);
  EXPECT_TRUE(SameLines(r.s.dirs.Current().lines, before));
  // The directory was unchanged before the copy, so the undo must take back the flag as well as
  // the lines.
  EXPECT_FALSE(r.s.dirs.Current().changed);
}

TEST(Duplicate, WithoutHeapForTheBackupTheCopyIsStillMade) {
  DuplicateRig r;
  // Pages hold ten entries, so a block of twelve needs a backup of two pages.
  r.Mark(1, 12);
  r.CursorOn(3);
  const auto before = r.s.dirs.Current().lines;
  // Enough for the form's window, not for two pages of backup.
  void* filler = r.s.heap.Allocate(r.s.heap.MaxAvail() - 2500);
  ASSERT_NE(filler, nullptr);
  r.Duplicate("{F10}");
  ExpectCopy(r, before, 3, 1, 12, 0x0FFF);
  // With no backup kept there is no step to undo, though the copy stands.
  EXPECT_EQ(r.s.dirs.Current().undoCount, 0);
  r.s.heap.Release(filler);
}

}  // namespace
}  // namespace drx::test
