#pragma once
// The whole program, headless: a fake host (scripted terminal, instant
// clock, a temporary folder as the current directory, a bounded heap) and a
// Program built on it.
//
//   ProgramHarness h;                        // 25 rows, default heap
//   h.WriteFon("KOLTER.FON", {Record("ALPHA", "555-1234")});
//   h.CopyFromBuild("KOLTER.FON");           // or the bundled sample (also
//                                            // KOLTER.CNF, DRX.HLP)
//   int code = h.Run({}, "R{Down}abc{Esc}X");  // key script: scripted_terminal.h
//   h.Row(5);            // screen row 5 as code page 437 bytes
//   h.Char(8, 5), h.Attr(8, 5)
//   h.messages           // the message boxes shown, in order
//   h.output()           // what the program printed (the heap report of /D)
//   h.errors()           // what it wrote to standard error (the failure
//                        // report, why a start-up ended)
//   h.ReadFile("KOLTER.FON")
//
// A script that runs out ends the program as a hang-up would (exit code
// 129), so a test need not end with the eXit keys. Set h.program fields
// before Run, or h.atMainLoop to arrange a case once start-up is done. A
// test that replaces or watches a call up the layers (a command, the
// shortage handler) runs a program of its own that overrides it:
// ProgramHarnessOf<MyProgram>.
// Header-only: a test program that includes it links the app layer.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "app/program.h"
#include "directory/fon_record.h"
#include "screen/messages.h"
#include "support/fake_host.h"
#include "support/fon_fixtures.h"
#include "support/ui_parts.h"

namespace drx::test {

// Runs `once` at the first read of the main loop: the first read once a
// directory is loaded with no message box waiting (start-up shows none
// after its load), then forgets it.
inline void AtMainLoop(Program& p, std::function<void(Program&)>& once) {
  if (!once || p.dirs.currentFon == nullptr || p.screen.messageBusy) return;
  const std::function<void(Program&)> run = std::move(once);
  once = nullptr;
  run(p);
}

// A sample file the build makes from data/ (KOLTER.FON, KOLTER.CNF,
// DRX.HLP; the "sample" target, which every test program depends on),
// copied into a test's folder.
inline std::filesystem::path CopySample(const TempDir& dir, const std::string& name,
                                        std::string relative = "") {
  if (relative.empty()) relative = name;
  std::ifstream in(std::string(DRX_BINARY_DIR) + "/" + name, std::ios::binary);
  return dir.Write(relative, std::string(std::istreambuf_iterator<char>(in), {}));
}

// Every file under a test's folder with its bytes, sorted by name.
inline std::vector<std::pair<std::string, std::string>> AllFiles(const TempDir& dir) {
  std::vector<std::pair<std::string, std::string>> all;
  for (auto& e : std::filesystem::recursive_directory_iterator(dir.path()))
    if (e.is_regular_file()) {
      const std::string rel = std::filesystem::relative(e.path(), dir.path()).string();
      all.emplace_back(rel, dir.Read(rel));
    }
  std::sort(all.begin(), all.end());
  return all;
}

// A scripted terminal that lets the harness look at the program before
// every byte it reads (that is where a message box waits). The script is
// typed once the program first waits for a key: the sign-on, which would
// take a key typed during it, sees none unless typedAtStart is set.
class WatchedTerminal : public ScriptedTerminal {
 public:
  using ScriptedTerminal::ScriptedTerminal;
  std::function<void()> beforeRead;
  bool typedAtStart = false;
  int ReadByte(int timeoutMs) override {
    if (beforeRead) beforeRead();
    if (timeoutMs < 0) waitedForKey_ = true;
    if (!typedAtStart && !waitedForKey_) return kTimeout;
    return ScriptedTerminal::ReadByte(timeoutMs);
  }

 private:
  bool waitedForKey_ = false;
};

template <class P>
class ProgramHarnessOf {
 public:
  explicit ProgramHarnessOf(int rows = 25, std::size_t heapBytes = Heap::kDefaultCapacity)
      : host(rows, heapBytes),
        terminal(rows),
        program(HostServices{&terminal, &host.clock, &host.files, &host.heap}, kept) {
    terminal.beforeRead = [this] {
      AtMainLoop(program, atMainLoop);
      watch.Look(program.ui, messages);
    };
  }

  FakeHost host;  // its folder, clock, files and heap; its terminal is not used
  WatchedTerminal terminal;
  KeptOutput kept;  // what the program printed, kept here only
  P program;
  std::vector<Message> messages;
  // Called once, when the main loop waits for its first key: start-up has
  // drawn the main screen (a case plants a fault here).
  std::function<void(Program&)> atMainLoop;

  const TempDir& dir() const { return host.dir; }
  void SetEnv(const std::string& name, std::string value) { host.SetEnv(name, std::move(value)); }

  std::filesystem::path WriteFon(const std::string& relative,
                                 const std::vector<FonRecord>& records) {
    return host.dir.Write(relative, FonBytes(records));
  }
  // A sample file the build makes from data/ (KOLTER.FON, KOLTER.CNF,
  // DRX.HLP; the "sample" target, which every test program depends on).
  std::filesystem::path CopyFromBuild(const std::string& name, std::string relative = "") {
    return CopySample(host.dir, name, std::move(relative));
  }
  std::filesystem::path WriteFile(const std::string& relative, const std::string& bytes) {
    return host.dir.Write(relative, bytes);
  }
  std::string ReadFile(const std::string& relative) const { return host.dir.Read(relative); }
  bool Exists(const std::string& relative) const {
    return std::filesystem::exists(host.dir.path() / relative);
  }
  // Every file under the folder with its bytes, to show that nothing changed.
  std::vector<std::pair<std::string, std::string>> Files() const { return AllFiles(host.dir); }

  int Run(std::vector<std::string> args = {}, std::string_view keys = "") {
    terminal.Type(keys);
    return RunProgram(program, args);
  }

  std::uint8_t Char(int col, int row) const { return program.term.screen.At(col, row).ch; }
  std::uint8_t Attr(int col, int row) const { return program.term.screen.At(col, row).attr; }
  std::string Row(int row, int col = 1, int count = TextScreen::kColumns) const {
    return program.term.screen.RowText(row, col, count);
  }
  const std::string& output() const { return kept.standardOutput; }
  const std::string& errors() const { return kept.standardError; }

 private:
  MessageWatch watch;
};

using ProgramHarness = ProgramHarnessOf<Program>;

// The whole program, built as main builds it, on the fake host with a file
// layer and a terminal that a test picks (wrappers over the fake host's
// own), noting every message box it shows.
template <class Files, class Term = WatchedTerminal>
struct ProgramOn {
  FakeHost host;
  Files files{host.files};
  Term terminal{25};
  KeptOutput kept;
  Program program{HostServices{&terminal, &host.clock, &files, &host.heap}, kept};
  std::vector<Message> messages;
  MessageWatch watch;
  ProgramOn() {
    terminal.beforeRead = [this] { watch.Look(program.ui, messages); };
  }
};

// A program whose Find command (F in COMMAND mode) runs a test's fault
// instead, at a moment the test picks by the keys it types.
struct FailingFind : Program {
  template <class... Args>
  explicit FailingFind(Args&&... args) : Program(std::forward<Args>(args)...) {
    std::function<void()>& find = editor.commandRoutines[NumberOf(Command::FindText)];
    find = [this, find = find] { fault ? fault() : find(); };
  }
  std::function<void()> fault;
};
using FailingFindHarness = ProgramHarnessOf<FailingFind>;

}  // namespace drx::test
