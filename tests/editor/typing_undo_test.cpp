// Undo of typing and the changed mark, through the dispatcher as the main
// loop runs it: the first change that typing, Del, Backspace or ^Y makes to
// an entry backs up the entry's page, so one Undo takes back all the typing
// done there since the cursor came to it; the mark at row 3 shows whether
// the directory differs from its file after every command.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "editor/field_editing.h"
#include "editor/marks.h"
#include "editor_rig.h"
#include "screen/main_screen.h"

namespace drx::test {
namespace {

// Keys as EDIT mode takes them: a character is typed, {Name} is the key of
// that name (scripted terminal spelling), {Ins} switches insert mode.
void Press(EditorRig& rig, std::string_view keys) {
  static const std::map<std::string_view, Command> kNamed = {
      {"Del", Command::DeleteUnderCursor}, {"Bksp", Command::DeleteLeft},
      {"^Y", Command::ClearToFieldEnd},    {"^U", Command::Undo},
      {"Left", Command::CursorLeft},       {"Right", Command::CursorRight},
      {"Up", Command::CursorUp},           {"Down", Command::CursorDown},
      {"Home", Command::CursorHome},       {"End", Command::CursorEnd},
      {"C-Right", Command::WordRight},     {"PgUp", Command::PreviousPage},
      {"PgDn", Command::NextPage},         {"F2", Command::ClearMarks},
      {"Alt-C", Command::ClearEntries},    {"Alt-M", Command::MoveBlock},
      {"Alt-E", Command::ExchangeBlock},   {"Alt-I", Command::InsertLines},
      {"Alt-P", Command::PackBlock},       {"Alt-K", Command::KopyOtherBlock},
  };
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] != '{') {
      DispatchCommand(rig.s, Command::TypeCharacter, static_cast<std::uint8_t>(keys[i]));
      continue;
    }
    const std::size_t end = keys.find('}', i);
    const std::string_view name = keys.substr(i + 1, end - i - 1);
    i = end;
    if (name == "Ins")
      ToggleInsertMode(rig.s);
    else
      DispatchCommand(rig.s, kNamed.at(name), 0);
  }
}

// The editor on the main screen's layout, as the program shows it.
struct LaidOutRig : EditorRig {
  explicit LaidOutRig(std::size_t heapBytes = Heap::kDefaultCapacity) : EditorRig(25, heapBytes) {
    DrawMainLayout(s.ui);
    RedrawPage(s);
  }
  // The seven cells of the changed mark: "Changed" in NormalColour, or the
  // layout's blanks in PromptColour; anything else is shown as it is.
  std::string ChangedMark() const {
    const std::string text = ScreenText(3, 37, 7);
    const std::uint8_t want = text == "Changed" ? kNormal : kPrompt;
    for (int col = 37; col <= 43; ++col)
      if (s.ui.term.screen.At(col, 3).attr != want) return text + " (colour)";
    return text == "       " ? "" : text;
  }
  std::vector<std::string> All() {
    std::vector<std::string> all;
    for (int k = 1; k <= kEntries; ++k) all.emplace_back(fon().Entry(k).View(0, kEntryLineSize));
    return all;
  }
};

// Entry 2 with a Name and a last call date to type over.
void PrepareEntryTwo(EditorRig& rig) {
  rig.SetName(2, "ALPHA BETA");
  const std::string_view date = "03-11-91";
  std::copy(date.begin(), date.end(), &rig.fon().Entry(2).Text(91));
}

