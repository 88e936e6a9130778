#pragma once
// The fake host every headless test builds its state on: a scripted
// terminal, a clock that returns at once, the real file layer rooted in a
// temporary folder, and a heap of the chosen size.
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>

#include "base/heap.h"
#include "base/host_services.h"
#include "host/host_files.h"
#include "support/fake_clock.h"
#include "support/numbers_print.h"
#include "support/scripted_terminal.h"
#include "toolkit/toolkit_state.h"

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

// The file layer rooted in the folder: relative names start there, the
// environment holds only what a test sets, and the program's own folder is
// "bin" inside it.
inline HostProcess ProcessIn(const TempDir& dir) {
  return HostProcess{dir.str(), {}, (dir.path() / "bin").string()};
}

struct FakeHost {
  explicit FakeHost(int rows = 25, std::size_t heapBytes = Heap::kDefaultCapacity)
      : terminal(rows), heap(heapBytes) {
    terminal.clock = &clock;
  }
  TempDir dir;
  HostProcess process = ProcessIn(dir);
  ScriptedTerminal terminal;
  FakeClock clock;
  HostDosFiles files{process};
  Heap heap;
  HostServices Host() { return {&terminal, &clock, &files, &heap}; }

  // The file layer sees the change at once (it is made anew in place, so
  // whatever holds it keeps holding it).
  void SetEnv(const std::string& name, std::string value) {
    process.environment[name] = std::move(value);
    files = HostDosFiles(process);
  }
  void SetProgramDir(std::string folder) {
    process.programDir = std::move(folder);
    files = HostDosFiles(process);
  }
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
