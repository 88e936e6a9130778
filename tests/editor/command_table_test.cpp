#include "editor/command_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "base/control.h"
#include "editor/main_loop.h"
#include "editor_rig.h"

namespace drx::test {
namespace {

// A binding spelt out for one mode (1 COMMAND, 2 EDIT), after the first
// key of a two-key command (0: none).
using ModeKey = std::tuple<KeyCode, int, KeyCode>;  // prefix, mode, key

std::set<ModeKey> Expand(KeyModes modes, KeyCode key, KeyCode prefix = 0) {
  std::set<ModeKey> out;
  for (int mode : {1, 2})
    if (static_cast<int>(modes) & mode) out.insert({prefix, mode, key});
  return out;
}

// Every (prefix, mode, key) the table binds, the text typed in EDIT mode
// aside.
std::set<ModeKey> TableBindings() {
  std::set<ModeKey> out;
  for (const CommandRow& row : CommandRows())
    for (const KeyBinding& b : row.keys)
      if (b.modes != KeyModes::None && b.key != kAnyCharacter)
        out.merge(Expand(b.modes, b.key, row.prefix));
  return out;
}

TEST(CommandTable, EveryCommandHasOneRowAtItsNumber) {
  std::set<std::string_view> names;
  for (std::size_t n = 0; n < kCommands; ++n) {
    const auto c = static_cast<Command>(n);
    EXPECT_EQ(RowOf(c).command, c) << n;
    EXPECT_TRUE(names.insert(RowOf(c).name).second) << RowOf(c).name;
  }
  EXPECT_EQ(CommandRows().size(), kCommands);
}

// No two rows bind the same key in the same mode; none binds a key the main
// loop keeps for itself (R, Esc, Ins) or a help key; a command letter is
// bound as its capital, with Alt and the letter in EDIT mode; every row
// but one reached through others has a key.
TEST(CommandTable, KeysAreUniqueAndLeaveTheLoopsOwnAlone) {
  std::map<std::tuple<KeyCode, int, KeyCode>, Command> seen;  // prefix, mode, key
  const KeyCode loopKeys[] = {LetterKey('R'), LetterKey('r'), key::Esc,
                              key::Ins,       key::F1,        AltKey('H')};
  for (const CommandRow& row : CommandRows()) {
    int bound = 0;
    for (const KeyBinding& b : row.keys) {
      if (b.modes == KeyModes::None) continue;
      ++bound;
      for (const auto& [prefix, mode, key] : Expand(b.modes, b.key, row.prefix)) {
        const auto [it, fresh] = seen.insert({{prefix, mode, key}, row.command});
        EXPECT_TRUE(fresh) << row.name << " and " << RowOf(it->second).name << " share key "
                           << std::hex << key << " in mode " << mode;
      }
      for (KeyCode loop : loopKeys) EXPECT_NE(b.key, loop) << row.name;
      const std::uint8_t c = KeyChar(b.key);
      // (A second key is the same key in both modes.)
      if (row.prefix == 0 && b.key != kAnyCharacter && c >= 'A' && c <= 'Z') {
        EXPECT_EQ(b.modes, KeyModes::Command) << row.name;
        EXPECT_EQ(CommandOfKey(CommandRows(), false, row.prefix, AltKey(static_cast<char>(c))),
                  row.command)
            << row.name;
      }
      EXPECT_FALSE(c >= 'a' && c <= 'z') << row.name << ": a letter is bound as its capital";
    }
    EXPECT_GT(bound, 0) << row.name;
  }
}

TEST(CommandTable, TopicsAreTopicsOfTheHelpFile) {
  std::ifstream in(std::string(DRX_SOURCE_DIR) + "/data/DRX.HLP");
  ASSERT_TRUE(in);
  std::set<int> markers;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("@@ ", 0) == 0) markers.insert(std::stoi(line.substr(3)));
  }
  std::set<Topic> topics;
  for (const CommandRow& row : CommandRows()) {
    if (!row.topic) continue;
    EXPECT_TRUE(markers.count(NumberOf(*row.topic))) << row.name;
    EXPECT_NE(*row.topic, Topic::MainScreen) << row.name << ": no topic is the main screen's";
    EXPECT_TRUE(topics.insert(*row.topic).second) << row.name << ": a topic of its own";
  }
}