TEST(TypingUndo, OneUndoTakesBackTheTypingOnAnEntry) {
  struct Case {
    const char* what;
    int view, column;
    const char* keys;
  };
  const Case cases[] = {
      {"overwrite", 0, 1, "xyz"},
      {"insert", 0, 3, "{Ins}xy"},
      {"Del", 0, 2, "{Del}{Del}"},
      {"Backspace", 0, 5, "{Bksp}{Bksp}"},
      {"^Y", 0, 3, "{^Y}"},
      {"moves inside the entry between the changes", 0, 3,
       "x{Right}{Right}y{Home}{Del}{C-Right}z{End}{Bksp}"},
      {"the Number, upper-cased", 0, 29, "555-abc"},
      {"the baud rate", 0, 51, "5"},
      {"a date digit, refused as no date, then one that makes a date", 1, 49, "1{Right}2"},
      {"the date cleared with ^Y", 1, 53, "{^Y}"},
      {"the date cleared, then typed again", 1, 49, "{^Y}{Right}1{Right}{Right}5"},
      {"Total calls", 1, 65, "42"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LaidOutRig rig;
    PrepareEntryTwo(rig);
    rig.s.dirs.columnView = c.view;
    RedrawPage(rig.s);
    rig.PutCursorOn(2, c.column);
    const EntryLine before = rig.fon().Entry(2);
    const std::string rowBefore = rig.ScreenText(6);

    Press(rig, c.keys);
    ASSERT_NE(rig.fon().Entry(2).bytes, before.bytes);
    EXPECT_EQ(rig.fon().undoCount, 1);
    EXPECT_EQ(rig.fon().newestBackup->firstEntry, 1);
    EXPECT_EQ(rig.ScreenText(21, 60, 2), "^U");
    EXPECT_EQ(rig.ScreenText(21, 70, 4), "(1) ");
    EXPECT_EQ(rig.ChangedMark(), "Changed");

    Press(rig, "{^U}");
    EXPECT_EQ(rig.fon().Entry(2).bytes, before.bytes);
    EXPECT_EQ(rig.ScreenText(6), rowBefore);
    EXPECT_EQ(rig.s.dirs.CursorEntry(), 2);
    EXPECT_EQ(rig.s.dirs.cursorColumn, c.column);  // where the typing began
    EXPECT_FALSE(rig.fon().changed);
    EXPECT_EQ(rig.ChangedMark(), "");
    EXPECT_EQ(rig.ScreenText(21, 60, 2), "  ");
    EXPECT_TRUE(rig.messages.empty());
  }
}

// Each time the cursor comes to an entry, by whatever means, typing there is
// an undo step of its own, even on an entry it typed into before.
TEST(TypingUndo, EachVisitToAnEntryIsAStepOfItsOwn) {
  struct At {
    int entry, column;
  };
  struct Case {
    const char* what;
    At start;
    const char* keys;
    std::vector<At> undone;  // where each Undo puts the cursor, newest first
  };
  const Case cases[] = {
      {"down and back up", {2, 1}, "a{Down}b{Up}c", {{2, 3}, {3, 2}, {2, 1}}},
      {"typing wraps to the next row and page", {10, 72}, "XQ", {{11, 1}, {10, 72}}},
      {"Backspace moves to the row above", {3, 3}, "{Bksp}{Bksp}{Bksp}Z", {{2, 72}, {3, 3}}},
      {"paging away and back", {2, 1}, "a{PgDn}{PgUp}b", {{2, 2}, {2, 1}}},
      {"the character already there is no change", {2, 1}, "E{Down}3", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LaidOutRig rig;
    const std::vector<std::string> loaded = rig.All();
    rig.PutCursorOn(c.start.entry, c.start.column);
    Press(rig, c.keys);
    ASSERT_EQ(rig.fon().undoCount, static_cast<int>(c.undone.size()));
    for (const At& at : c.undone) {
      EXPECT_EQ(rig.ChangedMark(), "Changed");
      Press(rig, "{^U}");
      EXPECT_EQ(rig.s.dirs.CursorEntry(), at.entry);
      EXPECT_EQ(rig.s.dirs.cursorColumn, at.column);
    }
    EXPECT_EQ(rig.All(), loaded);
    EXPECT_FALSE(rig.fon().changed);
    EXPECT_EQ(rig.ChangedMark(), "");
  }
}

TEST(TypingUndo, MixedWithBlockCommands) {
  LaidOutRig rig;
  rig.PutCursorOn(2, 1);
  Press(rig, "x");  // "x2"
  rig.Mark(5, 6);
  RebuildMarks(rig.s);
  Press(rig, "{Alt-C}");      // clears 5 and 6; the cursor stays on entry 2
  Press(rig, "y");            // "xy": a step of its own, after the Clear
  Press(rig, "{F2}{Alt-C}");  // entry 2 cleared
  Press(rig, "z");
  ASSERT_EQ(rig.fon().undoCount, 5);
  struct State {
    std::vector<std::string> names;  // entries 2, 5, 6
    const char* mark;
  };
  const State states[] = {
      {{"  z", "-", "-"}, "Changed"},  {{"-", "-", "-"}, "Changed"},
      {{"xy", "-", "-"}, "Changed"},   {{"x2", "-", "-"}, "Changed"},
      {{"x2", "E5", "E6"}, "Changed"}, {{"E2", "E5", "E6"}, ""},
  };
  for (const State& state : states) {
    EXPECT_EQ(
        (std::vector<std::string>{rig.Names(2, 2)[0], rig.Names(5, 5)[0], rig.Names(6, 6)[0]}),
        state.names)
        << rig.fon().undoCount << " left";
    EXPECT_EQ(rig.ChangedMark(), state.mark);
    if (rig.fon().undoCount > 0) Press(rig, "{^U}");
  }
  EXPECT_FALSE(rig.fon().changed);
}

// An undo and a save each start a new step, though the cursor stays on the
// entry.
TEST(TypingUndo, UndoAndSaveStartANewStep) {
  {
    SCOPED_TRACE("undo");
    LaidOutRig rig;
    rig.PutCursorOn(2, 1);
    Press(rig, "x{Alt-C}{^U}");  // the Clear undone: "x2", the cursor back on entry 2
    ASSERT_EQ(rig.Name(2), "x2");
    Press(rig, "y");
    EXPECT_EQ(rig.fon().undoCount, 2);
    Press(rig, "{^U}");
    EXPECT_EQ(rig.Name(2), "x2");
    Press(rig, "{^U}");
    EXPECT_EQ(rig.Name(2), "E2");
    EXPECT_FALSE(rig.fon().changed);
  }
  {
    SCOPED_TRACE("save");
    LaidOutRig rig;
    rig.PutCursorOn(2, 1);
    Press(rig, "x");
    // What the save does to the directory, then the end of its command.
    rig.fon().changed = false;
    NoteDirectorySaved(rig.fon());
    FinishCommand(rig.s);
    EXPECT_EQ(rig.ChangedMark(), "");
    Press(rig, "y");
    EXPECT_EQ(rig.fon().undoCount, 2);
    EXPECT_EQ(rig.ChangedMark(), "Changed");
    Press(rig, "{^U}");  // back to what the file holds
    EXPECT_EQ(rig.Name(2), "x2");
    EXPECT_FALSE(rig.fon().changed);
    EXPECT_EQ(rig.ChangedMark(), "");
    Press(rig, "{^U}");  // before the save: the file differs
    EXPECT_EQ(rig.Name(2), "E2");
    EXPECT_TRUE(rig.fon().changed);
    EXPECT_EQ(rig.ChangedMark(), "Changed");
  }
}

// Without memory for a backup the typing is done all the same, silently,
// with no undo step; with an older backup to give up, that one goes.
TEST(TypingUndo, ShortOfMemory) {
  {
    SCOPED_TRACE("nothing to give up");
    LaidOutRig rig;
    void* filler = rig.host.heap.Allocate(rig.host.heap.MaxAvail());
    ASSERT_NE(filler, nullptr);
    rig.PutCursorOn(2, 1);
    Press(rig, "xy{Del}");
    EXPECT_EQ(rig.Name(2), "xy");
    EXPECT_TRUE(rig.messages.empty());
    EXPECT_EQ(rig.host.terminal.bells, 0);
    EXPECT_EQ(rig.fon().undoCount, 0);
    EXPECT_EQ(rig.ChangedMark(), "Changed");
    Press(rig, "{^U}");
    EXPECT_EQ(rig.messages, std::vector<Message>{Message::NoUndoBackup});
    EXPECT_EQ(rig.Name(2), "xy");
    rig.host.heap.Release(filler);
  }
  {
    SCOPED_TRACE("an older backup given up");
    LaidOutRig rig;
    rig.PutCursorOn(15);
    Press(rig, "{Alt-C}");
    void* filler = rig.host.heap.Allocate(rig.host.heap.MaxAvail());
    ASSERT_NE(filler, nullptr);
    rig.PutCursorOn(2, 1);
    Press(rig, "xy");
    EXPECT_TRUE(rig.messages.empty());
    ASSERT_EQ(rig.fon().undoCount, 1);
    EXPECT_EQ(rig.fon().newestBackup->firstEntry, 1);
    Press(rig, "{^U}");
    EXPECT_EQ(rig.Name(2), "E2");
    EXPECT_EQ(rig.Name(15), "");  // its backup was given up
    EXPECT_TRUE(rig.fon().changed);
    EXPECT_EQ(rig.ChangedMark(), "Changed");
    rig.host.heap.Release(filler);
    EXPECT_TRUE(rig.host.heap.CheckConsistent());
  }
}

// The mark after each kind of change, and after the undo back to the
// directory as loaded; commands that change nothing leave it off.
TEST(TypingUndo, ChangedMarkAfterEachKindOfChange) {
  struct Case {
    const char* what;
    std::function<void(LaidOutRig&)> setUp;
    const char* keys;
    bool changes;
  };
  const auto at = [](int entry, int column) {
    return [=](LaidOutRig& r) { r.PutCursorOn(entry, column); };
  };
  const auto marked = [](int first, int last, int entry) {
    return [=](LaidOutRig& r) {
      r.Mark(first, last);
      RebuildMarks(r.s);
      r.PutCursorOn(entry);
    };
  };
  const Case cases[] = {
      {"typing", at(2, 1), "x", true},
      {"Del", at(2, 1), "{Del}", true},
      {"Backspace", at(2, 2), "{Bksp}", true},
      {"^Y", at(2, 1), "{^Y}", true},
      {"Clear entries", at(2, 1), "{Alt-C}", true},
      {"Move", marked(2, 3, 6), "{Alt-M}", true},
      {"Exchange", marked(2, 3, 6), "{Alt-E}", true},
      {"Insert",
       [](LaidOutRig& r) {
         r.MakeEmpty(200);
         r.PutCursorOn(2);
       },
       "{Alt-I}", true},
      {"Pack",
       [&](LaidOutRig& r) {
         r.MakeEmpty(2);
         marked(1, 5, 8)(r);
       },
       "{Alt-P}", true},
      {"Kopy",
       [](LaidOutRig& r) {
         r.s.dirs.secondFon = r.NewDirectory(kEntries, "K");
         r.PutCursorOn(2);
       },
       "{Alt-K}", true},
      {"cursor moves", at(2, 1), "{Down}{PgDn}{End}", false},
      {"a character the column refuses", at(2, 49), "a", false},
      {"the character already there", at(2, 1), "E", false},
      {"Del outside a text field", at(2, 49), "{Del}", false},
      {"Move refused without marks", at(2, 1), "{Alt-M}", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LaidOutRig rig;
    c.setUp(rig);
    FinishCommand(rig.s);
    EXPECT_EQ(rig.ChangedMark(), "");
    Press(rig, c.keys);
    EXPECT_EQ(rig.ChangedMark(), c.changes ? "Changed" : "");
    EXPECT_EQ(rig.fon().changed, c.changes);
    if (!c.changes) continue;
    Press(rig, "{^U}");
    EXPECT_FALSE(rig.fon().changed);
    EXPECT_EQ(rig.ChangedMark(), "");
  }
}

}  // namespace
}  // namespace drx::test
