#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "editor/cursor.h"
#include "editor/main_loop.h"
#include "editor/marks.h"
#include "editor/undo.h"
#include "editor_rig.h"

namespace drx::test {
namespace {

constexpr Command kClear = Command::ClearEntries, kUndo = Command::Undo,
                  kExchange = Command::ExchangeBlock, kMove = Command::MoveBlock,
                  kKopy = Command::KopyOtherBlock, kType = Command::TypeCharacter;

TEST(Undo, BacksUpTheWholePagesOfTheRange) {
  struct Case {
    int rows, first, last;
    int firstSaved, linesSaved;
  };
  const Case cases[] = {
      {25, 20, 20, 11, 10}, {25, 20, 21, 11, 20}, {25, 1, 200, 1, 200},
      {50, 20, 20, 1, 20},  {50, 20, 21, 1, 40},  {25, 195, 200, 191, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rows) + " rows, " + std::to_string(c.first) + ".." +
                 std::to_string(c.last));
    EditorRig rig(c.rows);
    if (c.first == c.last)
      rig.PutCursorOn(c.first);
    else
      rig.Mark(c.first, c.last);
    DispatchCommand(rig.s, kClear, 0);
    const UndoBackup* b = rig.fon().newestBackup;
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->firstEntry, c.firstSaved);
    EXPECT_EQ(b->byteCount, c.linesSaved * kEntryLineSize);
    EXPECT_EQ(
        b->lines[0].View(0, kEntryLineSize),
        RecordToEntryLine(Record("E" + std::to_string(c.firstSaved)), c.firstSaved, "mm-dd-yy")
            .View(0, kEntryLineSize));
  }
}

TEST(Undo, RestoresEntriesCursorAndMarks) {
  EditorRig rig;
  rig.Mark(2, 3);
  RebuildMarks(rig.s);
  rig.PutCursorOn(6, 29);
  DispatchCommand(rig.s, kMove, 0);
  ASSERT_EQ(rig.Names(1, 8),
            (std::vector<std::string>{"E1", "E4", "E5", "E6", "E7", "E2", "E3", "E8"}));
  rig.PutCursorOn(57, 61);
  DispatchCommand(rig.s, kUndo, 0);
  EXPECT_EQ(rig.Names(1, 8),
            (std::vector<std::string>{"E1", "E2", "E3", "E4", "E5", "E6", "E7", "E8"}));
  EXPECT_EQ(rig.s.dirs.CursorEntry(), 6);
  EXPECT_EQ(rig.s.dirs.cursorColumn, 29);
  EXPECT_EQ(rig.s.ui.term.screen.cursorCol, 29 + 7);
  EXPECT_EQ(rig.fon().markStart, 2);
  EXPECT_EQ(rig.fon().markEnd, 3);
  EXPECT_EQ(rig.ScreenText(3, 13, 12), "ON (2:3)    ");
  EXPECT_EQ(rig.ScreenText(6, 2, 10), "2   \xFB E2  ");
  EXPECT_EQ(rig.ScreenText(2, 8, 2), " 1");
  EXPECT_FALSE(rig.fon().changed);
}

TEST(Undo, RestoresMarksOff) {
  EditorRig rig;
  rig.s.dirs.secondFon = rig.NewDirectory(kEntries, "K");
  rig.s.dirs.secondFon->marksOn = true;
  rig.s.dirs.secondFon->markStart = 1;
  rig.s.dirs.secondFon->markEnd = 2;
  rig.PutCursorOn(5);
  DispatchCommand(rig.s, kKopy, 0);
  ASSERT_EQ(rig.ScreenText(3, 13, 12), "ON (5:6)    ");
  DispatchCommand(rig.s, kUndo, 0);
  EXPECT_FALSE(rig.fon().marksOn);
  EXPECT_EQ(rig.ScreenText(3, 13, 12), "OFF         ");
  EXPECT_EQ(rig.Names(5, 6), (std::vector<std::string>{"E5", "E6"}));
  EXPECT_EQ(rig.fon().Entry(5)[el::kMark], ' ');
}