TEST(CommandTable, KeysMapToTheirCommands) {
  const auto rows = CommandRows();
  struct Case {
    bool commandMode;
    KeyCode key;
    std::optional<Command> command;
  } cases[] = {
      {true, LetterKey('M'), Command::MoveBlock},
      {true, LetterKey('m'), Command::MoveBlock},
      {false, LetterKey('m'), Command::TypeCharacter},
      {false, AltKey('M'), Command::MoveBlock},
      {true, AltKey('M'), std::nullopt},
      {true, key::Del, std::nullopt},
      {false, key::Del, Command::DeleteUnderCursor},
      {true, TranslateByChar(4), Command::CursorRight},  // ^D
      {false, TranslateByChar(25), Command::ClearToFieldEnd},
      {true, TranslateByChar(21), Command::Undo},
      {false, AltKey('U'), Command::Undo},
      {true, LetterKey('U'), std::nullopt},
      {false, TranslateByChar(0xE9), Command::TypeCharacter},
      {false, TranslateByChar(11), std::nullopt},  // ^K: only the first of two keys
  };
  for (const Case& c : cases)
    EXPECT_EQ(CommandOfKey(rows, c.commandMode, 0, c.key), c.command)
        << std::hex << c.key << " in " << (c.commandMode ? "COMMAND" : "EDIT");

  // After ^K the second key as typed: S in either case and ^S save, in
  // both modes; ^S's translation (Left), Alt-S and other keys do not.
  const KeyCode ctrlK = TranslateByChar(11);
  const struct {
    KeyCode key;
    std::optional<Command> command;
  } second[] = {
      {LetterKey('S'), Command::SaveAndStay},
      {LetterKey('s'), Command::SaveAndStay},
      {CtrlKey('S'), Command::SaveAndStay},
      {key::Left, std::nullopt},
      {AltKey('S'), std::nullopt},
      {LetterKey('D'), std::nullopt},
      {CtrlKey('K'), std::nullopt},
  };
  for (bool commandMode : {true, false}) {
    EXPECT_TRUE(IsPrefixKey(rows, commandMode, ctrlK));
    for (const auto& c : second)
      EXPECT_EQ(CommandOfKey(rows, commandMode, ctrlK, c.key), c.command)
          << std::hex << c.key << " in " << (commandMode ? "COMMAND" : "EDIT");
  }
}

