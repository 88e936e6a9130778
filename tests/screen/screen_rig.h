#pragma once
// A screen-layer state on the fake host, set up as start-up does it, with a
// colour table whose slots all differ so that a text in the wrong slot shows.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "screen/colours.h"
#include "screen/main_screen.h"
#include "screen/messages.h"
#include "screen/screen_state.h"
#include "support/fakes.h"

namespace drx::test {

constexpr std::uint8_t kFrame = 0x1E, kPrompt = 0x1F, kNormal = 0x17, kBar = 0x71,
                       kBackdrop = 0x13, kBottom = 0x70, kHelp = 0x3F;

// A fake clock that also lets a test look at the screen during a delay.
class WatchedClock : public FakeClock {
 public:
  std::function<void(int ms)> onSleep;
  void Sleep(int ms) override {
    FakeClock::Sleep(ms);
    if (onSleep) onSleep(ms);
  }
};

struct Rig {
  explicit Rig(int rows = 25, std::size_t heapBytes = Heap::kDefaultCapacity,
               bool openWindows = true)
      : host(rows, heapBytes), s(HostWithClock()) {
    ScreenSetup(s);
    SetColourSlots(s);
    InitMessageBoxes(s);
    s.windowOptions.explode = false;
    if (openWindows) {
      OpenWindows(s);
      RecolourMessageWindow(s);
    }
  }

  static void SetColourSlots(ScreenState& st) {
    st.colours[FrameColour] = kFrame;
    st.colours[PromptColour] = kPrompt;
    st.colours[NormalColour] = kNormal;
    st.colours[BarColour] = kBar;
    st.colours[BackdropColour] = kBackdrop;
    st.colours[BottomLineColour] = kBottom;
    st.colours[HelpColour] = kHelp;
    st.screen.textAttr = kPrompt;
  }

  PlatformHost HostWithClock() {
    PlatformHost h = host.Host();
    h.clock = &clock;
    return h;
  }

  std::string Text(int col, int row, int count) const { return s.screen.RowText(row, col, count); }
  std::uint8_t Attr(int col, int row) const { return s.screen.At(col, row).attr; }
  // True when count cells from col all have attr.
  bool AttrsAre(int col, int row, int count, std::uint8_t attr) const {
    for (int i = 0; i < count; ++i)
      if (Attr(col + i, row) != attr) return false;
    return true;
  }

  // The next time the program waits for a key and none is left, look at the
  // screen, then type `keys`.
  void WhenWaiting(std::function<void()> look, std::string keys = "{Esc}") {
    auto fired = std::make_shared<bool>(false);
    host.terminal.onInputEmpty = [this, fired, look, keys] {
      if (*fired) return;
      *fired = true;
      look();
      host.terminal.Type(keys);
    };
  }

  FakeHost host;
  WatchedClock clock;
  ScreenState s;
};

}  // namespace drx::test
