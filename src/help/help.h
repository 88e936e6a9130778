#pragma once
// The help viewer and the help file DRX.HLP.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "screen/screen_state.h"
#include "startup/guarded_files.h"

namespace drx {

constexpr int kHelpTopics = 31;  // 0..30; 0 and 1 are the same topic

struct HelpState : ScreenState {
  explicit HelpState(PlatformHost host);

  bool helpAvailable = false;
  bool helpBusy = false;
  GuardedFile helpFile;
  // Byte offset of each topic's first line, built from the file when it is
  // opened (-1: the topic is missing).
  std::array<std::int64_t, kHelpTopics> topicOffset{};
  int pageRows = 20;  // ScreenRows - 5
  int currentTopic = 1;
  int previousTopic = 28;
  int lastShownLines = 20;  // V of the last topic shown
};

// Finds DRX.HLP like KOLTER.CNF, opens it for reading, builds the topic table.
void OpenHelpFile(HelpState& s);
// The viewer, at HelpTopic.
void ShowHelp(HelpState& s);
void HelpWindow(HelpState& s, bool open);
void ResizeHelpWindow(HelpState& s, int newLines, int oldLines);

// A topic as read from the file, clipped to the limits.
struct HelpTopicText {
  std::string title;
  std::vector<int> links;
  std::vector<std::string> labels;
  std::vector<std::string> lines;
};

}  // namespace drx