// A two-key command is a row with a prefix: the first key alone is no
// command, the second means it only after the first (either case).
TEST(CommandTable, ATwoKeyCommandIsARowWithAPrefix) {
  const CommandRow rows[] = {
      {Command::SortMarkedBlock, "Sort", {{{KeyModes::Both, LetterKey('S')}}}, CtrlKey('K')},
      {Command::SwitchView, "View", {{{KeyModes::Command, LetterKey('S')}}}},
  };
  EXPECT_TRUE(IsPrefixKey(rows, true, CtrlKey('K')));
  EXPECT_TRUE(IsPrefixKey(rows, false, CtrlKey('K')));
  EXPECT_FALSE(IsPrefixKey(rows, true, LetterKey('S')));
  for (bool commandMode : {true, false}) {
    EXPECT_EQ(CommandOfKey(rows, commandMode, CtrlKey('K'), LetterKey('S')),
              Command::SortMarkedBlock);
    EXPECT_EQ(CommandOfKey(rows, commandMode, CtrlKey('K'), LetterKey('s')),
              Command::SortMarkedBlock);
    EXPECT_EQ(CommandOfKey(rows, commandMode, CtrlKey('K'), LetterKey('X')), std::nullopt);
    EXPECT_EQ(CommandOfKey(rows, commandMode, 0, CtrlKey('K')), std::nullopt);
  }
  EXPECT_EQ(CommandOfKey(rows, true, 0, LetterKey('S')), Command::SwitchView);
  EXPECT_EQ(CommandOfKey(rows, false, 0, LetterKey('S')), std::nullopt);

  // The main loop reads a second key after the first; one that completes
  // no command beeps, but Esc and the help keys, which give the first key
  // up without a word.
  for (bool commandMode : {true, false}) {
    EXPECT_EQ(MeaningOfKey(CtrlKey('K'), commandMode, 0, rows).kind, KeyMeaning::Prefix);
    const KeyMeaning run = MeaningOfKey(LetterKey('s'), commandMode, CtrlKey('K'), rows);
    EXPECT_EQ(run.kind, KeyMeaning::Run);
    EXPECT_EQ(run.command, Command::SortMarkedBlock);
    for (KeyCode cancel : {key::Esc, key::F1, AltKey('H')})
      EXPECT_EQ(MeaningOfKey(cancel, commandMode, CtrlKey('K'), rows).kind, KeyMeaning::Ignored);
    for (KeyCode other : {LetterKey('X'), key::F2, AltKey('S'), TranslateByChar(13)})
      EXPECT_EQ(MeaningOfKey(other, commandMode, CtrlKey('K'), rows).kind, KeyMeaning::Refused);
  }
}

// A row with neither a handler of the editor's nor a routine filled in (or
// with both) fails the start-up's check.
TEST(CommandTable, ARowWithoutAHandlerFailsTheCheck) {
  EditorState editor;
  EXPECT_EQ(IncompleteCommand(editor), Command::FindText);  // the first row of a layer above
  EXPECT_THROW(CheckCommandTable(editor), InternalFailure);
  for (const CommandRow& row : CommandRows())
    if (!row.handler) editor.commandRoutines[NumberOf(row.command)] = [] {};
  EXPECT_EQ(IncompleteCommand(editor), std::nullopt);
  EXPECT_NO_THROW(CheckCommandTable(editor));
  editor.commandRoutines[NumberOf(Command::MoveBlock)] = [] {};
  EXPECT_EQ(IncompleteCommand(editor), Command::MoveBlock);
}

// The dispatcher's order: the help topic first, then the marks guard (so
// F1 in its message shows the command's help), then the handler.
TEST(CommandTable, TheTopicIsSetBeforeTheMarksGuard) {
  struct TopicAtMessage : EditorRig {
    std::vector<Topic> topics;
    void ShowMessage(Message m) override {
      EditorRig::ShowMessage(m);
      topics.push_back(s.screen.helpTopic);
    }
  };
  int guarded = 0;
  for (const CommandRow& row : CommandRows()) {
    if (!row.needsMarks) continue;
    ++guarded;
    TopicAtMessage rig;
    DispatchCommand(rig.s, row.command, 0);
    EXPECT_EQ(rig.messages, std::vector<Message>{Message::NoMarks}) << row.name;
    EXPECT_EQ(rig.topics, std::vector<Topic>{row.topic.value_or(Topic::MainScreen)}) << row.name;
    EXPECT_TRUE(rig.ran.empty()) << row.name;
    EXPECT_FALSE(rig.fon().changed) << row.name;
    // Marked, it runs.
    TopicAtMessage marked;
    marked.Mark(5, 6);
    marked.MakeEmpty(5);  // something for Pack to gather
    marked.PutCursorOn(9);
    DispatchCommand(marked.s, row.command, 0);
    EXPECT_TRUE(marked.fon().changed || !marked.ran.empty()) << row.name;
  }
  EXPECT_EQ(guarded, 5);
}

// --- The key lists of the manual page and the help file --------------------

