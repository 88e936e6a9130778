/*
 * Runs the editor's block commands through DispatchCommand on a rig whose entries are named E1 to
 * E200, then looks at names, marks, messages and the undo state. Move, Exchange, Insert and Clear
 * share the table runner RunCases; Pack has its own table because it may ask a question, and Kopy
 * needs a second directory. The later tests look at what the names do not show: the hidden bytes
 * of a line, the stored date and the behaviour when memory is short. The marks and the cursor must
 * be set before the command is dispatched, since they choose the entries it works on.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "editor/block_commands.h"
#include "editor/main_loop.h"
#include "editor/marks.h"
#include "editor_rig.h"

namespace drx::test {
namespace {

constexpr Command kClear = Command::ClearEntries, kExchange = Command::ExchangeBlock,
                  kInsert = Command::InsertLines, kMove = Command::MoveBlock,
                  kPack = Command::PackBlock, kKopy = Command::KopyOtherBlock;

using Names = std::vector<std::string>;

// One row of the tables below, filled by position, so a new member belongs at the end with a
// default or the rows shift. An empty entry appears in names as "-".
struct BlockCase {
  const char* what;
  Command command;
  int markStart, markEnd;  // 0: marks off
  int cursor;
  std::function<void(EditorRig&)> setup;
  int first;  // expected names from this entry on
  Names names;
  int marksAfterStart, marksAfterEnd;             // 0: marks off
  std::optional<Message> message = std::nullopt;  // none: the command is carried out
  Topic helpTopic = Topic::MainScreen;            // set by a refused command
};

// Builds a new rig for each row, so no row sees the marks, messages or undo count of another. The
// ASSERT in the last loop leaves this function when it fails, and the rows after it are then not
// run.
void RunCases(const std::vector<BlockCase>& cases) {
  for (const BlockCase& c : cases) {
    SCOPED_TRACE(c.what);
    EditorRig rig;
    if (c.markStart != 0) {
      rig.Mark(c.markStart, c.markEnd);
      // A refused command must leave all bytes alone, yet the sign 0xFB is expected on the first
      // marked entry afterwards, so the marks have to be drawn before the copy is taken.
      RebuildMarks(rig.s);
    }
    rig.PutCursorOn(c.cursor);
    if (c.setup) c.setup(rig);
    // A copy by value, taken after setup so that entries emptied there count as the starting
    // state. Entry k is at index k - 1.
    const std::vector<EntryLine> before(rig.fon().lines.begin(), rig.fon().lines.end());
    DispatchCommand(rig.s, c.command, 0);
    // The length of names sets the range compared: ten names from entry 1 cover entries 1 to 10.
    EXPECT_EQ(rig.Names(c.first, c.first + static_cast<int>(c.names.size()) - 1), c.names);
    if (c.message) {
      EXPECT_EQ(rig.messages, std::vector<Message>{*c.message});
      EXPECT_EQ(rig.s.screen.helpTopic, c.helpTopic);
      EXPECT_FALSE(rig.fon().changed);
      EXPECT_FALSE(rig.fon().undoAvailable);
      EXPECT_TRUE(
          std::equal(before.begin(), before.end(), rig.fon().lines.begin(),
                     [](const EntryLine& a, const EntryLine& b) { return a.bytes == b.bytes; }));
    } else {
      EXPECT_TRUE(rig.messages.empty());
      EXPECT_TRUE(rig.fon().changed);
      // One command takes one backup, however many entries it moves.
      EXPECT_EQ(rig.fon().undoCount, 1);
    }
    EXPECT_EQ(rig.fon().marksOn, c.marksAfterStart != 0);
    if (c.marksAfterStart != 0) {
      EXPECT_EQ(rig.fon().markStart, c.marksAfterStart);
      EXPECT_EQ(rig.fon().markEnd, c.marksAfterEnd);
      // The sign is checked at the first marked entry and the colour at the last, so both ends of
      // the block are covered.
      EXPECT_EQ(rig.fon().Entry(c.marksAfterStart)[el::kMark], 0xFB);
      EXPECT_EQ(rig.fon().LineColour(c.marksAfterEnd), kBar);
    }
    // Whatever moved, the numbers at the left stay in order.
    for (int k = 1; k <= kEntries; ++k)
      ASSERT_EQ(rig.fon().Entry(k).View(1, 3), before[k - 1].View(1, 3));
  }
}

// Both ends are included; a first greater than last gives an empty list.
Names Range(int first, int last) {
  Names n;
  for (int k = first; k <= last; ++k) n.push_back("E" + std::to_string(k));
  return n;
}
Names Cat(std::initializer_list<Names> parts) {
  Names all;
  for (const Names& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// The block ends up starting at the cursor's entry, and the entries between close the gap: with 2
// to 3 moved to 6, E4 to E7 go up by two. Ten entries from 195 would reach 204 and are refused.
// Entry 200 is the exception: five entries do not fit from there either, but they go to the end,
// 196 to 200.
TEST(BlockCommands, Move) {
  RunCases({
      // clang-format off
      {"down", kMove, 2, 3, 6, {}, 1, Names{"E1", "E4", "E5", "E6", "E7", "E2", "E3", "E8", "E9", "E10"},
       6, 7},
      {"up", kMove, 6, 7, 2, {}, 1, Names{"E1", "E6", "E7", "E2", "E3", "E4", "E5", "E8", "E9", "E10"},
       2, 3},
      {"to entry 200: the end of the directory", kMove, 10, 14, 200, {}, 9,
       Cat({{"E9"}, Range(15, 200), Range(10, 14)}), 196, 200},
      {"marks off", kMove, 0, 0, 6, {}, 1, Range(1, 10), 0, 0, Message::NoMarks, Topic::MoveBlock},
      {"cursor inside the block", kMove, 5, 9, 7, {}, 1, Range(1, 10), 5, 9,
       Message::CursorInBlock, Topic::MoveBlock},
      {"block would pass entry 200", kMove, 1, 10, 195, {}, 1, Range(1, 10), 1, 10,
       Message::TooNearEnd, Topic::MoveBlock},
      // clang-format on
  });
}

// The block changes places with as many entries from the cursor on, and the marks follow it. For
// the block 10 to 12 the cursor at 7 takes 7 to 9, which just fits; at 8 it would take 8 to 10 and
// meet the block at entry 10.
TEST(BlockCommands, Exchange) {
  RunCases({
      // clang-format off
      {"block after the cursor", kExchange, 10, 12, 7, {}, 7,
       Names{"E10", "E11", "E12", "E7", "E8", "E9"}, 7, 9},
      {"block before the cursor", kExchange, 2, 3, 10, {}, 1,
       Names{"E1", "E10", "E11", "E4", "E5", "E6", "E7", "E8", "E9", "E2", "E3", "E12"}, 10, 11},
      {"would overlap the block", kExchange, 10, 12, 8, {}, 7, Range(7, 12), 10, 12,
       Message::BlockOverlaps, Topic::ExchangeBlock},
      {"would pass entry 200", kExchange, 1, 10, 195, {}, 1, Range(1, 10), 1, 10,
       Message::TooNearEnd, Topic::ExchangeBlock},
      {"cursor inside the block", kExchange, 1, 10, 10, {}, 1, Range(1, 10), 1, 10,
       Message::CursorInBlock, Topic::ExchangeBlock},
      {"marks off", kExchange, 0, 0, 10, {}, 1, Range(1, 10), 0, 0,
       Message::NoMarks, Topic::ExchangeBlock},
      // clang-format on
  });
}

// Insert opens as many lines as are marked, at the block and not at the cursor, and uses up the
// next empty entries to make room. With 9, 12 and 20 empty, E5 moves to 8, E10 to 12 and E19 to
// 20, while E21 stays where it was. The marks keep their numbers and so cover the new lines. With
// marks off, both commands work on the cursor's entry.
TEST(BlockCommands, InsertAndClear) {
  const auto emptyAt = [](std::vector<int> ks) {
    // Captures ks by copy, because the returned function runs later in RunCases, when the
    // parameter is gone.
    return [ks](EditorRig& rig) {
      for (int k : ks) rig.MakeEmpty(k);
    };
  };
  RunCases({
      {"three lines at the block", kInsert, 5, 7, 1, emptyAt({9, 12, 20}), 4,
       Names{"E4", "-", "-", "-", "E5", "E6", "E7", "E8", "E10", "E11", "E13", "E14", "E15", "E16",
             "E17", "E18", "E19", "E21"},
       5, 7},
      // The entry is itself empty: the order stays, the command still counts.
      {"on an empty entry", kInsert, 0, 0, 5, emptyAt({5}), 4, Names{"E4", "-", "E6"}, 0, 0},
      {"clear one entry", kClear, 0, 0, 5, {}, 4, Names{"E4", "-", "E6"}, 0, 0},
      // clang-format off
      {"clear the block, marks stay", kClear, 4, 6, 50, {}, 3, Names{"E3", "-", "-", "-", "E7"}, 4,
       // clang-format on
       6},
  });
}

// Three lines are wanted but two entries are empty. Unlike the refusals in the tables this one
// leaves by an exception, which RunCases does not catch, so it needs a test of its own. Nothing
// may have moved by then, and no backup may be left.
TEST(BlockCommands, InsertWithTooFewEmptyEntriesGivesUp) {
  EditorRig rig;
  rig.MakeEmpty(100);
  rig.MakeEmpty(150);
  rig.Mark(5, 7);
  EXPECT_THROW(DispatchCommand(rig.s, kInsert, 0), ReturnToMainLoopSignal);
  EXPECT_EQ(rig.messages, std::vector<Message>{Message::NotEnoughEmptyLines});
  EXPECT_EQ(rig.Name(5), "E5");
  EXPECT_EQ(rig.Name(100), "");
  EXPECT_FALSE(rig.fon().changed);
  EXPECT_FALSE(rig.fon().undoAvailable);
}

// The names cover the whole block, markStart to markEnd. Where asked is false, keys holds a key
// that must stay unread.
struct PackCase {
  const char* what;
  int rows;
  int markStart, markEnd;
  const char* keys;  // the answer typed, if a question is asked
  bool asked;
  Names names;  // of the block after
  bool changed;
};

// Pack moves the empty entries to the end, of each page or of the whole block, as answered. With 3
// and 12 empty in 1 to 20, P leaves gaps at 10 and 20, and B leaves them at 19 and 20. With 50
// rows the block is a single page, so P gives the same order as B, yet the question is still
// asked.
TEST(BlockCommands, Pack) {
  const PackCase cases[] = {
      {"by page", 25, 1, 20, "P", true,
       Cat({Range(1, 2), Range(4, 10), {"-"}, {"E11"}, Range(13, 20), {"-"}}), true},
      {"as one block", 25, 1, 20, "B", true,
       Cat({Range(1, 2), Range(4, 11), Range(13, 20), {"-", "-"}}), true},
      {"Esc", 25, 1, 20, "{Esc}", true,
       Cat({Range(1, 2), {"-"}, Range(4, 11), {"-"}, Range(13, 20)}), false},
      {"ten entries: no question", 25, 1, 10, "Z", false, Cat({Range(1, 2), Range(4, 10), {"-"}}),
       true},
      {"twenty a page, block 1..20: asked", 50, 1, 20, "P", true,
       Cat({Range(1, 2), Range(4, 11), Range(13, 20), {"-"}, {"-"}}), true},
      {"not starting on a page", 25, 2, 21, "Z", false,
       Cat({{"E2"}, Range(4, 11), Range(13, 21), {"-", "-"}}), true},
  };
  for (const PackCase& c : cases) {
    SCOPED_TRACE(c.what);
    EditorRig rig(c.rows);
    rig.MakeEmpty(3);
    rig.MakeEmpty(12);
    rig.Mark(c.markStart, c.markEnd);
    // Typed ahead, because the command reads its answer while it is being dispatched.
    rig.host.terminal.Type(c.keys);
    DispatchCommand(rig.s, kPack, 0);
    // An empty input means the key was read, so a question was asked; a Z left over shows that
    // none was.
    EXPECT_EQ(rig.host.terminal.input.empty(), c.asked);
    EXPECT_EQ(rig.Names(c.markStart, c.markEnd), c.names);
    EXPECT_EQ(rig.fon().changed, c.changed);
    // Esc must leave no backup behind, as the block was not touched.
    EXPECT_EQ(rig.fon().undoAvailable, std::string(c.keys) != "{Esc}");
    EXPECT_TRUE(rig.messages.empty());
  }
}

TEST(BlockCommands, PackRefusalsAndABlockWithoutEmptyEntries) {
  EditorRig rig;
  DispatchCommand(rig.s, kPack, 0);
  rig.Mark(4, 4);
  DispatchCommand(rig.s, kPack, 0);
  // The messages add up over both calls. Marks on a single entry, 4 to 4, are refused with a
  // message other than the one for no marks at all.
  EXPECT_EQ(rig.messages, (std::vector<Message>{Message::NoMarks, Message::NoMarkedBlock}));
  EXPECT_EQ(rig.s.screen.helpTopic, Topic::PackBlock);
  EXPECT_FALSE(rig.fon().undoAvailable);
  // Nothing to gather: the backup is taken all the same, Changed stays.
  rig.Mark(4, 8);
  DispatchCommand(rig.s, kPack, 0);
  EXPECT_EQ(rig.fon().undoCount, 1);
  EXPECT_FALSE(rig.fon().changed);
  EXPECT_EQ(rig.Names(4, 8), Range(4, 8));
}

// Kopy writes over the entries from the cursor on and does not push them down: K1 and K2 replace
// E5 and E6, and E7 stays. Three ways are tried in turn on one rig: with marks in the other
// directory, without them, and with a block that does not fit.
TEST(BlockCommands, Kopy) {
  EditorRig rig;
  rig.PutCursorOn(5);
  DispatchCommand(rig.s, kKopy, 0);
  EXPECT_EQ(rig.messages, std::vector<Message>{Message::OnlyOneFon});
  EXPECT_EQ(rig.s.screen.helpTopic, Topic::KopyOtherBlock);

  FonBuffer* other = rig.NewDirectory(kEntries, "K");
  rig.s.dirs.secondFon = other;
  other->marksOn = true;
  other->markStart = 1;
  other->markEnd = 2;
  DispatchCommand(rig.s, kKopy, 0);
  EXPECT_EQ(rig.Names(4, 7), (Names{"E4", "K1", "K2", "E7"}));
  EXPECT_EQ(rig.fon().markStart, 5);
  EXPECT_EQ(rig.fon().markEnd, 6);
  // Twelve columns are compared, so the four blanks behind the text are checked as well.
  EXPECT_EQ(rig.ScreenText(3, 13, 12), "ON (5:6)    ");
  EXPECT_EQ(other->markStart, 1);
  // The other directory's marks were set as numbers without being drawn, and Kopy must not draw
  // them there.
  EXPECT_EQ(other->Entry(1)[el::kMark], ' ');

  // Without marks there, its cursor entry; it becomes the marked block here.
  other->marksOn = false;
  other->markStart = other->markEnd = 0;
  // With ten entries a page, row 3 of page 2 is entry 10 + 3 = 13, hence K13.
  other->savedPage = 2;
  other->savedRow = 3;
  rig.PutCursorOn(40);
  DispatchCommand(rig.s, kKopy, 0);
  EXPECT_EQ(rig.Name(40), "K13");
  EXPECT_EQ(rig.fon().markStart, 40);
  EXPECT_EQ(rig.fon().markEnd, 40);
  // Two copies carried out, two backups; the refused first call added none.
  EXPECT_EQ(rig.fon().undoCount, 2);

  other->marksOn = true;
  other->markStart = 1;
  other->markEnd = 10;
  // Ten entries from 195 would end at 204. The message joins the one from the first call.
  rig.PutCursorOn(195);
  DispatchCommand(rig.s, kKopy, 0);
  EXPECT_EQ(rig.messages, (std::vector<Message>{Message::OnlyOneFon, Message::TooNearEnd}));
  EXPECT_EQ(rig.Name(195), "E195");
}

// A two-digit year shows 1905 and 2005 alike. A date that Kopy brings, or
// one typed into a cleared entry, must be saved as the date it is, not as
// the one the entry held when it was loaded.
TEST(BlockCommands, DateWrittenByKopyOrClearIsSavedAsItIs) {
  auto withDate = [](int year) {
    FonRecord r = Record("X");
    SetI16(r, rec::kLastCall, ToDayNumber(1, 1, year));
    return r;
  };
  for (const Command command : {kKopy, kClear}) {
    SCOPED_TRACE(command);
    EditorRig rig;
    // Fixes the century: with 2024 as the current year, 05 reads as 2005.
    rig.s.ui.config.currentYear = 2024;
    const std::string_view picture = rig.s.ui.config.dateFormat.View();
    // Loaded with 1905, so the line also keeps that day's number for an untouched date.
    rig.fon().Entry(5) = RecordToEntryLine(withDate(1905), 5, picture);
    FonBuffer* other = rig.NewDirectory(kEntries, "K");
    other->Entry(1) = RecordToEntryLine(withDate(2005), 1, picture);
    rig.s.dirs.secondFon = other;
    rig.PutCursorOn(5);
    DispatchCommand(rig.s, command, 0);
    EntryLine& line = rig.fon().Entry(5);
    if (command == kClear) std::memcpy(&line[el::kLastCall], "01-01-05", 8);  // typed anew
    // Guards the test itself: 1905 and 2005 give this same text, so the result below cannot be
    // explained by different characters.
    ASSERT_EQ(line.View(el::kLastCall, 8), "01-01-05");
    const FonRecord saved = EntryLineToRecord(line, picture, rig.s.ui.config.currentYear);
    EXPECT_EQ(LoadU16(&saved.bytes[rec::kLastCall]), ToDayNumber(1, 1, 2005));
  }
}

// Clear and Kopy write the visible fields only; Move, Exchange, Insert and
// Pack carry everything from text position 1 to 139 with the entry.
TEST(BlockCommands, WhatTravelsWithAnEntry) {
  // For commands that leave the hidden bytes in place, source equals position; for the others it
  // is the entry's number before the move.
  struct Case {
    const char* what;
    std::function<void(EditorRig&)> run;
    int position;  // looked at
    int source;    // entry whose carried bytes it should hold
    const char* name;
  };
  const Case cases[] = {
      // clang-format off
      {"Clear keeps them", [](EditorRig& r) { r.PutCursorOn(5); DispatchCommand(r.s, kClear, 0); }, 5, 5, ""},
      // clang-format on
      {"Kopy keeps them",
       [](EditorRig& r) {
         r.s.dirs.secondFon = r.NewDirectory(kEntries, "K");
         r.PutCursorOn(5);
         DispatchCommand(r.s, kKopy, 0);
       },
       5, 5, "K1"},
      {"Move carries them",
       // clang-format off
       [](EditorRig& r) { r.Mark(2, 3); r.PutCursorOn(6); DispatchCommand(r.s, kMove, 0); }, 6, 2, "E2"},
      {"Exchange carries them",
       [](EditorRig& r) { r.Mark(2, 3); r.PutCursorOn(10); DispatchCommand(r.s, kExchange, 0); }, 10, 2,
       "E2"},
      {"Insert carries them",
       [](EditorRig& r) { r.MakeEmpty(8); r.PutCursorOn(5); DispatchCommand(r.s, kInsert, 0); }, 6, 5,
       "E5"},
      {"Pack carries them",
       [](EditorRig& r) { r.MakeEmpty(3); r.Mark(1, 8); DispatchCommand(r.s, kPack, 0); }, 3, 4, "E4"},
      // clang-format on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EditorRig rig;
    for (int k = 1; k <= kEntries; ++k) {
      EntryLine& line = rig.fon().Entry(k);
      // Marks each line with its own number in two places the screen does not show; 200 still fits
      // in a byte.
      line[el::kWord102] = static_cast<std::uint8_t>(k);        // a record field not shown
      line[el::kStoredDay + 4] = static_cast<std::uint8_t>(k);  // the last text position
      line[el::kMark] = '*';
    }
    c.run(rig);
    const EntryLine& line = rig.fon().Entry(c.position);
    EXPECT_EQ(rig.Name(c.position), c.name);
    EXPECT_EQ(line[el::kWord102], c.source);
    EXPECT_EQ(line[el::kStoredDay + 4], c.source);
    // The number at the left belongs to the place and not to the entry, so it must match position
    // even when the rest has travelled. It is set to the left in three characters, as in "5  ".
    EXPECT_EQ(line.View(1, 3),
              std::to_string(c.position) + std::string(3 - std::to_string(c.position).size(), ' '));
  }
  // A cleared entry takes the blank line's fields: P and D become byte 0.
  EditorRig rig;
  rig.fon().Entry(5)[el::kP] = 'X';
  rig.PutCursorOn(5);
  DispatchCommand(rig.s, kClear, 0);
  EXPECT_EQ(rig.fon().Entry(5)[el::kP], 0);
  EXPECT_EQ(rig.fon().Entry(5)[el::kD], 0);
  // The baud rate is taken from the blank line, so clearing does not leave that field empty unless
  // the blank line does.
  EXPECT_EQ(rig.fon().Entry(5).View(el::kBaud, 6), rig.s.dirs.blankLine.View(el::kBaud, 6));
}

// Without memory for the temporary area Move and Exchange refuse with
// NotEnoughMemory and change nothing; neither ends the program.
TEST(BlockCommands, NoTemporaryAreaForMoveOrExchange) {
  for (const Command command : {kMove, kExchange}) {
    // Leaves 1024 bytes beside one FonBuffer. Ten marked entries with 139 text positions each need
    // at least 1390, so they do not fit.
    EditorRig rig(25, sizeof(FonBuffer) + 1024);
    rig.Mark(1, 10);
    rig.PutCursorOn(50);
    EXPECT_NO_THROW(DispatchCommand(rig.s, command, 0));
    EXPECT_EQ(rig.messages, std::vector<Message>{Message::NotEnoughMemory}) << command;
    EXPECT_EQ(rig.Names(1, 10), Range(1, 10));
    // Entries 50 to 59 are where the block would have gone; both places must be unchanged, which
    // rules out a half-done move.
    EXPECT_EQ(rig.Names(50, 59), Range(50, 59));
    EXPECT_FALSE(rig.fon().changed);
    EXPECT_EQ(rig.fon().markStart, 1);
  }
}

}  // namespace
}  // namespace drx::test
