#pragma once
// The screen layer set up in start-up's order, and the message boxes told
// apart, for the rigs of the screen layer and of the layers above it.
#include <cstdint>
#include <string>
#include <vector>

#include "screen/colours.h"
#include "screen/messages.h"
#include "screen/ui.h"
#include "support/numbers_print.h"

namespace drx::test {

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

// The message whose lines the message box holds, found by its text.
inline Message MessageInBox(const Ui& s) {
  const ScreenState& box = s.screen;
  const std::vector<std::string> lines(box.messageLines.begin(),
                                       box.messageLines.begin() + box.messageLineCount);
  for (int n = 0; n <= NumberOf(Message::FileInUse); ++n)
    if (MessageText(n, s.files.ioErrorCode) == lines) return static_cast<Message>(n);
  return kNoSuchMessage;
}

// Looked at before every key read (that is where a message box waits): adds
// each message box that comes up, once per box.
class MessageWatch {
 public:
  void Look(const Ui& s, std::vector<Message>& messages) {
    const ScreenState& box = s.screen;
    if (!box.messageBusy) {
      lastLines_.clear();
      return;
    }
    std::vector<std::string> lines(box.messageLines.begin(),
                                   box.messageLines.begin() + box.messageLineCount);
    if (lines == lastLines_) return;
    lastLines_ = std::move(lines);
    messages.push_back(MessageInBox(s));
  }

 private:
  std::vector<std::string> lastLines_;
};

}  // namespace drx::test
