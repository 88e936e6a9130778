#pragma once
// The Ui of a rig: the parts of the screen layer and of those below it,
// built on a host, with the screen layer's context over them; set up in
// start-up's order; and the message boxes told apart. What the rigs of the
// screen layer, and of the layers above, start from.
#include <cstdint>
#include <string>
#include <vector>

#include "directory/directory_state.h"
#include "files/files_state.h"
#include "files/settings.h"
#include "screen/messages.h"
#include "screen/screen_setup.h"
#include "screen/screen_state.h"
#include "screen/ui.h"
#include "support/numbers_print.h"

namespace drx::test {

struct UiParts {
  // up answers the messages and help asked for.
  template <class Up>
  UiParts(HostServices host, Up& up)
      : term(*host.terminal, *host.clock),
        toolkit(term, *host.heap),
        files(*host.files),
        ui{term, toolkit, *host.heap, files, config, colours, dirs, screen, up, up} {}
  TerminalState term;
  ToolkitState toolkit;
  FilesState files;
  ConfigSettings config;
  ColourTable colours;
  DirectoryState dirs;
  ScreenState screen;
  Ui ui;
};

// Colour slots that all differ, so that a text drawn in the wrong slot shows.
constexpr std::uint8_t kFrame = 0x1E, kPrompt = 0x1F, kNormal = 0x17, kBar = 0x71, kBackdrop = 0x13,
                       kBottom = 0x70, kHelp = 0x3F;

inline void SetDistinctColours(Ui& s) {
  s.colours[FrameColour] = kFrame;
  s.colours[PromptColour] = kPrompt;
  s.colours[NormalColour] = kNormal;
  s.colours[BarColour] = kBar;
  s.colours[BackdropColour] = kBackdrop;
  s.colours[BottomLineColour] = kBottom;
  s.colours[HelpColour] = kHelp;
  s.term.screen.textAttr = kPrompt;
}

// The screen, the message box, the colours (set by `colour`) and, unless
// told not to, the pop-up windows; windows open at once instead of exploding.
template <class SetColoursFn>
void SetUpScreen(Ui& s, SetColoursFn colour, bool openWindows = true) {
  ScreenSetup(s);
  colour(s);
  InitMessageBoxes(s);
  s.toolkit.windowOptions.explode = false;
  if (openWindows) {
    OpenWindows(s);
    RecolourMessageWindow(s);
  }
}

// What a box holding lines that are no message's is taken for.
constexpr Message kNoSuchMessage = static_cast<Message>(0xFF);

// The rows of the message box as the screen shows them, trailing blanks
// dropped: the window's inside rows from the text's column, or, when there
// was no memory for the window, the rows at the top left of the screen that
// the longest message would cover.
inline std::vector<std::string> BoxRows(const Ui& s) {
  const Window* w = s.screen.messageWindow;
  const TextScreen& scr = s.term.screen;
  const int top = w ? w->frame.y1 + 2 : 2, left = w ? w->frame.x1 + 2 : 2;
  const int count = w ? w->frame.y2 - w->frame.y1 - 3 : 12;
  const int width = w ? w->frame.x2 - w->frame.x1 - 2 : TextScreen::kColumns - 1;
  std::vector<std::string> rows;
  for (int i = 0; i < count; ++i) {
    std::string text = scr.RowText(top + i, left, width);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    rows.push_back(std::move(text));
  }
  return rows;
}

// The message the message box shows, found by its text on the screen.
inline Message MessageInBox(const Ui& s) {
  const std::vector<std::string> rows = BoxRows(s);
  const bool inWindow = s.screen.messageWindow != nullptr;
  for (int n = 0; n <= NumberOf(Message::FileInUse); ++n) {
    const std::vector<std::string> lines = MessageText(n, s.files.ioErrorCode);
    if (inWindow ? lines.size() != rows.size() : lines.size() > rows.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < lines.size() && same; ++i) {
      // Off the window, the rest of a row is whatever the screen held.
      same = inWindow ? rows[i] == lines[i] : rows[i].compare(0, lines[i].size(), lines[i]) == 0;
    }
    if (same) return static_cast<Message>(n);
  }
  return kNoSuchMessage;
}

// Looked at before every key read (that is where a message box waits): adds
// each message box that comes up, once per box.
class MessageWatch {
 public:
  void Look(const Ui& s, std::vector<Message>& messages) {
    const ScreenState& box = s.screen;
    if (!box.messageBusy) {
      lastRows_.clear();
      return;
    }
    // Help asked for in the box covers it until the box is on top again.
    const Window* w = box.messageWindow;
    const std::vector<Window*>& shown = s.toolkit.windowStack;
    if (w != nullptr && (shown.empty() || shown.back() != w)) return;
    std::vector<std::string> rows = BoxRows(s);
    if (rows == lastRows_) return;
    lastRows_ = std::move(rows);
    messages.push_back(MessageInBox(s));
  }

 private:
  std::vector<std::string> lastRows_;
};

}  // namespace drx::test