TEST(Undo, CountAndKeyOnScreenAndNothingToUndo) {
  EditorRig rig;
  const auto undoRow = [&rig] { return rig.ScreenText(21, 60, 14); };
  rig.PutCursorOn(3);
  DispatchCommand(rig.s, kClear, 0);
  rig.PutCursorOn(4);
  DispatchCommand(rig.s, kClear, 0);
  EXPECT_EQ(rig.fon().undoCount, 2);
  EXPECT_EQ(undoRow().substr(0, 2), "^U");
  EXPECT_EQ(rig.s.ui.term.screen.At(60, 21).attr, kPrompt);
  EXPECT_EQ(undoRow().substr(10, 4), "(2) ");
  DispatchCommand(rig.s, kUndo, 0);
  EXPECT_EQ(undoRow().substr(10, 4), "(1) ");
  EXPECT_EQ(rig.Name(4), "E4");
  EXPECT_EQ(rig.Name(3), "");
  DispatchCommand(rig.s, kUndo, 0);
  EXPECT_EQ(undoRow().substr(0, 2), "  ");
  EXPECT_EQ(undoRow().substr(10, 3), "   ");
  EXPECT_FALSE(rig.fon().undoAvailable);
  EXPECT_EQ(rig.Name(3), "E3");
  EXPECT_TRUE(rig.messages.empty());
  DispatchCommand(rig.s, kUndo, 0);
  EXPECT_EQ(rig.messages, std::vector<Message>{Message::NoUndoBackup});
  EXPECT_EQ(rig.s.screen.helpTopic, Topic::Undo);
  EXPECT_EQ(rig.Name(3), "E3");
}