// A key as the lists name it, translated as the program reads it.
std::vector<KeyCode> KeysNamed(std::string name) {
  static const std::map<std::string, std::vector<KeyCode>> kNamed = {
      {"Up", {key::Up}},
      {"Down", {key::Down}},
      {"Left", {key::Left}},
      {"Right", {key::Right}},
      {"arrows", {key::Up, key::Down, key::Left, key::Right}},
      {"PgUp", {key::PgUp}},
      {"PgDn", {key::PgDn}},
      {"Ctrl-PgUp", {key::CtrlPgUp}},
      {"Ctrl-PgDn", {key::CtrlPgDn}},
      {"Home", {key::Home}},
      {"End", {key::End}},
      {"Tab", {TranslateByChar(9)}},
      {"Shift-Tab", {key::ShiftTab}},
      {"Ctrl-Right", {key::CtrlRight}},
      {"Ctrl-Left", {key::CtrlLeft}},
      {"Enter", {TranslateByChar(13)}},
      {"Ins", {key::Ins}},
      {"Del", {key::Del}},
      {"Backspace", {TranslateByChar(8)}},
      {"F1", {key::F1}},
      {"F2", {key::F2}},
      {"F3", {key::F3}},
      {"F4", {key::F4}},
      {"F6", {key::F6}},
  };
  if (name.size() == 2 && name[0] == '^' && name[1] >= 'A' && name[1] <= 'Z')
    return {TranslateByChar(static_cast<std::uint8_t>(name[1] - '@'))};
  if (name.size() == 5 && name.rfind("Alt-", 0) == 0) return {AltKey(name[4])};
  const auto it = kNamed.find(name);
  if (it == kNamed.end()) ADD_FAILURE() << "a key the test does not know: " << name;
  return it == kNamed.end() ? std::vector<KeyCode>{} : it->second;
}

// A key named in a list, after the first key of a two-key command (0:
// none).
struct NamedKey {
  KeyCode prefix = 0;
  KeyCode key = 0;
};

// The second key of a two-key command as typed, untranslated: ^S is ^S.
KeyCode SecondKeyNamed(const std::string& name) {
  if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z') return LetterKey(name[0]);
  if (name.size() == 2 && name[0] == '^' && name[1] >= 'A' && name[1] <= 'Z')
    return CtrlKey(name[1]);
  ADD_FAILURE() << "a second key the test does not know: " << name;
  return 0;
}

// The keys of a list's key column: names parted by commas, "or" and
// brackets ("PgUp, PgDn (^R, ^C)", "F1 or Alt-H"); a first key of two and
// the second after a blank ("^K S").
std::vector<NamedKey> KeysOf(const std::string& text) {
  std::vector<NamedKey> keys;
  std::istringstream words(std::regex_replace(text, std::regex("[,()]"), " "));
  for (std::string w; words >> w;) {
    if (w == "or") continue;
    const std::vector<KeyCode> named = KeysNamed(w);
    if (named.size() == 1 && IsPrefixKey(CommandRows(), true, named[0])) {
      std::string second;
      EXPECT_TRUE(words >> second) << "a first key alone: " << text;
      keys.push_back({named[0], SecondKeyNamed(second)});
      continue;
    }
    for (KeyCode k : named) keys.push_back({0, k});
  }
  return keys;
}

// The keys documented, as (mode, key): a command letter is the letter in
// COMMAND mode and Alt and the letter in EDIT mode. The help keys are left
// out (they are ReadKeyWithHelp's, wherever a key is read).
struct Documented {
  std::set<ModeKey> keys;
  void Add(KeyModes modes, const std::vector<KeyCode>& ks) {
    for (KeyCode k : ks)
      if (k != key::F1 && k != AltKey('H')) keys.merge(Expand(modes, k));
  }
  void AddNamed(KeyModes modes, const std::vector<NamedKey>& ks) {
    for (const NamedKey& k : ks)
      if (k.prefix != 0 || (k.key != key::F1 && k.key != AltKey('H')))
        keys.merge(Expand(modes, k.key, k.prefix));
  }
  void AddLetter(char letter) {
    Add(KeyModes::Command, {LetterKey(letter)});
    Add(KeyModes::Edit, {AltKey(letter)});
  }
};

