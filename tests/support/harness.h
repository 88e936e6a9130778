#pragma once
// The whole program, headless: a fake host (scripted terminal, instant
// clock, a temporary folder as the current directory, a bounded heap) and a
// Program built on it.
//
//   ProgramHarness h;                        // 25 rows, default heap
//   h.WriteFon("KOLTER.FON", {Record("ALPHA", "555-1234")});
//   h.CopyFromBuild("KOLTER.FON");           // or the bundled sample (also
//                                            // KOLTER.CNF, DRX.HLP)
//   int code = h.Run({}, "R{Down}abc{Esc}X");  // key script, see terminal.h
//   h.Row(5);            // screen row 5 as code page 437 bytes
//   h.Char(8, 5), h.Attr(8, 5)
//   h.messages           // the message boxes shown, in order
//   h.output()           // what the program printed (failure and heap reports)
//   h.ReadFile("KOLTER.FON")
//
// A script that runs out ends the program as a hang-up would (exit code
// 129), so a test need not end with the eXit keys. Set h.program fields or
// h.program.beforeMainLoop before Run to arrange a case. Header-only: a test
// program that includes it links the startup layer.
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

#include "directory/fon_record.h"
#include "screen/messages.h"
#include "startup/program.h"
#include "support/fakes.h"
#include "support/records.h"
#include "support/screen_setup.h"

namespace drx::test {

// A scripted terminal that lets the harness look at the program before
// every byte it reads (that is where a message box waits).
class WatchedTerminal : public ScriptedTerminal {
 public:
  using ScriptedTerminal::ScriptedTerminal;
  std::function<void()> beforeRead;
  int ReadByte(int timeoutMs) override {
    if (beforeRead) beforeRead();
    return ScriptedTerminal::ReadByte(timeoutMs);
  }
};

class ProgramHarness {
 public:
  explicit ProgramHarness(int rows = 25, std::size_t heapBytes = Heap::kDefaultCapacity)
      : host(rows, heapBytes),
        terminal(rows),
        program(PlatformHost{&terminal, &host.clock, &host.files, &host.heap}) {
    program.printHook = nullptr;  // kept in program.standardOutput only
    program.errorHook = nullptr;  // and program.standardError
    terminal.beforeRead = [this] { watch.Look(program, messages); };
  }

  FakeHost host;  // its folder, clock, files and heap; its terminal is not used
  WatchedTerminal terminal;
  Program program;
  std::vector<Message> messages;

  const TempDir& dir() const { return host.dir; }
  void SetEnv(std::string name, std::string value) {
    host.files.SetEnv(std::move(name), std::move(value));
  }

  std::filesystem::path WriteFon(const std::string& relative,
                                 const std::vector<FonRecord>& records) {
    return host.dir.Write(relative, FonBytes(records));
  }
  // A sample file the build makes from data/ (KOLTER.FON, KOLTER.CNF,
  // DRX.HLP; the "sample" target, which every test program depends on).
  std::filesystem::path CopyFromBuild(const std::string& name, std::string relative = "") {
    if (relative.empty()) relative = name;
    std::ifstream in(std::string(DRX_BINARY_DIR) + "/" + name, std::ios::binary);
    return host.dir.Write(relative, std::string(std::istreambuf_iterator<char>(in), {}));
  }
  std::filesystem::path WriteFile(const std::string& relative, const std::string& bytes) {
    return host.dir.Write(relative, bytes);
  }
  std::string ReadFile(const std::string& relative) const { return host.dir.Read(relative); }
  bool Exists(const std::string& relative) const {
    return std::filesystem::exists(host.dir.path() / relative);
  }
  // Every file under the folder with its bytes, to show that nothing changed.
  std::vector<std::pair<std::string, std::string>> Files() const {
    std::vector<std::pair<std::string, std::string>> all;
    for (auto& e : std::filesystem::recursive_directory_iterator(host.dir.path()))
      if (e.is_regular_file()) {
        const std::string rel = std::filesystem::relative(e.path(), host.dir.path()).string();
        all.emplace_back(rel, host.dir.Read(rel));
      }
    std::sort(all.begin(), all.end());
    return all;
  }

  int Run(std::vector<std::string> args = {}, std::string_view keys = "") {
    terminal.Type(keys);
    return RunProgram(program, args);
  }

  std::uint8_t Char(int col, int row) const { return program.screen.At(col, row).ch; }
  std::uint8_t Attr(int col, int row) const { return program.screen.At(col, row).attr; }
  std::string Row(int row, int col = 1, int count = TextScreen::kColumns) const {
    return program.screen.RowText(row, col, count);
  }
  const std::string& output() const { return program.standardOutput; }

 private:
  MessageWatch watch;
};

}  // namespace drx::test
