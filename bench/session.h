#pragma once
// A whole program run headless for the benchmarks: the sample directory (or
// one made here) in a fresh folder, a scripted terminal fed one key at a
// time, and a clock that returns at once but keeps a copy of the screen each
// time the program waits, so that every screen the program showed can be
// played again through another renderer.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/program.h"
#include "support/fake_clock.h"
#include "support/scripted_terminal.h"
#include "terminal/screen.h"
#include "terminal/terminal.h"

namespace drx::bench {

// One key of a session in key-script notation ("a", "{Down}", "{Alt-m}"),
// and the kind of change it makes, for the per-kind figures.
struct SessionKey {
  std::string key;
  std::string kind;
};

// The recorded session: more than 500 keys over the sample directory.
std::vector<SessionKey> SampleSession();
// A script split into its keys ("R{Down}ab" -> "R", "{Down}", "a", "b").
std::vector<std::string> SplitKeys(std::string_view script);

// A screen as the program left it before a wait (a key read or a delay).
struct Frame {
  TextScreen screen;
  std::string kind;
};

// A folder of its own, removed at the end.
class Scratch {
 public:
  Scratch();
  ~Scratch();
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  const std::filesystem::path& path() const { return path_; }
  void Write(const std::string& name, const std::string& bytes) const;
  // Copies a file the build made from data/ (KOLTER.FON, KOLTER.CNF, DRX.HLP).
  void CopyFromBuild(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

// A directory of 200 filled entries in no particular order: the worst case
// for the whole-directory commands.
std::string FullDirectoryBytes();

// The whole program on a scripted terminal over a scratch folder.
class HeadlessRun {
 public:
  explicit HeadlessRun(int rows = 25);
  ~HeadlessRun();
  Scratch& folder() { return *scratch_; }
  Program& program() { return *program_; }
  ScriptedTerminal& terminal();
  FakeClock& clock();

  // Called with the program waiting for a key (the screen presented);
  // returns the next key (script notation), or "" to let the input run dry,
  // which ends the program as a hang-up.
  std::function<std::string(Program&)> nextKey;
  // Called before every delay, the screen presented.
  std::function<void(Program&)> onDelay;
  int Run(const std::vector<std::string>& args = {"KOLTER.FON"});

 private:
  struct Host;
  std::unique_ptr<Scratch> scratch_;
  std::unique_ptr<Host> host_;
  std::unique_ptr<Program> program_;
};

// The session played through a headless program: every screen shown, the
// CPU time each key cost, and what the program's own renderer sent.
struct Recording {
  std::vector<Frame> frames;
  std::vector<double> keySeconds;  // key i, from its arrival to the next wait for a key
  std::size_t bytesSent = 0;
  int exitCode = -1;
};
Recording RecordSession(const std::vector<SessionKey>& keys, int rows = 25);

// What our renderer may use on a terminal of type `term`, as the real
// program would find it: the terminfo entry (for a tmux type, what tmux
// does, as within tmux), and the answers such a terminal gives when asked
// whether it repeats: every character on xterm, plain ASCII only on tmux.
// Without utf8, as in a 7-bit locale (LANG=C).
TerminalFeatures FeaturesOfTerminal(const std::string& term, bool utf8 = true);

// CPU time of the calling thread, in seconds.
double ThreadCpuSeconds();

}  // namespace drx::bench
