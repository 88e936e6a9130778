#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/main_loop.h"
#include "editor_rig.h"

namespace drx::test {
namespace {

// Runs the loop over the keys; true when it returned (eXit), false when the
// keys ran out.
bool RunKeys(EditorRig& rig, std::string_view keys) {
  rig.host.terminal.Type(keys);
  try {
    RunMainLoop(rig.s);
    return true;
  } catch (const ProgramEnd&) {
    return false;
  }
}

TEST(MainLoop, KeysWithoutMeaningBeepOrAreIgnored) {
  struct Case {
    const char* keys;
    int beeps;
  };
  const Case cases[] = {
      {"{Esc}", 1},
      {"{Del}", 1},
      {"{Ins}", 1},
      {"{Bksp}", 1},
      {"{^G}", 1},
      {"{^V}", 1},
      {"{^Y}", 1},
      {"Z", 1},
      {"{F7}", 1},
      {"R{Alt-R}", 1},
      {"R{F7}", 1},
      {"R{^L}{^P}{^W}", 0},
      {"{F2}", 0},  // clearing marks that are off says nothing
      // Function and cursor keys with a modifier have no meaning here, in
      // either mode, and only F1 and Alt-H open help: Shift-F3, Ctrl-F1,
      // Alt-F4, Ctrl-F6, Shift-F2, F11, F12, Ctrl-Up, Alt-Down.
      {"\x1b[1;2R", 1},
      {"\x1b[1;5P", 1},
      {"\x1b[1;3S", 1},
      {"\x1b[17;5~", 1},
      {"\x1b[1;2Q", 1},
      {"\x1b[23~", 1},
      {"\x1b[24~", 1},
      {"\x1b[1;5A", 1},
      {"\x1b\x1b[B", 1},
      {"R\x1b[1;2R\x1b[1;5P\x1b[11;2~", 3},
      {"\x1b[1;2B\x1b[1;2C", 0},  // Shift with a cursor key is the key
  };
  for (const Case& c : cases) {
    EditorRig rig;
    EXPECT_FALSE(RunKeys(rig, c.keys));
    EXPECT_EQ(rig.host.terminal.bells, c.beeps) << c.keys;
    EXPECT_FALSE(rig.fon().changed) << c.keys;
    EXPECT_TRUE(rig.helpTopics.empty()) << c.keys;
  }
}

TEST(MainLoop, ModesAndTheStatusLine) {
  EditorRig rig;
  RunKeys(rig, "r");
  EXPECT_FALSE(rig.s.screen.commandMode);
  EXPECT_EQ(rig.ScreenText(3, 72, 7), "EDIT   ");
  EXPECT_EQ(rig.ScreenText(25, 9, 5), " Edit");
  RunKeys(rig, "ab{Esc}");  // typed into the Name in place
  EXPECT_TRUE(rig.s.screen.commandMode);
  EXPECT_EQ(rig.Name(1), "ab");
  EXPECT_EQ(rig.ScreenText(5, 8, 2), "ab");
  EXPECT_EQ(rig.ScreenText(3, 72, 7), "COMMAND");
  EXPECT_TRUE(rig.fon().changed);
  EXPECT_EQ(rig.host.terminal.bells, 0);
}

TEST(MainLoop, CommandLettersInEitherCaseAndAltLettersInEditMode) {
  struct Case {
    const char* keys;
    int view;
    const char* name1;
  };
  const Case cases[] = {
      // clang-format off
      {"o", 1, "E1"},      {"O", 1, "E1"},         {"R{Alt-O}", 1, "E1"}, {"Ro", 0, "o1"},
      {"c", 0, ""},        {"R{Alt-C}", 0, ""},    {"C{^U}", 0, "E1"},    {"R{Alt-C}{^U}", 0, "E1"},
      // clang-format on
      {"R{Alt-C}{Alt-U}", 0, "E1"},
  };
  for (const Case& c : cases) {
    EditorRig rig;
    RunKeys(rig, c.keys);
    EXPECT_EQ(rig.s.dirs.columnView, c.view) << c.keys;
    EXPECT_EQ(rig.Name(1), c.name1) << c.keys;
    EXPECT_EQ(rig.host.terminal.bells, 0) << c.keys;
  }
}

// The key map: each command letter in COMMAND mode (either case), its Alt
// letter in EDIT mode, and ^U and Alt-U for Undo.
TEST(MainLoop, EachCommandLetterAndItsAltLetterMeanTheirCommand) {
  using C = Command;
  const struct {
    char letter;
    Command command;
  } cases[] = {
      {'A', C::FindAgain},       {'C', C::ClearEntries},     {'D', C::DuplicateFields},
      {'E', C::ExchangeBlock},   {'F', C::FindText},         {'I', C::InsertLines},
      {'K', C::KopyOtherBlock},  {'L', C::LoadNewDirectory}, {'M', C::MoveBlock},
      {'P', C::PackBlock},       {'Q', C::QuitDirectory},    {'S', C::SortMarkedBlock},
      {'W', C::SwitchDirectory}, {'X', C::ExitProgram},      {'U', C::Undo},
  };
  for (const auto& c : cases) {
    const KeyCode alt = Extended(LetterScanCode(c.letter));
    const auto lower = static_cast<std::uint8_t>(c.letter + 32);
    const KeyCode letters[] = {static_cast<KeyCode>(LetterScanCode(c.letter) << 8 | c.letter),
                               static_cast<KeyCode>(LetterScanCode(c.letter) << 8 | lower)};
    for (KeyCode key : letters) {
      const KeyMeaning m = MeaningOfKey(key, true);
      if (c.command == C::Undo) {  // COMMAND mode has Undo as ^U only
        EXPECT_EQ(m.kind, KeyMeaning::Refused) << c.letter;
        continue;
      }
      EXPECT_EQ(m.kind, KeyMeaning::Run) << c.letter;
      EXPECT_EQ(m.command, c.command) << c.letter;
      // In EDIT mode the letter is typed.
      EXPECT_EQ(MeaningOfKey(key, false).command, C::TypeCharacter) << c.letter;
    }
    const KeyMeaning m = MeaningOfKey(alt, false);
    EXPECT_EQ(m.kind, KeyMeaning::Run) << "Alt-" << c.letter;
    EXPECT_EQ(m.command, c.command) << "Alt-" << c.letter;
  }
  for (bool commandMode : {true, false}) {
    const KeyMeaning undo = MeaningOfKey(21, commandMode);  // ^U
    EXPECT_EQ(undo.kind, KeyMeaning::Run);
    EXPECT_EQ(undo.command, C::Undo);
  }
}

// Through the loop: the routines of the commands of the layers above run,
// each once; the editor's own run here and go nowhere else.
TEST(MainLoop, CommandsOfTheLayersAboveRunTheirRoutinesAndTheEditorsOwnDoNot) {
  using C = Command;
  const struct {
    const char* keys;
    Command command;
    bool above;
  } cases[] = {
      {"A", C::FindAgain, true},        {"R{Alt-A}", C::FindAgain, true},
      {"D", C::DuplicateFields, true},  {"R{Alt-D}", C::DuplicateFields, true},
      {"F", C::FindText, true},         {"R{Alt-F}", C::FindText, true},
      {"L", C::LoadNewDirectory, true}, {"R{Alt-L}", C::LoadNewDirectory, true},
      {"Q", C::QuitDirectory, true},    {"R{Alt-Q}", C::QuitDirectory, true},
      {"S", C::SortMarkedBlock, true},  {"R{Alt-S}", C::SortMarkedBlock, true},
      {"W", C::SwitchDirectory, true},  {"R{Alt-W}", C::SwitchDirectory, true},
      {"X", C::ExitProgram, true},      {"R{Alt-X}", C::ExitProgram, true},
      {"C", C::ClearEntries, false},    {"E", C::ExchangeBlock, false},
      {"I", C::InsertLines, false},     {"K", C::KopyOtherBlock, false},
      {"M", C::MoveBlock, false},       {"P", C::PackBlock, false},
      {"{^U}", C::Undo, false},
  };
  for (const auto& c : cases) {
    EditorRig rig;
    rig.Mark(5, 6);  // so that those needing marks get as far as their routines
    EXPECT_EQ(RunKeys(rig, c.keys), c.command == C::ExitProgram) << c.keys;
    EXPECT_EQ(rig.ran, c.above ? std::vector<Command>{c.command} : std::vector<Command>{})
        << c.keys;
  }
}

// The dispatcher runs each of the editor's own commands. With no marks and
// one directory each but Clear refuses at once, its help topic set; Clear
// clears the cursor entry, its topic that of the backup it takes.
TEST(MainLoop, TheDispatcherRunsTheEditorsOwnCommands) {
  using C = Command;
  const struct {
    Command command;
    Topic topic;
    const char* name1;
  } cases[] = {
      {C::ClearEntries, Topic::UndoBackup, ""},
      {C::ExchangeBlock, Topic::ExchangeBlock, "E1"},
      {C::InsertLines, Topic::InsertLines, "E1"},
      {C::KopyOtherBlock, Topic::KopyOtherBlock, "E1"},
      {C::MoveBlock, Topic::MoveBlock, "E1"},
      {C::PackBlock, Topic::PackBlock, "E1"},
      {C::Undo, Topic::Undo, "E1"},
  };
  for (const auto& c : cases) {
    EditorRig rig;
    try {
      DispatchCommand(rig.s, c.command, 0);
    } catch (const ReturnToMainLoopSignal&) {
      // Insert gives up: no empty lines
    }
    EXPECT_EQ(rig.s.screen.helpTopic, c.topic) << c.command;
    EXPECT_EQ(rig.Name(1), c.name1) << c.command;
    EXPECT_TRUE(rig.ran.empty()) << c.command;
  }
}

TEST(MainLoop, CursorAndMarkKeysWorkInBothModes) {
  struct Case {
    const char* keys;
    int page, row, column;
  };
  const Case cases[] = {
      // clang-format off
      {"{^X}{^X}{^D}", 1, 3, 2},   {"{Down}{Down}{Right}", 1, 3, 2}, {"{^X}{^E}", 1, 1, 1},
      {"{^D}{^S}", 1, 1, 1},       {"{^C}", 2, 1, 1},                {"{^C}{^R}", 1, 1, 1},
      {"{^B}", 20, 1, 1},          {"{^B}{^T}", 1, 1, 1},            {"{^I}", 1, 1, 29},
      {"{Tab}{S-Tab}", 1, 1, 1},   {"{^F}", 1, 1, 4},               {"{^F}{^A}", 1, 1, 1},
      {"{End}", 1, 1, 27},         {"{End}{Home}", 1, 1, 1},         {"{Enter}", 1, 2, 1},
      {"{C-PgDn}{C-PgUp}", 1, 1, 1}, {"{PgDn}{PgUp}{PgUp}", 20, 1, 1}, {"{C-Right}{C-Left}", 1, 1, 1},
      // clang-format on
  };
  for (const char* mode : {"", "R"}) {
    for (const Case& c : cases) {
      EditorRig rig;
      rig.SetName(1, "E1 X");
      RunKeys(rig, std::string(mode) + c.keys);
      const std::string what = std::string(mode) + c.keys;
      EXPECT_EQ(rig.s.dirs.currentPage, c.page) << what;
      EXPECT_EQ(rig.s.dirs.cursorRow, c.row) << what;
      EXPECT_EQ(rig.s.dirs.cursorColumn, c.column) << what;
      EXPECT_EQ(rig.host.terminal.bells, 0) << what;
    }
    EditorRig rig;
    RunKeys(rig, std::string(mode) + "{Down}{F3}{Down}{F4}");
    EXPECT_EQ(rig.ScreenText(3, 13, 12), "ON (2:3)    ") << mode;
    RunKeys(rig, "{F6}");
    EXPECT_EQ(rig.ScreenText(3, 13, 12), "ON (1:200)  ") << mode;
    RunKeys(rig, "{F2}");
    EXPECT_EQ(rig.ScreenText(3, 13, 12), "OFF         ") << mode;
  }
}

TEST(MainLoop, HelpKeysOpenTheTopicAndAreNotRepeated) {
  EditorRig rig;
  RunKeys(rig, "{F1}{Down}R{Alt-H}{Down}");
  EXPECT_EQ(rig.helpTopics, (std::vector<Topic>{Topic::MainScreen, Topic::MainScreen}));
  EXPECT_EQ(rig.s.dirs.cursorRow, 3);
  EXPECT_EQ(rig.host.terminal.bells, 0);
}

TEST(MainLoop, HighCharactersReachTheFieldsCharSet) {
  EditorRig rig;
  RunKeys(rig, "R\x82{Tab}\x82\xFF");  // é in the Name, then in the Number; 255 nowhere
  EXPECT_EQ(rig.fon().Entry(1).Text(1), 0x82);
  EXPECT_EQ(rig.fon().Entry(1).Text(30), 0x90);  // the Number stores capitals
  EXPECT_EQ(rig.host.terminal.bells, 1);
}

TEST(MainLoop, InsKeyInEditMode) {
  EditorRig rig;
  RunKeys(rig, "R{Ins}");
  EXPECT_TRUE(rig.s.screen.insertMode);
  EXPECT_EQ(rig.s.ui.term.screen.cursorShape, CursorShape::Block);
  RunKeys(rig, "z");  // inserted, as typed
  EXPECT_EQ(rig.Name(1), "zE1");
  RunKeys(rig, "{^V}");
  EXPECT_FALSE(rig.s.screen.insertMode);
  EXPECT_EQ(rig.s.ui.term.screen.cursorShape, CursorShape::Normal);
}

// An exit that the user cancels.
struct ExitCancelled : EditorRig {
  ExitCancelled() {
    editor.commandRoutines[NumberOf(Command::ExitProgram)] = [this] {
      ++asked;
      ReturnToMainLoop();
    };
  }
  int asked = 0;
};

TEST(MainLoop, ExitLeavesTheLoopAndACancelledExitResumesIt) {
  {
    EditorRig rig;  // X's routine only noted: it returns, and the loop ends
    EXPECT_TRUE(RunKeys(rig, "{Down}X{Down}"));
    EXPECT_EQ(rig.s.dirs.cursorRow, 2);
    EXPECT_EQ(rig.host.terminal.bells, 0);
  }
  for (const char* keys : {"{Down}X{Down}", "R{Down}{Alt-X}{Down}"}) {
    ExitCancelled rig;
    const bool editMode = keys[0] == 'R';
    EXPECT_FALSE(RunKeys(rig, std::string(keys) + "{F1}"));
    EXPECT_EQ(rig.asked, 1) << keys;
    // The loop's own topic again.
    EXPECT_EQ(rig.helpTopics, std::vector<Topic>{Topic::MainScreen}) << keys;
    EXPECT_EQ(rig.s.dirs.cursorRow, 3) << keys;
    EXPECT_EQ(rig.s.screen.commandMode, !editMode) << keys;
  }
}

TEST(MainLoop, PagingAndTheViewSwitchRedrawTheScreen) {
  EditorRig rig;
  RunKeys(rig, "{PgDn}O{Down}");
  EXPECT_EQ(rig.ScreenText(2, 8, 2), " 2");
  EXPECT_EQ(rig.ScreenText(4, 2, 76),
            "[D]   Name                            Password        LastCall    Total  P D");
  EXPECT_EQ(rig.ScreenText(5, 2, 9), "11    E11");
  EXPECT_EQ(rig.ScreenText(5, 68, 5), "    0");  // Total calls under its header
  EXPECT_EQ(rig.s.ui.term.screen.cursorRow, 6);
  EXPECT_EQ(rig.s.ui.term.screen.cursorCol, 8);
  RunKeys(rig, "o");
  EXPECT_EQ(rig.ScreenText(4, 2, 76),
            "[D]   Name                             Number          Port       Script    ");
  EXPECT_EQ(rig.ScreenText(5, 56, 6), "  2400");  // the baud under Port
}

// A paste in COMMAND mode is refused as a whole: one beep, and none of its
// letters runs as a command (C clears, O switches the view, R enters EDIT
// mode, X exits); a key typed after it is a command again.
TEST(MainLoop, APasteInCommandModeChangesNothing) {
  for (const char* paste : {"Copper Kettle", "rabc", "x", "o\ro\x1bO", ""}) {
    SCOPED_TRACE(testing::PrintToString(std::string(paste)));
    EditorRig rig;
    const std::vector<Cell> before = rig.s.ui.term.screen.Cells();
    EXPECT_FALSE(RunKeys(rig, std::string("{Paste}") + paste + "{/Paste}"));
    EXPECT_EQ(rig.host.terminal.bells, 1);
    EXPECT_TRUE(rig.s.screen.commandMode);
    EXPECT_EQ(rig.s.dirs.columnView, 0);
    EXPECT_EQ(rig.Name(1), "E1");
    EXPECT_FALSE(rig.fon().changed);
    EXPECT_TRUE(rig.s.ui.term.screen.Cells() == before);
    EXPECT_TRUE(rig.messages.empty());
    RunKeys(rig, "o");
    EXPECT_EQ(rig.s.dirs.columnView, 1);
  }
  // A paste whose closing bracket never comes ends when its bytes stop; the
  // key typed a while later is a command again.
  EditorRig rig;
  EXPECT_FALSE(RunKeys(rig, "{Paste}Copper Kettle{Wait 5000}o"));
  EXPECT_EQ(rig.host.terminal.bells, 1);
  EXPECT_EQ(rig.Name(1), "E1");
  EXPECT_EQ(rig.s.dirs.columnView, 1);
  EXPECT_FALSE(rig.s.ui.term.pasting);
}

// In EDIT mode a paste is typed, character by character, under the rules of
// the field under the cursor; controls inside it (Enter, line feed, Tab,
// Esc, sequences) are dropped, so it neither leaves EDIT mode nor moves on.
TEST(MainLoop, APasteInEditModeIsTypedIntoTheField) {
  struct Case {
    const char* keys;
    const char* name;
    const char* number;  // the first 12 of the Number
  } cases[] = {
      {"R{Paste}Copper Kettle{/Paste}", "Copper Kettle", "            "},
      {"R{Paste}Cop\rper\n K\tet\x1b[Atle\x1b{/Paste}", "Copper Kettle", "            "},
      {"R{Tab}{Paste}555-1234 ext{/Paste}", "E1", "555-1234 EXT"},  // the Number takes capitals
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.keys)));
    EditorRig rig;
    EXPECT_FALSE(RunKeys(rig, c.keys));
    EXPECT_EQ(rig.Name(1), c.name);
    EXPECT_EQ(std::string(rig.fon().Entry(1).View(el::kNumber, 12)), c.number);
    EXPECT_FALSE(rig.s.screen.commandMode);
    EXPECT_EQ(rig.s.dirs.cursorRow, 1);
    EXPECT_EQ(rig.host.terminal.bells, 0);
  }
}

// A paste longer than the fields it goes into is refused with one beep for
// the whole paste, not one for each character that does not fit; each
// paste has its own.
TEST(MainLoop, APasteThatDoesNotFitBeepsOnce) {
  const std::string paste = "{Paste}" + std::string(2000, 'k') + "{/Paste}";
  struct Case {
    std::string keys;
    int beeps;
  } cases[] = {
      {"R" + paste, 1},
      {"R" + paste + paste, 2},
      {"R" + paste + "{Home}{Down}" + paste, 2},
      {"R{Paste}" + std::string(2000, 'k') + "{Wait 5000}q", 2},  // and a key typed after it
  };
  for (const Case& c : cases) {
    EditorRig rig;
    EXPECT_FALSE(RunKeys(rig, c.keys));
    EXPECT_EQ(rig.host.terminal.bells, c.beeps);
    EXPECT_EQ(rig.Name(1), std::string(27, 'k'));
  }
}

}  // namespace
}  // namespace drx::test