// What the lists must show: the table's keys and those the main loop keeps
// (R, and Ins or ^V); Esc is told about in the text, not in a list.
std::set<ModeKey> ExpectedKeys() {
  std::set<ModeKey> keys = TableBindings();
  keys.insert({0, 1, LetterKey('R')});
  keys.insert({0, 2, key::Ins});
  return keys;
}

std::string Describe(const std::set<ModeKey>& keys) {
  std::ostringstream os;
  for (const auto& [prefix, mode, key] : keys) {
    os << " " << (mode == 1 ? "COMMAND:" : "EDIT:") << std::hex;
    if (prefix != 0) os << "0x" << prefix << "+";
    os << "0x" << key;
  }
  return os.str();
}

void ExpectListsShowTheTable(const std::set<ModeKey>& documented) {
  const std::set<ModeKey> expected = ExpectedKeys();
  std::set<ModeKey> missing, extra;
  std::set_difference(expected.begin(), expected.end(), documented.begin(), documented.end(),
                      std::inserter(missing, missing.end()));
  std::set_difference(documented.begin(), documented.end(), expected.begin(), expected.end(),
                      std::inserter(extra, extra.end()));
  EXPECT_TRUE(missing.empty()) << "bound, not in the lists:" << Describe(missing);
  EXPECT_TRUE(extra.empty()) << "in the lists, not bound:" << Describe(extra);
}

std::vector<std::string> ReadLines(const std::string& path) {
  std::ifstream in(std::string(DRX_SOURCE_DIR) + path);
  EXPECT_TRUE(in) << path;
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

TEST(CommandTable, TheManualPagesKeyListsAreTheTables) {
  const std::vector<std::string> lines = ReadLines("/man/drx.1");
  Documented doc;
  std::string section;
  KeyModes modes = KeyModes::Both;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.rfind(".SH ", 0) == 0) section = line.substr(4);
    if (line == "In EDIT mode:") modes = KeyModes::Edit;
    if (line.rfind(".TP", 0) != 0 || i + 1 == lines.size()) continue;
    if (section != "COMMANDS" && section != "KEYS") continue;
    // The item's tag: .B keys, or .BR with keys and plain text in quotes.
    std::string tag = std::regex_replace(lines[i + 1], std::regex(R"(\\-)"), "-");
    if (tag.rfind(".B ", 0) != 0 && tag.rfind(".BR ", 0) != 0) continue;
    tag = tag.substr(tag.find(' ') + 1);
    std::string keyText, plain;
    bool quoted = false;
    for (char c : tag) {
      if (c == '"')
        quoted = !quoted;
      else
        (quoted ? plain : keyText) += c;
    }
    std::smatch also;
    if (std::regex_search(plain, also, std::regex(R"(also (\S+) in EDIT mode)")))
      doc.Add(KeyModes::Edit, KeysNamed(also[1]));
    if (section == "COMMANDS" && keyText.size() == 1) {
      doc.AddLetter(keyText[0]);
    } else {
      keyText = std::regex_replace(keyText, std::regex(" or "), ", ");
      doc.AddNamed(section == "COMMANDS" ? KeyModes::Both : modes, KeysOf(keyText));
    }
  }
  // R is COMMAND mode's only; it has no Alt-R.
  doc.keys.erase({0, 2, AltKey('R')});
  ExpectListsShowTheTable(doc.keys);
}

