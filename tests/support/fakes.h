#pragma once
// The fake host every headless test builds its state on: a scripted
// terminal, a clock that returns at once, the real file layer rooted in a
// temporary folder, and a heap of the chosen size.
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>

#include "platform/clock.h"
#include "platform/dos_files.h"
#include "platform/heap.h"
#include "platform/platform_state.h"
#include "platform/terminal.h"
#include "support/numbers_print.h"

namespace drx::test {

// A fresh folder under the system's temporary directory, removed at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }
  // Writes a file (parent folders made) and returns its path.
  std::filesystem::path Write(const std::string& relative, const std::string& bytes) const;
  std::string Read(const std::string& relative) const;

 private:
  std::filesystem::path path_;
};

struct FakeHost {
  explicit FakeHost(int rows = 25, std::size_t heapBytes = Heap::kDefaultCapacity)
      : terminal(rows), heap(heapBytes) {
    files.currentDir = dir.str();
    files.useRealEnvironment = false;
    files.programDirOverride = (dir.path() / "bin").string();
  }
  TempDir dir;
  ScriptedTerminal terminal;
  FakeClock clock;
  HostDosFiles files;
  Heap heap;
  PlatformHost Host() { return {&terminal, &clock, &files, &heap}; }
};

// Steps for the times the program waits for a key and none is left: each
// time, the next step looks at the screen and types its keys; with no step
// left the input ends.
class WaitSteps {
 public:
  explicit WaitSteps(ScriptedTerminal& terminal) : terminal_(terminal) {}
  WaitSteps(const WaitSteps&) = delete;
  WaitSteps& operator=(const WaitSteps&) = delete;
  void Then(std::function<void()> look, std::string keys) {
    steps_.push_back({std::move(look), std::move(keys)});
    terminal_.onInputEmpty = [this] {
      if (steps_.empty()) return;
      Step step = std::move(steps_.front());
      steps_.pop_front();
      if (step.look) step.look();
      terminal_.Type(step.keys);
    };
  }

 private:
  struct Step {
    std::function<void()> look;
    std::string keys;
  };
  ScriptedTerminal& terminal_;
  std::deque<Step> steps_;
};

}  // namespace drx::test
