/*
 * Checks the help file DRX.HLP from two sides. One half parses the shipped file with a small
 * parser of its own and holds its content to limits, links, quoted messages and key names. The
 * other half feeds made-up files to OpenHelpFile, ReadHelpTopic and LayOutHelpLabels through a
 * HelpRig and looks at what they make of them. In those tests the file has to be on disk before
 * OpenHelpFile runs, because that call fills the topic table in HelpState which ReadHelpTopic then
 * uses. Injected faults are armed before or after the opening, depending on which step is meant to
 * fail.
 */
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "help_rig.h"

namespace drx::test {
namespace {

// Binary mode keeps each CR LF as two bytes, which the line end checks and the byte offsets below
// depend on. A file that cannot be opened gives an empty string, and so an empty topic map, which
// the comparison of topic numbers then catches.
std::string ShippedFile() {
  std::ifstream in(std::string(DRX_SOURCE_DIR) + "/data/DRX.HLP", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The shipped file read on its own terms, independently of the reader:
// every line a CR LF line, every topic within the limits, every limit
// checked rather than clipped.
struct RawTopic {
  std::string title;
  std::vector<int> links;
  std::vector<std::string> labels, lines;
};

// Works in two passes: the text is first cut into lines without their CR LF, then the lines are
// walked from marker to marker. A count line "3 2 4 7" means three lines of text and two links, to
// topics 4 and 7; two label lines and then the three text lines follow it. The EXPECT checks let
// the parse go on after a broken rule, so one run can report several.
std::map<int, RawTopic> ParseShipped(const std::string& file) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < file.size()) {
    const std::size_t lf = file.find('\n', start);
    EXPECT_NE(lf, std::string::npos) << "the file ends without a line end";
    // Without this stop the search result npos would be used as a position below, and the loop
    // would not end properly.
    if (lf == std::string::npos) break;
    EXPECT_TRUE(lf > start && file[lf - 1] == '\r') << "line without CR LF at byte " << lf;
    lines.push_back(file.substr(start, lf - start - 1));
    start = lf + 1;
  }
  std::map<int, RawTopic> topics;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // With position 0, rfind only matches at the start of the line. Whatever stands before the
    // first marker, or after the text lines a topic has announced, is skipped here.
    if (lines[i].rfind("@@ ", 0) != 0) continue;
    const int number = std::stoi(lines[i].substr(3));
    EXPECT_EQ(topics.count(number), 0u) << "topic " << number << " twice";
    RawTopic& t = topics[number];
    // The index moves on with every line used, so the outer loop resumes after this topic. at()
    // throws when the file ends in the middle of a topic, which fails the test instead of reading
    // past the end.
    t.title = lines.at(++i);
    std::istringstream count(lines.at(++i));
    // A count line that holds no number must not pass as valid. When the first read fails on a
    // word, l becomes 0 but k keeps its -1, and the check that k is at least 1 reports it.
    int l = -1, k = -1;
    count >> l >> k;
    EXPECT_GE(l, 0) << number;
    EXPECT_LE(l, 40) << number;
    EXPECT_GE(k, 1) << number;
    EXPECT_LE(k, 6) << number;
    // Stops at k targets or at the first one that cannot be read, so a line with too few targets
    // leaves links shorter than k and the next check fails.
    for (int j = 0, target; j < k && count >> target; ++j) t.links.push_back(target);
    EXPECT_EQ(static_cast<int>(t.links.size()), k) << number;
    for (int j = 0; j < k; ++j) t.labels.push_back(lines.at(++i));
    for (int j = 0; j < l; ++j) t.lines.push_back(lines.at(++i));
  }
  return topics;
}

TEST(ShippedHelpFile, EveryTopicWithinTheLimitsAndReachableFromTopicOne) {
  // The map is keyed by topic number, so the order of the topics in the file does not matter here.
  const std::map<int, RawTopic> topics = ParseShipped(ShippedFile());
  std::set<int> numbers;
  for (const auto& [n, t] : topics) numbers.insert(n);
  std::set<int> all;
  // Topic 0 is left out because it has no marker of its own: the reader gives it the text of topic
  // 1.
  for (int n = 1; n < kHelpTopics; ++n) all.insert(n);
  EXPECT_EQ(numbers, all);

  bool longerThanAPage = false;
  for (const auto& [n, t] : topics) {
    EXPECT_FALSE(t.title.empty()) << n;
    EXPECT_LE(t.title.size(), 75u) << n;
    // The limit per label is not enough by itself. Six labels of 15 characters make 90, while the
    // row of 78 columns needs 7 blanks around six labels and so has room for 71 characters.
    int total = 0;
    for (const std::string& label : t.labels) {
      EXPECT_FALSE(label.empty()) << n;
      EXPECT_LE(label.size(), 15u) << n << ": " << label;
      total += static_cast<int>(label.size());
    }
    // Room for a blank around every label, so none is ever shortened.
    EXPECT_LE(total, 78 - static_cast<int>(t.labels.size()) - 1) << n;
    // Target 0 is allowed, since it leads to topic 1.
    for (int target : t.links)
      EXPECT_TRUE(target >= 0 && target < kHelpTopics) << n << " -> " << target;
    for (const std::string& line : t.lines) {
      EXPECT_LE(line.size(), 75u) << n << ": " << line;
      // The unsigned type matters: with a signed char, a byte above 127 would turn negative and be
      // printed and compared as such. Tabs are refused as well, since they lie below 32.
      for (unsigned char c : line) EXPECT_TRUE(c >= 32 && c < 127) << n << ": " << line;
    }
    // The title and the rule below it take two rows of the 20 that a 25 row screen shows, so a
    // topic has to be paged from 19 lines of text on: 19 + 2 = 21. At least one shipped topic must
    // be that long.
    if (t.lines.size() + 2 > 20) longerThanAPage = true;
  }
  EXPECT_TRUE(longerThanAPage);

  std::set<int> reached{1};
  std::vector<int> todo{1};
  while (!todo.empty()) {
    const int n = todo.back();
    todo.pop_back();
    auto it = topics.find(n);
    // A target without a topic stays in the reached set although it leads nowhere. If it lies
    // outside the valid numbers, the comparison at the end fails.
    if (it == topics.end()) continue;
    for (int target : it->second.links)
      if (reached.insert(target == 0 ? 1 : target).second) todo.push_back(target);
  }
  EXPECT_EQ(reached, all);
}

// The topic every command and step opens at, and a word its title must
// hold, so that F1 there explains what the user is doing.
TEST(ShippedHelpFile, TopicOfEveryCommandAndStepNamesIt) {
  // The words are looked for with their capitals as given here, so "sWitch" does not match a title
  // that says "Switch". A title in the help file and its entry in this table have to be changed
  // together.
  const std::pair<Topic, const char*> kTopics[] = {
      {Topic::MainScreenAlias, "main screen"},
      {Topic::MainScreen, "main screen"},
      {Topic::QuitDirectory, "Quit .FON"},
      {Topic::FindAgain, "find Again"},
      {Topic::ClearEntries, "Clear"},
      {Topic::DuplicateFields, "Duplicate"},
      {Topic::ExchangeBlock, "Exchange"},
      {Topic::FindText, "Find"},
      {Topic::InsertLines, "Insert"},
      {Topic::KopyOtherBlock, "Kopy"},
      {Topic::LoadNewDirectory, "Load new"},
      {Topic::MoveBlock, "Move"},
      {Topic::PackBlock, "Pack"},
      {Topic::Undo, "Undo"},
      {Topic::SwitchDirectory, "sWitch"},
      {Topic::ExitProgram, "eXit"},
      {Topic::Saving, "Saving"},
      {Topic::PageOrBlock, "Page or Block"},
      {Topic::UndoBackup, "undo backup"},
      {Topic::Loading, "Loading"},
      {Topic::StartingUp, "Starting DRX"},
      {Topic::UsingHelp, "help viewer"},
      {Topic::SaveAndStay, "^K S"},
  };
  // Goes through the real reader and not ParseShipped, so the offsets in the topic table are
  // tested along with the titles.
  HelpRig r;
  r.Install(ShippedFile());
  ASSERT_TRUE(r.s.helpAvailable);
  for (const auto& [topic, word] : kTopics) {
    HelpTopicText t;
    ASSERT_TRUE(ReadHelpTopic(r.ui.files, r.s, NumberOf(topic), t)) << topic;
    EXPECT_NE(t.title.find(word), std::string::npos) << topic << ": " << t.title;
    EXPECT_FALSE(t.lines.empty()) << topic;
  }
}

// The words a help topic quotes of a message: its first sentence, or its
// first line when the sentence runs on past it.
std::string Opening(Message message) {
  // Only the first line of the message is looked at; at(0) throws for a message without lines.
  const std::string line = MessageText(NumberOf(message), 0).at(0);
  // A stop ends the sentence only when a blank follows, so the dot in "DRX.HLP" does not count.
  // "No file. Try again" gives "No file.", and "No DRX.HLP here" is returned whole. The loop ends
  // one short of the last character because it looks at the next one.
  for (std::size_t i = 0; i + 1 < line.size(); ++i) {
    const bool stop = line[i] == '.' || line[i] == '!';
    // A closing quote right after the stop still belongs to the sentence, so the blank is looked
    // for behind it.
    const std::size_t after = line[i + 1] == '"' ? i + 2 : i + 1;
    if (stop && after < line.size() && line[after] == ' ') return line.substr(0, after);
  }
  return line;
}

// A topic's text as one line, blanks collapsed, so that a quote broken
// over two lines reads as it stands in the message box.
std::string Flowing(const RawTopic& t) {
  // Each line gets a blank at its end, which parts its last word from the first word of the next
  // line. A blank is dropped at the very start or after another blank: "  the disk" and "is  full"
  // become "the disk is full " with one blank left at the end.
  std::string out;
  for (const std::string& line : t.lines)
    for (char c : line + " ")
      if (c != ' ' || (!out.empty() && out.back() != ' ')) out += c;
  return out;
}

// Every topic that tells of a refusal or a failure quotes its message as
// the message box shows it, so that the user can find it there.
TEST(ShippedHelpFile, TopicsQuoteTheirMessagesAsShown) {
  using M = Message;
  // The wording is taken from MessageText when the test runs, so rewording the start of a message
  // listed here makes the test fail until the help topic is reworded too.
  const std::pair<Topic, std::vector<Message>> kQuotes[] = {
      {Topic::QuitDirectory, {M::OnlyOneFon}},
      {Topic::FindAgain, {M::NoSearchText, M::FindFromLastLine, M::NoMatch}},
      {Topic::DuplicateFields, {M::NoMarks, M::NothingToDo}},
      {Topic::ExchangeBlock, {M::NoMarks, M::CursorInBlock, M::BlockOverlaps, M::TooNearEnd}},
      {Topic::FindText, {M::FindFromLastLine, M::NoMatch}},
      {Topic::InsertLines, {M::NotEnoughEmptyLines}},
      {Topic::KopyOtherBlock, {M::OnlyOneFon, M::TooNearEnd}},
      {Topic::LoadNewDirectory, {M::BothKept}},
      {Topic::MoveBlock, {M::NoMarks, M::CursorInBlock, M::TooNearEnd, M::NotEnoughMemory}},
      {Topic::SortMarkedBlock, {M::NoMarks, M::NoMarkedBlock, M::NothingToDo, M::NotEnoughMemory}},
      {Topic::PackBlock, {M::NoMarks, M::NoMarkedBlock}},
      {Topic::Undo, {M::NoUndoBackup}},
      {Topic::SwitchDirectory, {M::OnlyOneFon}},
      {Topic::Saving,
       {M::DiskFull, M::BackupReadOnly, M::TempCreateFailed, M::TempSaveFailed,
        M::BackupEraseFailed, M::BackupRenameFailed, M::NotEnoughMemory, M::FonRenameFailed}},
      {Topic::Loading,
       {M::FonNotFound, M::FonWrongSize, M::AlreadyLoaded, M::FonOpenFailed, M::FonReadFailed,
        M::NotEnoughMemory, M::FirstFonNotLoaded}},
      {Topic::StartingUp,
       {M::ConfigWrongSize, M::ConfigTooOld, M::ScreenTooShort, M::NoHelpFile,
        M::FirstFonNotLoaded}},
      {Topic::UsingHelp, {M::NoHelpFile, M::HelpFileGone}},
      {Topic::TwoDirectories, {M::OnlyOneFon}},
  };
  const std::map<int, RawTopic> topics = ParseShipped(ShippedFile());
  for (const auto& [topic, messages] : kQuotes) {
    const std::string text = Flowing(topics.at(NumberOf(topic)));
    // Only the opening quote mark is part of the search. The topic may go on quoting the message
    // after its first sentence, so no closing mark is asked for.
    for (Message message : messages)
      EXPECT_NE(text.find("\"" + Opening(message)), std::string::npos)
          << "topic " << topic << " does not quote message " << message << ": " << Opening(message);
  }
}

// Keys that the help must name where they work, since nothing on screen
// tells of them: every key of the text prompts' line editor, and the
// stand-ins for F10 that terminals which keep F10 leave usable.
TEST(ShippedHelpFile, TopicsNameTheKeysThatWorkThere) {
  // Keys are looked for as plain text, capitals and blanks included: the help has to write "^Q S"
  // with the blank and "Ctrl-Left" with the hyphen. A key added to the line editor needs an entry
  // here to be covered.
  const std::vector<std::string> kLineEditorKeys = {
      "Left", "Right",    "^S",    "^D",        "Ctrl-Left", "Ctrl-Right", "^A",  "^F",
      "Home", "End",      "^Q S",  "^Q D",      "Backspace", "^H",         "Del", "^G",
      "^T",   "Ctrl-End", "^Q Y",  "Ctrl-Home", "^Y",        "^X",         "Ins", "^R",
      "^Q L", "^P",       "Enter", "Esc",       "F1"};
  // The second entry is a whole phrase, so the topic must offer the two keys side by side as
  // alternatives. A line break inside the phrase does no harm, since Flowing turns it into a
  // blank.
  const std::vector<std::string> kAcceptKeys = {"F10", "^A or Ctrl-Left"};
  const std::pair<Topic, std::vector<std::string>> kKeys[] = {
      {Topic::FindText, kLineEditorKeys},
      {Topic::LoadNewDirectory, kLineEditorKeys},
      {Topic::DuplicateFields, kAcceptKeys},
      {Topic::SortMarkedBlock, kAcceptKeys}};
  const std::map<int, RawTopic> topics = ParseShipped(ShippedFile());
  for (const auto& [topic, keys] : kKeys) {
    const std::string text = Flowing(topics.at(NumberOf(topic)));
    for (const std::string& key : keys)
      EXPECT_NE(text.find(key), std::string::npos) << "topic " << topic << " lacks " << key;
  }
}

// F1 in the sort dialog shows the main loop's topic: it leads to Sort.
TEST(ShippedHelpFile, SortIsOneLinkFromTheTopicOfTheSortDialog) {
  const std::map<int, RawTopic> topics = ParseShipped(ShippedFile());
  const std::vector<int>& links = topics.at(NumberOf(Topic::MainScreen)).links;
  // Only the direct links of the main screen topic count; a way to Sort through a third topic
  // would not do.
  EXPECT_NE(std::find(links.begin(), links.end(), NumberOf(Topic::SortMarkedBlock)), links.end());
}

// A table entry is the byte position just after the marker line, where the title begins. The
// marker "@@ 7" with its CR LF is 6 bytes long, so a marker at byte 100 gives the offset 106.
TEST(OpenHelpFile, TopicTableFromTheMarkers) {
  const std::string file = ShippedFile();
  HelpRig r;
  r.Install(file);
  ASSERT_TRUE(r.s.helpAvailable);
  for (int n = 1; n < kHelpTopics; ++n) {
    // The CR LF is part of the search text, or "@@ 1" would also be found at the start of "@@ 12".
    const std::string marker = "@@ " + std::to_string(n) + "\r\n";
    const std::size_t at = file.find(marker);
    ASSERT_NE(at, std::string::npos) << n;
    EXPECT_EQ(r.s.topicOffset[n], static_cast<std::int64_t>(at + marker.size())) << n;
  }
  EXPECT_EQ(r.s.topicOffset[0], r.s.topicOffset[1]);
  // Opening the file already sets a previous topic, before any topic has been shown.
  EXPECT_EQ(r.s.previousTopic, 28);
  EXPECT_EQ(r.s.ruleLine, std::string(75, '\xC4'));
}

// Five rows of the screen are not available for help lines: 25 rows leave a page of 20, and 50
// rows leave 45. On the taller screen even a topic of 40 lines, 42 with title and rule, fits on
// one page.
TEST(OpenHelpFile, PageRowsFollowTheScreen) {
  for (int rows : {25, 50}) {
    HelpRig r(rows);
    r.Install({{1, "One", {{1, "Self"}}, {}}});
    EXPECT_EQ(r.s.pageRows, rows - 5) << rows;
    EXPECT_EQ(r.s.lastShownLines, rows - 5) << rows;
  }
}

// Each pass has a fresh rig and a single copy of the file, so it proves that the place is searched
// at all. Which place wins when several hold a file is not tested here.
TEST(OpenHelpFile, FoundWhereTheConfigurationIsAndInTheShareFolder) {
  struct Place {
    const char* where;  // relative to the test folder
    bool kolterSet;
  };
  const Place kPlaces[] = {
      {"kolter/DRX.HLP", true}, {"DRX.HLP", false},           {"bin/DRX.HLP", false},
      {"path/DRX.HLP", false},  {"share/drx/DRX.HLP", false},
  };
  for (const Place& p : kPlaces) {
    HelpRig r;
    r.host.SetEnv("PATH", (r.host.dir.path() / "path").string());
    std::filesystem::create_directories(r.host.dir.path() / "bin");
    // Set for the first place alone, so the other four have to be found without it.
    if (p.kolterSet) r.ui.files.kolterEnvDir = (r.host.dir.path() / "kolter").string();
    r.host.dir.Write(p.where, HelpFileText({{1, "Found it", {{1, "Self"}}, {}}}));
    // Called directly, because Install would first write a second copy to the test folder itself.
    OpenHelpFile(r.ui, r.s);
    ASSERT_TRUE(r.s.helpAvailable) << p.where;
    HelpTopicText t;
    ASSERT_TRUE(ReadHelpTopic(r.ui.files, r.s, 1, t));
    EXPECT_EQ(t.title, "Found it") << p.where;
  }
  // With no file in any of the places, opening only switches help off.
  HelpRig none;
  OpenHelpFile(none.ui, none.s);
  EXPECT_FALSE(none.s.helpAvailable);
}

TEST(OpenHelpFile, ReadOnlyAndAttributesUntouched) {
  HelpRig r;
  const auto path = r.host.dir.Write("DRX.HLP", HelpFileText({{1, "One", {{1, "Self"}}, {}}}));
  ::chmod(path.c_str(), 0444);
  OpenHelpFile(r.ui, r.s);
  ASSERT_TRUE(r.s.helpAvailable);
  // The call log is checked besides the mode, because a user with full rights could write to a
  // file of mode 0444 and the mode alone would not show it.
  EXPECT_EQ(r.disk.CountCalls(FileOp::SetAttr), 0);
  for (const auto& call : r.disk.log)
    EXPECT_FALSE(call.op == FileOp::Write || call.op == FileOp::Create) << FileOpName(call.op);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The mask drops the bits for the kind of file and leaves the permission bits, which must still
  // be those set above.
  EXPECT_EQ(st.st_mode & 07777, 0444u);
}

// A help file that cannot be read through when it is opened gives no help.
TEST(OpenHelpFile, UnreadableFileGivesNoHelp) {
  HelpRig r;
  r.host.dir.Write("DRX.HLP", HelpFileText({{1, "One", {{1, "Self"}}, Numbered(3)}}));
  // Armed before the opening, so the file is found but its first read fails.
  r.disk.FailCall(FileOp::Read, EIO);
  OpenHelpFile(r.ui, r.s);
  EXPECT_FALSE(r.s.helpAvailable);
}

// A file far larger than any help file is not read at all (an 8 GiB one
// held up the start for seconds); asking for help then says the file is
// not usable.
TEST(OpenHelpFile, AFileLargerThanAnyHelpFileIsNotRead) {
  // The limit itself is still accepted and one byte more is not. The last size needs the 64 bit
  // type, since 8 shifted left by 30 does not fit a 32 bit int.
  const struct {
    std::int64_t size;
    bool taken;
  } cases[] = {
      {kHelpMaxFileSize, true}, {kHelpMaxFileSize + 1, false}, {std::int64_t{8} << 30, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    HelpRig r;
    const auto path =
        r.host.dir.Write("DRX.HLP", HelpFileText({{1, "One", {{1, "Self"}}, Numbered(3)}}));
    // Lines after the last topic, which nothing shows; the files too large
    // end in a hole instead (sparse, so 8 GiB costs no disk).
    if (c.size <= kHelpMaxFileSize) {
      // Append mode keeps the topic at the start of the file. The stream has to be closed by the
      // end of this block, so that the size check below sees all that was written.
      std::ofstream out(path, std::ios::binary | std::ios::app);
      const auto written = static_cast<std::int64_t>(std::filesystem::file_size(path));
      const std::int64_t padding = c.size - written;
      // Gives lines of 63 letters and a line feed, none of which can be taken for a marker.
      for (std::int64_t i = 0; i < padding; ++i) out.put(i % 64 == 63 ? '\n' : 'x');
    } else {
      std::filesystem::resize_file(path, static_cast<std::uintmax_t>(c.size));
    }
    ASSERT_EQ(static_cast<std::int64_t>(std::filesystem::file_size(path)), c.size);
    OpenHelpFile(r.ui, r.s);
    EXPECT_EQ(r.s.helpAvailable, c.taken);
    if (!c.taken) {
      // No read at all means that the size has to be judged before any content is touched.
      EXPECT_EQ(r.disk.CountCalls(FileOp::Read), 0);
    }
    // F1: the topic, or the message box saying why there is none.
    bool helpShown = false;
    // Both results are taken while the viewer or the box is on screen, since r.Help returns only
    // after Esc has closed it.
    std::optional<Message> box;
    // clang-format off
    r.Then([&] { helpShown = r.HelpShown(); box = r.MessageUp(); }, "{Esc}");
    // clang-format on
    r.Help(Topic::MainScreen);
    EXPECT_EQ(helpShown, c.taken);
    // The message differs from the one for a missing file: here DRX.HLP exists but is not usable,
    // so HelpFileGone is expected and not NoHelpFile.
    EXPECT_EQ(box, c.taken ? std::nullopt : std::optional(Message::HelpFileGone));
  }
}

// The 78 inside columns less the labels are shared out as gaps before, between and after them.
// Lengths 5, 7 and 4 leave 62 blanks for 4 gaps, which come out as 15, 15, 16 and 16: the labels
// start at columns 16, 36 and 59. A single label of 4 leaves 74, so 37 on each side and a start at
// 38.
TEST(HelpLabels, SpreadByTheFormula) {
  struct Case {
    std::vector<int> lengths;
    std::vector<int> columns;
  };
  const Case kCases[] = {
      {{5, 7, 4}, {16, 36, 59}},
      {{4}, {38}},
      {{10, 10}, {20, 49}},
  };
  for (const Case& c : kCases) {
    std::vector<std::string> labels;
    for (int n : c.lengths) labels.push_back(std::string(static_cast<std::size_t>(n), 'x'));
    EXPECT_EQ(LayOutHelpLabels(labels), c.columns);
  }
}

// Five labels of 15 and one of 5 make 80 characters, but six labels leave room for only 71. Nine
// characters have to go, and taking them from the longest labels leaves those at 13 or 14 and
// "short" whole. The labels are shortened in place, so they are checked after the call.
TEST(HelpLabels, TooLongForTheRowAreShortenedLongestFirst) {
  std::vector<std::string> labels(6, std::string(15, 'x'));
  labels[2] = "short";
  const std::vector<int> columns = LayOutHelpLabels(labels);
  ASSERT_EQ(columns.size(), 6u);
  EXPECT_EQ(labels[2], "short");
  int end = 0;  // the column after the previous label
  for (std::size_t i = 0; i < labels.size(); ++i) {
    EXPECT_GT(columns[i], end) << i;  // at least one blank before it
    end = columns[i] + static_cast<int>(labels[i].size());
  }
  // Since end is the column after the last label, at most 78 means that the last inside column
  // stays blank.
  EXPECT_LE(end, 78);
  EXPECT_GE(labels[0].size(), 12u);  // no more shortened than needed
}

// What the reader makes of files that break the rules.
struct BrokenCase {
  const char* name;
  std::string file;  // topic 5 is read
  std::string title;
  std::vector<int> links;
  std::vector<std::string> labels;
  std::vector<std::string> lines;
  // False where only the title and the links are laid down, as for a missing topic, whose text is
  // left open.
  bool checkLines = true;
};

std::string Lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\r\n";
  return out;
}

// The reader has to make a usable topic of each of these files and return true. Surplus links,
// lines and characters are cut off at 6 links, 40 lines, 75 characters of text and 15 of label.
TEST(ReadHelpTopic, FilesThatBreakTheRules) {
  const std::string longText(90, 'a');
  const std::vector<std::string> fortyFive = Numbered(45);
  // Numbered counts from 1, so these are the same as the first forty of the 45 lines in the file.
  std::vector<std::string> forty = Numbered(40);
  // Without a usable link count the topic gets one link, to topic 1, labelled "Main screen". A
  // target that is not given becomes -1, and an empty or absent label becomes one blank, so links
  // and labels stay equal in number. With eight links the labels L7 and L8 are dropped but still
  // read past, or they would show up as text. Extra blanks in a marker are accepted, other
  // characters after the number are not.
  const BrokenCase kCases[] = {
      {"more than six links",
       // clang-format off
       Lines({"@@ 5", "Many", "1 8 1 2 3 4 5 6 7 8", "L1", "L2", "L3", "L4", "L5", "L6", "L7",
              "L8", "the text"}),
       "Many", {1, 2, 3, 4, 5, 6}, {"L1", "L2", "L3", "L4", "L5", "L6"}, {"the text"}},
      {"more than forty lines", Lines({"@@ 5", "Long", "45 1 1", "Back"}) + Lines(fortyFive),
       "Long", {1}, {"Back"}, forty},
      {"no links", Lines({"@@ 5", "Alone", "1 0", "text"}), "Alone", {1}, {"Main screen"},
       {"text"}},
      {"a link outside 0..30 is kept", Lines({"@@ 5", "Far", "0 2 31 -1", "Far", "Below"}),
       "Far", {31, -1}, {"Far", "Below"}, {}},
      {"fewer targets than links", Lines({"@@ 5", "Few", "0 2 3", "A", "B"}), "Few", {3, -1},
       {"A", "B"}, {}},
      {"lines beyond their limits",
       Lines({"@@ 5", longText, "1 1 1", longText, longText}), std::string(75, 'a'), {1},
       {std::string(15, 'a')}, {std::string(75, 'a')}},
      {"a count line of words", Lines({"@@ 5", "Words", "many links", "text"}), "Words", {1},
       {"Main screen"}, {}},
      {"an empty label", Lines({"@@ 5", "Empty", "0 1 2", ""}), "Empty", {2}, {" "}, {}},
      {"cut short in the labels", "@@ 5\r\nCut\r\n3 2 1 2\r\nOnly\r\n", "Cut", {1, 2},
       {"Only", " "}, {}},
      {"cut short in the text", Lines({"@@ 5", "Cut", "5 1 1", "Back", "one", "two"}), "Cut",
       {1}, {"Back"}, {"one", "two"}},
      {"running into the next topic",
       Lines({"@@ 5", "Runs", "5 1 1", "Back", "one", "@@ 6", "Six", "0 1 1", "Back"}), "Runs",
       {1}, {"Back"}, {"one"}},
      {"LF line ends", "@@ 5\nPlain\n1 1 1\nBack\nonly LF\n", "Plain", {1}, {"Back"},
       {"only LF"}},
      {"marker with blanks", Lines({"@@5  ", "Tight", "0 1 1", "Back"}), "Tight", {1},
       {"Back"}, {}},
      {"the first of two markers counts",
       Lines({"@@ 5", "First", "0 1 1", "Back", "@@ 5", "Second", "0 1 1", "Back"}), "First",
       {1}, {"Back"}, {}},
      {"topic missing", Lines({"@@ 4", "Four", "0 1 1", "Back", "@@ 5 x", "Not a marker"}),
       "Topic 5 is missing from DRX.HLP", {1}, {"Main screen"}, {}, false},
      // clang-format on
  };
  for (const BrokenCase& c : kCases) {
    HelpRig r;
    r.Install(c.file);
    ASSERT_TRUE(r.s.helpAvailable) << c.name;
    HelpTopicText t;
    ASSERT_TRUE(ReadHelpTopic(r.ui.files, r.s, 5, t)) << c.name;
    EXPECT_EQ(t.title, c.title) << c.name;
    EXPECT_EQ(t.links, c.links) << c.name;
    EXPECT_EQ(t.labels, c.labels) << c.name;
    if (c.checkLines) {
      EXPECT_EQ(t.lines, c.lines) << c.name;
    }
  }
}

// Numbers outside the table are no error: the call succeeds with a page saying that the topic is
// missing and a link back to topic 1, so a stray link in the file never leaves the user stuck.
TEST(ReadHelpTopic, NumbersOutsideTheTableAndTopicZero) {
  HelpRig r;
  r.Install({{1, "One", {{2, "Two"}}, {"first"}}});
  HelpTopicText t;
  ASSERT_TRUE(ReadHelpTopic(r.ui.files, r.s, 0, t));
  EXPECT_EQ(t.title, "One");
  for (int n : {-1, 31, 255}) {
    // The same t is used again, so its earlier title and its link to topic 2 must be replaced, not
    // added to.
    ASSERT_TRUE(ReadHelpTopic(r.ui.files, r.s, n, t));
    EXPECT_EQ(t.title, "Topic " + std::to_string(n) + " is missing from DRX.HLP");
    EXPECT_EQ(t.links, std::vector<int>{1});
  }
}

TEST(ReadHelpTopic, FailedPositioningOrReadingIsReported) {
  for (FileOp op : {FileOp::Seek, FileOp::Read}) {
    HelpRig r;
    r.Install({{1, "One", {{1, "Self"}}, Numbered(3)}});
    // Armed after Install, so that opening the file succeeds and the fault hits the reading of the
    // topic. This is the case in which ReadHelpTopic returns false.
    r.disk.FailCall(op, EIO);
    HelpTopicText t;
    EXPECT_FALSE(ReadHelpTopic(r.ui.files, r.s, 1, t)) << FileOpName(op);
  }
}

}  // namespace
}  // namespace drx::test
