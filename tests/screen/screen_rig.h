#pragma once
// The screen layer's parts on the fake host, set up as start-up does it,
// with a colour table whose slots all differ. Messages show in the real box;
// help asked for is counted.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "screen/main_screen.h"
#include "screen/messages.h"
#include "support/fake_host.h"
#include "support/ui_parts.h"
#include "support/upcalls.h"

namespace drx::test {

// A fake clock that also lets a test look at the screen during a delay.
class WatchedClock : public FakeClock {
 public:
  std::function<void(int ms)> onSleep;
  void Sleep(int ms) override {
    FakeClock::Sleep(ms);
    if (onSleep) onSleep(ms);
  }
};

struct ScreenRig : QuietUpcalls {
  explicit ScreenRig(int rows = 25, std::size_t heapBytes = Heap::kDefaultCapacity,
                     bool openWindows = true)
      : host(rows, heapBytes), parts(HostWithClock(), *this) {
    SetUpScreen(s, SetDistinctColours, openWindows);
  }

  void ShowMessage(Message m) override { ShowMessageBox(s, m); }

  HostServices HostWithClock() {
    HostServices h = host.Host();
    h.clock = &clock;
    return h;
  }

  std::string Text(int col, int row, int count) const {
    return s.term.screen.RowText(row, col, count);
  }
  std::uint8_t Attr(int col, int row) const { return s.term.screen.At(col, row).attr; }
  // True when count cells from col all have attr.
  bool AttrsAre(int col, int row, int count, std::uint8_t attr) const {
    for (int i = 0; i < count; ++i)
      if (Attr(col + i, row) != attr) return false;
    return true;
  }

  // The next time the program waits for a key and none is left (after the
  // steps asked for before), look at the screen, then type `keys`.
  void WhenWaiting(std::function<void()> look, std::string keys = "{Esc}") {
    steps.Then(std::move(look), std::move(keys));
  }

  FakeHost host;
  WatchedClock clock;
  UiParts parts;
  Ui& s = parts.ui;
  WaitSteps steps{host.terminal};
};

}  // namespace drx::test
