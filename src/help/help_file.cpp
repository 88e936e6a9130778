// Reading DRX.HLP: finding the topics when the file is opened, and reading
// one topic, clipped to the limits (the file format is told in help.h).
//
// What a help file that breaks the rules shows:
// - a title, label or text line beyond its limit: its first 75 (15)
//   characters;
// - more than 40 text lines: the first 40;
// - more than 6 links: the first 6; the labels of the others are read past,
//   so the text still starts where it should;
// - a count line that is not all numbers: the numbers at its start count,
//   a missing L is 0 lines, a missing K no links; a missing target, like a
//   target outside 0..30, leads to the missing-topic page;
// - no links at all: a link "Main screen" to topic 1, so that there is
//   always a label to select;
// - an empty label: one blank, so that its selection still shows;
// - labels too long to fit the label row: shortened, the longest first;
// - a file cut short, or a topic running into the next marker: what was
//   read is shown;
// - a topic the file lacks, or a number outside 0..30: a page saying so.
#include <algorithm>
#include <array>
#include <string_view>

#include "base/dos_names.h"
#include "help/help.h"

namespace drx {

namespace {

// A marker is short; longer lines are never taken for one.
constexpr std::size_t kMarkerMaxLength = 16;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The topic number of a marker line ("@@ 12"), or -1 for any other line.
// A marker with a number outside 0..30 still ends the topic before it.
int MarkerNumber(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.size() > kMarkerMaxLength || line.substr(0, 2) != "@@") return -1;
  line.remove_prefix(2);
  while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
  while (!line.empty() && IsBlank(line.back())) line.remove_suffix(1);
  if (line.empty()) return -1;
  int number = 0;
  for (char c : line) {
    if (c < '0' || c > '9') return -1;
    number = std::min(number * 10 + (c - '0'), 1000);
  }
  return number;
}

void NoteLine(HelpState& s, std::string_view line, bool tooLong, std::int64_t nextLine) {
  if (tooLong) return;
  const int topic = MarkerNumber(line);
  // Topic 0 is topic 1; of two markers with one number the first counts.
  if (topic >= 1 && topic < kHelpTopics && s.topicOffset[topic] < 0)
    s.topicOffset[topic] = nextLine;
}

// Reads the whole file once and notes where each topic begins. The size is
// the one the search found; a file that is shorter now fails the read.
bool IndexTopics(FilesState& files, HelpState& s, std::int64_t size) {
  s.topicOffset.fill(-1);
  std::array<std::uint8_t, 1024> chunk;
  std::string line;  // the start of the current line, enough to tell a marker
  bool tooLong = false;
  std::int64_t pos = 0;
  while (pos < size) {
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::int64_t>(size - pos, chunk.size()));
    std::size_t done = 0;
    IoStatus status = 0;
    if (!GuardedRead(files, s.helpFile, chunk.data(), want, done, status)) return false;
    for (std::size_t i = 0; i < want; ++i) {
      const char c = static_cast<char>(chunk[i]);
      if (c == '\n') {
        NoteLine(s, line, tooLong, pos + static_cast<std::int64_t>(i) + 1);
        line.clear();
        tooLong = false;
      } else if (line.size() <= kMarkerMaxLength) {
        line.push_back(c);
      } else {
        tooLong = true;
      }
    }
    pos += static_cast<std::int64_t>(want);
  }
  if (!line.empty()) NoteLine(s, line, tooLong, size);
  s.topicOffset[0] = s.topicOffset[1];
  return true;
}

void CloseHelpFile(FilesState& files, HelpState& s) {
  if (s.helpFile.IsOpen()) {
    IoStatus status = 0;
    GuardedClose(files, s.helpFile, s.helpFileAttr, status);
  }
  s.helpAvailable = false;
}

void MissingTopic(int topic, HelpTopicText& text) {
  text.title = "Topic " + std::to_string(topic) + " is missing from DRX.HLP";
  text.lines = {"DRX.HLP holds no text for this topic. The help file may be damaged, or",
                "it may belong to another version of DRX."};
  text.links = {NumberOf(Topic::MainScreen)};
  text.labels = {"Main screen"};
}

// The numbers at the start of a count line, each capped so that no
// number overflows.
std::vector<long> CountLineNumbers(std::string_view line) {
  std::vector<long> numbers;
  std::size_t i = 0;
  for (;;) {
    while (i < line.size() && (IsBlank(line[i]) || line[i] == '\r')) ++i;
    if (i == line.size()) break;
    bool negative = false;
    if (line[i] == '-' || line[i] == '+') negative = line[i++] == '-';
    if (i == line.size() || line[i] < '0' || line[i] > '9') break;
    long value = 0;
    while (i < line.size() && line[i] >= '0' && line[i] <= '9')
      value = std::min(value * 10 + (line[i++] - '0'), 1000000L);
    if (i < line.size() && !IsBlank(line[i]) && line[i] != '\r') break;
    numbers.push_back(negative ? -value : value);
  }
  return numbers;
}

std::string Clip(std::string text, int width) {
  if (text.size() > static_cast<std::size_t>(width)) text.resize(static_cast<std::size_t>(width));
  return text;
}

}  // namespace

void SetHelpGeometry(Ui& ui, HelpState& s) {
  s.pageRows = std::max(1, ui.screen.screenRows - 5);
  // The window keeps the size the last topic gave it until the next one
  // is shown, which sizes it from there for the screen's rows.
  const Window* w = ui.screen.helpWindow;
  s.lastShownLines = w != nullptr ? w->frame.y2 - w->frame.y1 - 3 : s.pageRows;
}

