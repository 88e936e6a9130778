#pragma once
// The help viewer and the help file DRX.HLP.
//
// DRX.HLP is a text file of CR LF lines (LF alone is read too). A topic is
//   its title line                   (75 characters used)
//   the count line "L K t1 .. tK"    (L text lines 0..40, K links 1..6,
//                                     t1..tK the topics they lead to)
//   K link label lines               (15 characters used each)
//   L text lines                     (75 characters used each)
// Each topic begins after its marker line: a line holding only "@@" and the
// topic number, for example "@@ 12" (blanks around the number allowed).
// The reader finds the markers when the file is opened, so the topics can
// stand in any order and the file can be edited without rebuilding DRX.
// Lines no topic reads (before the first marker, or after a topic's last
// text line) are never shown. Topic 0 is topic 1.
//
// A file that breaks these rules still shows, never beyond the window: see
// ReadHelpTopic and LayOutHelpLabels.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "files/guarded_files.h"
#include "screen/ui.h"

namespace drx {

constexpr int kHelpTitleWidth = 75;
constexpr int kHelpLineWidth = 75;
constexpr int kHelpLabelWidth = 15;
constexpr int kHelpMaxTextLines = 40;
constexpr int kHelpMaxLinks = 6;
constexpr int kHelpLabelArea = 78;  // the width the labels are spread over
constexpr std::size_t kHelpBufferSize = 1699;
// The largest help file taken. 30 topics filled to every limit come to
// about 100 KB; anything much bigger is not a help file, and reading it
// through to find the topics would hold up the start for nothing.
constexpr std::int64_t kHelpMaxFileSize = 512 * 1024;

struct HelpState {
  HelpState() { topicOffset.fill(-1); }
  HelpState(const HelpState&) = delete;
  HelpState& operator=(const HelpState&) = delete;

  bool helpAvailable = false;
  // DRX.HLP was found but is too large to be one (kHelpMaxFileSize): help
  // requests say that the help file is not usable (HelpFileGone) rather
  // than that it was not found.
  bool helpRefused = false;
  bool helpBusy = false;
  GuardedFile helpFile;
  FileAttr helpFileAttr = 0;
  std::uint8_t* helpBuffer = nullptr;  // the file's read buffer, from the heap
  // Byte offset of each topic's title line, built from the file when it is
  // opened (-1: the topic is missing).
  std::array<std::int64_t, kHelpTopics> topicOffset{};
  std::string ruleLine;     // help line 2 of every topic
  int pageRows = 20;        // ScreenRows - 5: the most help lines shown at once
  // The topics the viewer moves between, as numbers: a link of the file can
  // name any number, and one without a topic shows the missing-topic page.
  int currentTopic = NumberOf(Topic::MainScreen);
  int previousTopic = NumberOf(Topic::UsingHelp);
  int lastShownLines = 20;  // V of the last topic shown
  // Kept while the viewer is open: the help window's own exploding setting
  // and the bottom screen row the viewer wrote its key help over.
  bool helpWindowExplode = false;
  std::vector<Cell> coveredBottomRow;
};

// Finds DRX.HLP like KOLTER.CNF (then in <program dir>/../share/drx), opens
// it for reading, builds the topic table. A file larger than
// kHelpMaxFileSize is not read at all.
void OpenHelpFile(Ui& ui, HelpState& s);
// The most help lines shown at once, for the screen's rows, and the lines
// the help window now has room for: set when the file is opened and each
// time the viewer opens, so that help fits a screen laid out anew.
void SetHelpGeometry(Ui& ui, HelpState& s);
// The help file stays open for the whole run: this closes it and gives its
// buffer back, at the end.
void CloseHelp(Ui& ui, HelpState& s);
// The viewer, at HelpTopic.
void ShowHelp(Ui& ui, HelpState& s);
void HelpWindow(Ui& ui, HelpState& s, bool open);
void ResizeHelpWindow(Ui& ui, int newLines, int oldLines);

// A topic as read from the file, clipped to the limits. Link targets are
// kept as written; one outside 0..30 leads to the missing-topic page.
struct HelpTopicText {
  std::string title;
  std::vector<int> links;
  std::vector<std::string> labels;
  std::vector<std::string> lines;
};

// Reads a topic from the file. False when positioning or reading fails
// (the file is gone). A topic that the file lacks, or a number outside
// 0..30, gives a page saying so, with a link to topic 1.
bool ReadHelpTopic(FilesState& files, HelpState& s, int topic, HelpTopicText& text);
// The inside columns of the link labels on the label row; labels too long
// to fit the label area with a blank between them are shortened, the
// longest first.
std::vector<int> LayOutHelpLabels(std::vector<std::string>& labels);

}  // namespace drx
