#pragma once
// The fake host every headless test builds its state on: a scripted
// terminal, a clock that returns at once, the real file layer rooted in a
// temporary folder, and a heap of the chosen size.
#include <filesystem>
#include <string>

#include "platform/clock.h"
#include "platform/dos_files.h"
#include "platform/heap.h"
#include "platform/platform_state.h"
#include "platform/terminal.h"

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

}  // namespace drx::test