void OpenHelpFile(Ui& ui, HelpState& s) {
  FilesState& files = ui.files;
  CloseHelpFile(files, s);
  s.helpRefused = false;
  s.topicOffset.fill(-1);
  s.ruleLine.assign(kHelpLineWidth, static_cast<char>(0xC4));
  s.previousTopic = NumberOf(Topic::UsingHelp);
  SetHelpGeometry(ui, s);

  // Where KOLTER.CNF is looked for, then where an installed DRX keeps it.
  std::string name = "DRX.HLP";
  std::int32_t size = 0;
  bool found = LocateFile(files, files.kolterEnvDir, name, size);
  if (!found) {
    const std::string own = files.dos.ProgramDir();
    const std::size_t parent = DirectoryPartLength(own);
    if (parent > 0) {
      std::string installed = own.substr(0, parent) + "share/drx/DRX.HLP";
      if (FileExists(files, installed)) {
        name = installed;
        size = FileSizeOf(files, name);
        found = true;
      }
    }
  }
  if (!found || size < 0) return;
  if (size > kHelpMaxFileSize) {
    s.helpRefused = true;
    return;
  }

  if (s.helpBuffer == nullptr)
    s.helpBuffer = static_cast<std::uint8_t*>(ui.heap.Allocate(kHelpBufferSize));
  FileAttr attr = 0;
  IoStatus status = 0;
  if (!GuardedOpenText(files, name, s.helpFile, attr, status, s.helpBuffer,
                       s.helpBuffer ? kHelpBufferSize : 0))
    return;
  s.helpFileAttr = attr;
  if (!IndexTopics(files, s, size)) {
    CloseHelpFile(files, s);
    return;
  }
  s.helpAvailable = true;
}

void CloseHelp(Ui& ui, HelpState& s) {
  CloseHelpFile(ui.files, s);
  ui.heap.Release(s.helpBuffer);
  s.helpBuffer = nullptr;
}

bool ReadHelpTopic(FilesState& files, HelpState& s, int topic, HelpTopicText& text) {
  text = HelpTopicText{};
  if (topic == NumberOf(Topic::MainScreenAlias)) topic = NumberOf(Topic::MainScreen);
  if (topic < 0 || topic >= kHelpTopics || s.topicOffset[topic] < 0) {
    MissingTopic(topic, text);
    return true;
  }
  IoStatus status = 0;
  if (!GuardedSeek(files, s.helpFile, s.topicOffset[topic], status)) return false;

  // 1: a line of this topic; 0: the topic has ended (end of the file, or
  // the next topic's marker); -1: the file cannot be read.
  bool ended = false;
  auto next = [&](std::string& line) -> int {
    if (ended) return 0;
    if (!GuardedReadLine(files, s.helpFile, line)) {
      if (ReadIoStatus(files) != 0) return -1;
      ended = true;
      return 0;
    }
    if (MarkerNumber(line) >= 0) {
      ended = true;
      return 0;
    }
    return 1;
  };

  std::string line;
  int got = next(line);
  if (got < 0) return false;
  if (got == 0) {
    MissingTopic(topic, text);
    return true;
  }
  text.title = Clip(line, kHelpTitleWidth);

  got = next(line);
  if (got < 0) return false;
  const std::vector<long> numbers = got > 0 ? CountLineNumbers(line) : std::vector<long>{};
  const long lineCount =
      numbers.size() > 0 ? std::clamp(numbers[0], 0L, long{kHelpMaxTextLines}) : 0;
  const long linkCount = numbers.size() > 1 ? std::max(numbers[1], 0L) : 0;
  for (long i = 0; i < std::min(linkCount, long{kHelpMaxLinks}); ++i) {
    const std::size_t at = static_cast<std::size_t>(i) + 2;
    text.links.push_back(at < numbers.size() ? static_cast<int>(numbers[at]) : -1);
  }

  for (long i = 0; i < linkCount && !ended; ++i) {
    got = next(line);
    if (got < 0) return false;
    if (i >= kHelpMaxLinks) continue;
    std::string label = got > 0 ? Clip(line, kHelpLabelWidth) : std::string();
    if (label.empty()) label = " ";
    text.labels.push_back(label);
  }
  text.labels.resize(text.links.size(), " ");

  for (long i = 0; i < lineCount; ++i) {
    got = next(line);
    if (got < 0) return false;
    if (got == 0) break;
    text.lines.push_back(Clip(line, kHelpLineWidth));
  }

  if (text.links.empty()) {
    text.links = {NumberOf(Topic::MainScreen)};
    text.labels = {"Main screen"};
  }
  return true;
}

std::vector<int> LayOutHelpLabels(std::vector<std::string>& labels) {
  const int count = static_cast<int>(labels.size());
  if (count == 0) return {};
  int total = 0;
  for (const std::string& l : labels) total += static_cast<int>(l.size());
  // A blank before, between and after the labels.
  const int room = kHelpLabelArea - (count + 1);
  while (total > room) {
    auto longest = std::max_element(
        labels.begin(), labels.end(),
        [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
    if (longest->size() <= 1) break;
    longest->pop_back();
    --total;
  }
  const int spare = kHelpLabelArea - total;
  int running = spare / (count + 1) + 1;
  std::vector<int> columns;
  for (int i = 0; i < count; ++i) {
    columns.push_back(spare * i / (count + 1) + running);
    running += static_cast<int>(labels[static_cast<std::size_t>(i)].size());
  }
  return columns;
}

}  // namespace drx