// The lines of a help topic's text.
std::vector<std::string> TopicLines(const std::vector<std::string>& file, int topic) {
  std::vector<std::string> out;
  bool in = false;
  for (const std::string& line : file) {
    if (line.rfind("@@ ", 0) == 0) {
      in = std::stoi(line.substr(3)) == topic;
      continue;
    }
    if (in) out.push_back(line);
  }
  return out;
}

// The key column of the first list after `heading` in a topic: its
// indented lines, up to the first that is not; the keys are what comes
// before the first gap of two blanks or more.
std::vector<std::string> KeyColumn(const std::vector<std::string>& lines,
                                   const std::string& heading) {
  std::vector<std::string> out;
  bool in = false;
  for (const std::string& line : lines) {
    if (line.rfind(heading, 0) == 0) {
      in = true;
      continue;
    }
    if (!in) continue;
    if (line.rfind("  ", 0) != 0) {
      if (out.empty()) continue;  // the heading's paragraph
      break;
    }
    const std::string text = line.substr(2);
    if (text.empty() || text[0] == ' ') continue;  // a description going on
    out.push_back(text.substr(0, text.find("  ")));
  }
  return out;
}

TEST(CommandTable, TheHelpFilesKeyListsAreTheTables) {
  const std::vector<std::string> file = ReadLines("/data/DRX.HLP");
  Documented doc;
  // The main screen's keys of both modes, the keys of Moving about and of
  // the marks, the editing keys of EDIT mode.
  for (const auto& [topic, heading] : {std::pair{Topic::MainScreen, "Keys that work the same"},
                                       std::pair{Topic::MovingAbout, "These keys work in"},
                                       std::pair{Topic::Marks, "Most commands work on"}}) {
    const std::vector<std::string> lines = TopicLines(file, NumberOf(topic));
    for (const std::string& keys : KeyColumn(lines, heading)) {
      doc.AddNamed(KeyModes::Both, KeysOf(keys));
    }
  }
  for (const std::string& keys :
       KeyColumn(TopicLines(file, NumberOf(Topic::EditingEntries)), "Editing keys:"))
    doc.AddNamed(KeyModes::Edit, KeysOf(keys));
  // Commands at a glance: the letters, and ^U (also Alt-U).
  std::map<std::string, char> letterOfName;
  const std::vector<std::string> glance = TopicLines(file, NumberOf(Topic::CommandsAtAGlance));
  const std::regex entry(R"(^  (\^[A-Z] \S+|\S+) +(\S+).*)");
  for (const std::string& line : glance) {
    std::smatch m;
    if (!std::regex_match(line, m, entry)) continue;
    const std::string keys = m[1];
    if (keys.size() == 1) {
      doc.AddLetter(keys[0]);
      std::string name = m[2];
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      letterOfName[name] = keys[0];
    } else {
      doc.AddNamed(KeyModes::Both, KeysOf(keys));
    }
  }
  for (const std::string& line : glance)
    if (line.find("(also Alt-U)") != std::string::npos) doc.Add(KeyModes::Edit, {AltKey('U')});
  doc.keys.erase({0, 2, AltKey('R')});
  ExpectListsShowTheTable(doc.keys);

  // The marks topic names the commands that need marks.
  std::set<Command> documented, needing;
  for (const std::string& line : TopicLines(file, NumberOf(Topic::Marks))) {
    if (line.rfind("Without marks, ", 0) != 0) continue;
    std::string names = line.substr(15, line.find(" show") - 15);
    names = std::regex_replace(names, std::regex(",| and "), " ");
    std::istringstream words(names);
    for (std::string w; words >> w;) {
      for (char& c : w) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      ASSERT_TRUE(letterOfName.count(w)) << w;
      documented.insert(*CommandOfKey(CommandRows(), true, 0, LetterKey(letterOfName[w])));
    }
  }
  for (const CommandRow& row : CommandRows())
    if (row.needsMarks) needing.insert(row.command);
  EXPECT_EQ(documented, needing);
}

}  // namespace
}  // namespace drx::test