// Undo puts the saved Changed flag back only when the command it undoes was
// the last change; a change no backup holds (here, the entries as a save
// wrote them) keeps the directory changed.
TEST(Undo, ChangedFlagFollowsWhatIsStillChanged) {
  struct Case {
    const char* what;
    std::function<void(EditorRig&)> run;
    bool changed;
  };
  const auto clearEntry = [](EditorRig& rig, int k) {
    rig.PutCursorOn(k);
    DispatchCommand(rig.s, kClear, 0);
  };
  const auto typeOn = [](EditorRig& rig, int k) {
    rig.PutCursorOn(k, 1);
    DispatchCommand(rig.s, kType, 'x');
  };
  const auto undo = [](EditorRig& rig, int times) {
    for (int i = 0; i < times; ++i) DispatchCommand(rig.s, kUndo, 0);
  };
  const Case cases[] = {
      // clang-format off
      {"the only change undone", [&](EditorRig& r) { clearEntry(r, 3); undo(r, 1); }, false},
      {"typing after the command, the typing undone",
       [&](EditorRig& r) { clearEntry(r, 3); typeOn(r, 150); undo(r, 1); }, true},
      {"typing after the command, both undone",
       [&](EditorRig& r) { clearEntry(r, 3); typeOn(r, 150); undo(r, 2); }, false},
      {"two commands, both undone",
       [&](EditorRig& r) { clearEntry(r, 3); clearEntry(r, 120); undo(r, 2); }, false},
      {"typing between two commands, all undone",
       [&](EditorRig& r) { clearEntry(r, 3); typeOn(r, 150); clearEntry(r, 120); undo(r, 3); },
       false},
      {"typing before the command, the command undone",
       [&](EditorRig& r) { typeOn(r, 150); clearEntry(r, 3); undo(r, 1); }, true},
      // clang-format on
      {"saved after the command",
       [&](EditorRig& r) {
         clearEntry(r, 3);
         r.fon().changed = false;
         NoteDirectorySaved(r.fon());
         undo(r, 1);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EditorRig rig;
    c.run(rig);
    EXPECT_EQ(rig.fon().changed, c.changed);
  }
  // The typing on another page is undone first; the cleared entry stays so.
  EditorRig rig;
  clearEntry(rig, 3);
  typeOn(rig, 150);
  DispatchCommand(rig.s, kUndo, 0);
  EXPECT_EQ(rig.Name(150), "E150");
  EXPECT_EQ(rig.Name(3), "");
}

TEST(Undo, KeepsTheCursorOnACursorColumnOfTheViewShown) {
  struct Case {
    int column, expected;
  };
  for (const Case& c : {Case{29, 27}, Case{58, 56}, Case{70, 70}, Case{61, 61}}) {
    EditorRig rig;
    rig.PutCursorOn(12, c.column);
    DispatchCommand(rig.s, kClear, 0);
    DispatchCommand(rig.s, Command::SwitchView, 0);  // to the other view
    DispatchCommand(rig.s, Command::CursorHome, 0);  // and Home, so the undo has to move it
    DispatchCommand(rig.s, kUndo, 0);
    EXPECT_EQ(rig.s.dirs.cursorColumn, c.expected) << c.column;
    EXPECT_NE(rig.s.editor.columnMap[1][rig.s.dirs.cursorColumn].right, 0);
  }
}

// Directory snapshot: every entry's content.
std::vector<std::string> Contents(EditorRig& rig) {
  std::vector<std::string> all;
  for (int k = 1; k <= kEntries; ++k) all.emplace_back(rig.fon().Entry(k).View(7, 139));
  return all;
}

// A heap that holds the directory and only a few backups: a long run of block
// commands gives up the oldest backups, never a command's own, and what is
// left still undoes step by step.
TEST(Undo, SmallHeapDropsTheOldestBackupsFirst) {
  EditorRig rig(25, sizeof(FonBuffer) + 120000);
  std::mt19937 random(7);
  const auto pick = [&random](int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(random);
  };
  std::vector<std::vector<std::string>> before;  // the state each backup should bring back
  int commands = 0;
  for (int step = 0; step < 60; ++step) {
    const std::vector<std::string> snapshot = Contents(rig);
    const std::size_t messagesBefore = rig.messages.size();
    const int start = pick(1, 200), length = pick(1, 60);
    rig.Mark(start, std::min(200, start + length - 1));
    rig.PutCursorOn(pick(1, 200), 1);
    const Command command = step % 3 == 0 ? kClear : step % 3 == 1 ? kMove : kExchange;
    DispatchCommand(rig.s, command, 0);
    if (rig.messages.size() != messagesBefore) continue;  // refused: no backup, no change
    ++commands;
    before.push_back(snapshot);
    ASSERT_TRUE(rig.fon().undoAvailable) << "step " << step;
    ASSERT_EQ(rig.fon().newestBackup->changeCountAtPush + 1, rig.fon().changeCount);
    ASSERT_TRUE(rig.host.heap.CheckConsistent());
  }
  const int kept = rig.fon().undoCount;
  EXPECT_GE(kept, 2);
  EXPECT_LT(kept, commands);  // some were given up
  for (int i = 0; i < kept; ++i) {
    DispatchCommand(rig.s, kUndo, 0);
    ASSERT_EQ(Contents(rig), before[before.size() - 1 - i]) << "undo " << i;
  }
  EXPECT_FALSE(rig.fon().undoAvailable);
  // The oldest backups were given up, so the directory still differs from
  // its loaded state and says so.
  EXPECT_TRUE(rig.fon().changed);
  EXPECT_TRUE(rig.host.heap.CheckConsistent());
}

TEST(Undo, ShortageGivesUpOnlyTheCurrentDirectorysOldestBackups) {
  EditorRig rig(25, 3 * sizeof(FonBuffer));
  FonBuffer* other = rig.NewDirectory(kEntries, "K");
  ASSERT_NE(other, nullptr);
  rig.s.dirs.secondFon = other;
  // Two backups of the other directory, three of the current one.
  rig.s.dirs.currentFon = other;
  PushUndoBackup(rig.s, 1, 1);
  PushUndoBackup(rig.s, 11, 11);
  rig.s.dirs.currentFon = rig.s.dirs.firstFon;
  for (int k : {1, 11, 21}) {
    rig.PutCursorOn(k);
    DispatchCommand(rig.s, kClear, 0);
  }
  UndoBackup* newest = rig.fon().newestBackup;
  // Leave nothing free, then ask for more than one page's backup gives back.
  void* filler = rig.host.heap.Allocate(rig.host.heap.MaxAvail());
  ASSERT_NE(filler, nullptr);
  ASSERT_EQ(rig.host.heap.MaxAvail(), 0u);
  void* block = rig.host.heap.Allocate(10 * kEntryLineSize + 200);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(rig.fon().undoCount, 1);
  EXPECT_EQ(rig.fon().oldestBackup, newest);
  EXPECT_EQ(other->undoCount, 2);
  EXPECT_EQ(rig.ScreenText(21, 70, 4), "(1) ");
  DispatchCommand(rig.s, kUndo, 0);
  EXPECT_EQ(rig.Name(21), "E21");
  EXPECT_EQ(rig.Name(11), "");
  // With nothing left to give up, a request that cannot be met fails.
  EXPECT_EQ(rig.host.heap.Allocate(rig.host.heap.MaxAvail() + 16), nullptr);
  EXPECT_EQ(other->undoCount, 2);
  rig.host.heap.Release(block);
  rig.host.heap.Release(filler);
  EXPECT_TRUE(rig.host.heap.CheckConsistent());
}

// Without memory for its backup a command goes on all the same; the older
// backup, which could not have made room for it, stays, so Undo then brings
// back that older state and the directory stays changed.
TEST(Undo, CommandWithoutRoomForItsBackupGoesOn) {
  EditorRig rig(25, sizeof(FonBuffer) + 4096);
  rig.PutCursorOn(3);
  DispatchCommand(rig.s, kClear, 0);
  ASSERT_EQ(rig.fon().undoCount, 1);
  rig.Mark(1, 200);
  DispatchCommand(rig.s, kClear, 0);  // a backup of 200 entries cannot be had
  EXPECT_EQ(rig.fon().undoCount, 1);
  EXPECT_EQ(rig.Name(150), "");
  DispatchCommand(rig.s, kUndo, 0);
  EXPECT_TRUE(rig.messages.empty());
  EXPECT_EQ(rig.Names(1, 3), (std::vector<std::string>{"E1", "E2", "E3"}));
  EXPECT_EQ(rig.Name(150), "");
  EXPECT_TRUE(rig.fon().changed);
  EXPECT_TRUE(rig.host.heap.CheckConsistent());
}

// The heap full of the other directory's backups and one backup of this
// one (a Move): an Exchange of 100 entries needs more than that backup could
// give back, so it is refused at once and the Move can still be undone.
TEST(Undo, ShortageThatTheBackupsCannotMeetKeepsThem) {
  EditorRig rig(25, 2 * sizeof(FonBuffer) + 40000);
  FonBuffer* first = rig.s.dirs.firstFon;
  FonBuffer* other = rig.NewDirectory(kEntries, "K");
  ASSERT_NE(other, nullptr);
  rig.s.dirs.secondFon = other;
  rig.Mark(2, 3);
  rig.PutCursorOn(6);
  DispatchCommand(rig.s, kMove, 0);
  ASSERT_EQ(rig.fon().undoCount, 1);
  rig.s.dirs.currentFon = other;
  for (int page = 0; rig.host.heap.MaxAvail() > 1000; page = (page + 1) % 20)
    ASSERT_TRUE(PushUndoBackup(rig.s, page * 10 + 1, page * 10 + 1));
  const int otherBackups = other->undoCount;
  rig.s.dirs.currentFon = first;

  rig.Mark(1, 100);
  rig.PutCursorOn(101);
  DispatchCommand(rig.s, kExchange, 0);
  EXPECT_EQ(rig.messages, std::vector<Message>{Message::NotEnoughMemory});
  EXPECT_EQ(rig.Name(101), "E101");
  EXPECT_EQ(first->undoCount, 1);
  EXPECT_EQ(other->undoCount, otherBackups);
  DispatchCommand(rig.s, kUndo, 0);
  EXPECT_EQ(rig.messages, std::vector<Message>{Message::NotEnoughMemory});
  EXPECT_EQ(rig.Names(1, 8),
            (std::vector<std::string>{"E1", "E2", "E3", "E4", "E5", "E6", "E7", "E8"}));
  EXPECT_EQ(first->undoCount, 0);
  EXPECT_TRUE(rig.host.heap.CheckConsistent());
}

TEST(Undo, TwoChangesOneUndoThenAShortage) {
  EditorRig rig(25, 2 * sizeof(FonBuffer));
  for (int k : {1, 11}) {
    rig.PutCursorOn(k);
    DispatchCommand(rig.s, kClear, 0);
  }
  DispatchCommand(rig.s, kUndo, 0);
  void* big = rig.host.heap.Allocate(rig.host.heap.MaxAvail() + 16);
  EXPECT_NE(big, nullptr);  // the remaining backup made room
  EXPECT_EQ(rig.fon().undoCount, 0);
  EXPECT_FALSE(rig.fon().undoAvailable);
  EXPECT_EQ(rig.fon().newestBackup, nullptr);
  EXPECT_EQ(rig.fon().oldestBackup, nullptr);
  EXPECT_EQ(rig.ScreenText(21, 60, 2), "  ");
  rig.host.heap.Release(big);
  EXPECT_TRUE(rig.host.heap.CheckConsistent());
}

}  // namespace
}  // namespace drx::test
