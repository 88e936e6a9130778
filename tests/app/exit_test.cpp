// The end of a run: the failure report after an internal failure, the
// stack and heap reports, /D, and the fatal signals.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <cerrno>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "app/exit_handler.h"
#include "app/real_host.h"
#include "base/control.h"
#include "support/faulty_files.h"
#include "support/program_harness.h"

namespace drx {
namespace {

using test::ProgramHarness;
using test::Record;

using test::FailingFindHarness;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Checks the whole report: the eight fixed lines, the stack lines and the
// heap lines (unless the heap could not give them), in that order and
// nothing else.
// With unsaved changes the report points to the lines after it, which say
// where they went; without, it says what the original said.
void ExpectFailureReport(const std::string& output, int exitCode, bool stackUsedUp = false,
                         bool heapLines = true, bool changes = false) {
  const std::vector<std::string> lines = Lines(output);
  ASSERT_GE(lines.size(), 8u + 3u + (heapLines ? 11u : 0u)) << output;
  EXPECT_EQ(lines[0], " DRX suffered an embarassing, terminal failure.");
  EXPECT_EQ(lines[1],
            changes ? " Your .FON file is ok; DRX is not saving your changes to it (see below)."
                    : " Your .FON file is ok, but DRX is not saving your changes.");
  EXPECT_EQ(lines[2], " Please report the circumstances to Jory, along with this info:");
  EXPECT_EQ(lines[3], "");
  EXPECT_EQ(lines[4], "     DRX 4.2\xC3\x9F 5-13-90");
  EXPECT_EQ(lines[5], "     ExitCode = " + std::to_string(exitCode));
  EXPECT_TRUE(std::regex_match(lines[6], std::regex("     ErrorAddr = [0-9A-F]{4}:[0-9A-F]{4}")))
      << lines[6];
  EXPECT_EQ(lines[7], "");

  std::smatch m;
  const std::regex total("total stack space : (\\d+)"), unused("unused stack space: (\\d+)"),
      used("stack space used  : (\\d+)");
  ASSERT_TRUE(std::regex_match(lines[8], m, total)) << lines[8];
  const long t = std::stol(m[1]);
  ASSERT_TRUE(std::regex_match(lines[9], m, unused)) << lines[9];
  const long u = std::stol(m[1]);
  ASSERT_TRUE(std::regex_match(lines[10], m, used)) << lines[10];
  EXPECT_EQ(std::stol(m[1]), t - u);
  EXPECT_GT(t - u, 0);
  if (!stackUsedUp) {
    EXPECT_GT(u, 0);
  }

  const std::vector<std::string> heap(lines.begin() + 11, lines.end());
  if (!heapLines) {
    EXPECT_TRUE(heap.empty()) << output;
    return;
  }
  const char* labels[] = {"HeapOrg:    \\$[0-9A-F]{4}:[0-9A-F]{4}",
                          "HeapPtr:    \\$[0-9A-F]{4}:[0-9A-F]{4}",
                          "FreePtr:    \\$[0-9A-F]{4}:[0-9A-F]{4}",
                          "FreeMin:    \\d+",
                          "MemAvail:   \\d+",
                          "MaxAvail:   \\d+",
                          "",
                          "Free Block Count: \\d+",
                          "Largest Block:    (\\d+|- )",
                          "Smallest Block:   (\\d+|- )",
                          "Blocks this size: (\\d+|- )",
                          ""};
  ASSERT_EQ(heap.size(), std::size(labels)) << output;
  for (std::size_t i = 0; i < heap.size(); ++i)
    EXPECT_TRUE(std::regex_match(heap[i], std::regex(labels[i]))) << heap[i];
}

struct FailureCase {
  const char* what;
  std::function<void()> fault;
  int exitCode;
};

TEST(FailureReport, AFaultWhileEditingEndsThroughTheReport) {
  const FailureCase cases[] = {
      {"consistency check", [] { DRX_CHECK(1 + 1 == 3, kCheckState); }, kCheckState},
      {"escaping exception", [] { throw std::runtime_error("lost"); }, kFailException},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.what);
    FailingFindHarness h;
    h.WriteFon("KOLTER.FON", {Record("ALPHA", "555-1234"), Record("BETA")});
    const auto before = h.Files();
    h.program.fault = c.fault;
    // Edit an entry, then give the failing command: the edit is not saved,
    // it is kept in a file of its own, said after the report.
    const int code = h.Run({}, "RZZZ{Esc}F");
    EXPECT_EQ(code, 1);
    const std::string kept = "drx: unsaved changes to KOLTER.FON kept in KOLTER-SAVE.FON\n";
    ASSERT_TRUE(h.errors().ends_with(kept)) << h.errors();
    ExpectFailureReport(h.errors().substr(0, h.errors().size() - kept.size()), c.exitCode, false,
                        true, true);
    EXPECT_EQ(h.output(), "") << "the report is for standard error";
    auto after = h.Files();
    ASSERT_EQ(after.size(), before.size() + 1);
    EXPECT_EQ(after[0].first, "KOLTER-SAVE.FON");
    EXPECT_EQ(after[0].second.substr(1, 5), "ZZZHA") << "the edit";
    after.erase(after.begin());
    EXPECT_TRUE(after == before);
    for (int row = 1; row <= 25; ++row)
      for (int col = 1; col <= 80; ++col)
        ASSERT_EQ(h.program.term.screen.At(col, row), (Cell{' ', 0x07})) << col << "," << row;
  }
}

TEST(FailureReport, HeapReportWithDumpIsPrintedOnce) {
  FailingFindHarness h;
  h.WriteFon("KOLTER.FON", {Record("ALPHA")});
  h.program.fault = [] { FailCheck(kCheckRange, "range"); };
  EXPECT_EQ(h.Run({"/D"}, "F"), 1);
  // With the rest of the report, on standard error.
  ExpectFailureReport(h.errors(), kCheckRange);
  EXPECT_EQ(h.output(), "");
}

TEST(ExitReports, NormalEnd) {
  struct Case {
    std::vector<std::string> args;
    bool heapReport;
  };
  for (const Case& c : {Case{{}, false}, Case{{"/d"}, true}, Case{{"-D"}, true}}) {
    ProgramHarness h;
    h.WriteFon("KOLTER.FON", {Record("ALPHA")});
    EXPECT_EQ(h.Run(c.args, "XY"), 0);
    EXPECT_EQ(h.errors(), "");
    if (!c.heapReport) {
      EXPECT_EQ(h.output(), "");
      continue;
    }
    const std::vector<std::string> lines = Lines(h.output());
    ASSERT_EQ(lines.size(), 12u) << h.output();
    EXPECT_EQ(lines[0].rfind("HeapOrg:    $", 0), 0u);
    EXPECT_EQ(lines[11], "");
    // The figures are the heap's own at the end.
    const Heap::Figures f = h.host.heap.Report();
    EXPECT_EQ(lines[4], "MemAvail:   " + std::to_string(f.memAvail));
    EXPECT_EQ(lines[5], "MaxAvail:   " + std::to_string(f.maxAvail));
    EXPECT_EQ(lines[7], "Free Block Count: " + std::to_string(f.freeBlocks.size()));
  }
}

TEST(ExitReports, DumpAfterFirstFonNotLoaded) {
  ProgramHarness h;
  EXPECT_EQ(h.Run({"/D"}, "n{Esc}{Esc}"), kExitNoFirstDirectory);
  EXPECT_EQ(h.messages, (std::vector<Message>{Message::FonNotFound, Message::FirstFonNotLoaded}));
  EXPECT_EQ(Lines(h.output()).size(), 12u) << h.output();
}

// The whole program over a file layer that fails the calls a case picks.
struct FaultySession : test::ProgramOn<FaultyDosFiles> {
  std::string Dir() const { return host.dir.str(); }
};

// A first directory that cannot be loaded: the load's message, FirstFonNotLoaded,
// an exit code of its own and one line on standard error naming the file
// and the reason ("@" stands for the test's folder).
// What the line on standard error adds when the first directory is
// nowhere: how to make one.
constexpr const char* kHowToCreate =
    "drx: to start a new directory, run drx with its name and answer Y; or build one from a "
    "text with fontool build";

TEST(FailedStart, FirstDirectoryNotLoaded) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::function<void(FaultySession&)> arrange;
    Message message;
    std::string line;
    std::string keys = "{Esc}{Esc}";
  };
  const std::string fon = test::FonBytes({Record("ALPHA")});
  // The opens before the one that reads the file only look for it.
  int opensOfCleanStart = 0;
  {
    FaultySession clean;
    clean.host.dir.Write("KOLTER.FON", fon);
    clean.terminal.Type("XY");
    ASSERT_EQ(RunProgram(clean.program, {}), 0);
    for (const FaultyDosFiles::Call& call : clean.files.log)
      opensOfCleanStart += call.op == FileOp::Open && call.name.ends_with("KOLTER.FON");
  }
  const Case cases[] = {
      {"missing, no Kolter",
       {},
       [](FaultySession&) {},
       Message::FonNotFound,
       "drx: KOLTER.FON: not found in ., @/bin/ or along PATH"},
      {"missing, Kolter found",
       {},
       [](FaultySession& r) {
         r.host.dir.Write("kol/KOLTER.EXE", "MZ");
         r.host.SetEnv("KOLTER", r.Dir() + "/kol");
       },
       // clang-format off
       Message::FonNotFound, "drx: KOLTER.FON: not found in . or @/kol/"},
      {"missing in the folder named", {"sub/mylist"}, [](FaultySession&) {},
       Message::FonNotFound, "drx: sub/mylist.fon: not found"},
      {"a name code page 437 cannot spell", {"\xE2\x82\xAC"}, [](FaultySession&) {},
       Message::FonNotFound, "drx: \xE2\x82\xAC.FON: not found in ., @/bin/ or along PATH"},
      {"a name that would act on the terminal", {"\x1b]0;owned\x07"}, [](FaultySession&) {},
       Message::FonNotFound, "drx: \\x1B]0;owned\\x07.fon: not found in ., @/bin/ or along PATH"},
      // Help asked for in the load's box, with no help file: that request
      // only beeps, and the line still tells why the load failed.
      {"missing, help asked for in the box", {}, [](FaultySession&) {}, Message::FonNotFound,
       "drx: KOLTER.FON: not found in ., @/bin/ or along PATH", "{F1}{Esc}{Esc}"},
      // clang-format on
      {"wrong size",
       {},
       [](FaultySession& r) { r.host.dir.Write("KOLTER.FON", std::string(100, 'x')); },
       Message::FonWrongSize,
       "drx: KOLTER.FON: not a .FON file (100 bytes, not 23600)"},
      {"open refused",
       {},
       [&](FaultySession& r) {
         r.host.dir.Write("KOLTER.FON", fon);
         r.files.FailCall(FileOp::Open, EACCES, opensOfCleanStart, "KOLTER.FON");
       },
       Message::FonOpenFailed,
       "drx: KOLTER.FON: cannot be opened (error 5: access denied)"},
      {"read fault",
       {},
       [&](FaultySession& r) {
         r.host.dir.Write("KOLTER.FON", fon);
         r.files.FailCall(FileOp::Read, EIO, 1, "KOLTER.FON");
       },
       Message::FonReadFailed,
       "drx: KOLTER.FON: cannot be read (error 2899: read fault)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FaultySession r;
    c.arrange(r);
    // A directory that is nowhere is first offered as a new one: No.
    const bool missing = c.message == Message::FonNotFound;
    r.terminal.Type((missing ? "n" : "") + c.keys);
    EXPECT_EQ(RunProgram(r.program, c.args), kExitNoFirstDirectory);
    EXPECT_EQ(r.messages, (std::vector<Message>{c.message, Message::FirstFonNotLoaded}));
    std::string line = c.line;
    for (std::size_t at; (at = line.find('@')) != std::string::npos;) line.replace(at, 1, r.Dir());
    if (missing) line += "\n" + std::string(kHowToCreate);
    EXPECT_EQ(r.kept.standardError, line + "\n");
    EXPECT_EQ(r.kept.standardOutput, "");
  }
}

// Not enough memory to start: NoMemoryToOperate wherever start-up runs short, then
// its own exit code and its line.
TEST(FailedStart, NotEnoughMemory) {
  // The heap the first load runs short in: what start-up takes before it,
  // and less than a directory.
  std::size_t beforeLoad = 0;
  {
    ProgramHarness h;
    h.WriteFon("KOLTER.FON", {Record("ALPHA")});
    h.atMainLoop = [&](Program& p) {
      beforeLoad = p.heap.Capacity() - p.heap.MemAvail() - sizeof(FonBuffer);
    };
    h.Run({}, "");
  }
  ASSERT_GT(beforeLoad, 0u);
  for (std::size_t heapBytes : {std::size_t{512}, beforeLoad + sizeof(FonBuffer) / 2}) {
    SCOPED_TRACE(heapBytes);
    ProgramHarness h(25, heapBytes);
    h.WriteFon("KOLTER.FON", {Record("ALPHA")});
    EXPECT_EQ(h.Run({}, "{Esc}"), kExitNoMemory);
    EXPECT_EQ(h.messages, std::vector<Message>{Message::NoMemoryToOperate});
    EXPECT_EQ(h.errors(), "drx: not enough memory to start\n");
  }
}

TEST(ReportText, HeapFigures) {
  Heap::Figures f;
  f.heapOrg = 0x12345678ABCDull;
  f.heapPtr = 0x5678ABCE;
  f.freePtr = 0;
  f.freeMin = 16;
  f.memAvail = 1000;
  f.maxAvail = 600;
  f.freeBlocks = {64, 32, 600, 32};
  ReportText out;
  AddHeapReport(out, f);
  EXPECT_EQ(out.View(),
            "HeapOrg:    $5678:ABCD\nHeapPtr:    $5678:ABCE\nFreePtr:    $0000:0000\n"
            "FreeMin:    16\nMemAvail:   1000\nMaxAvail:   600\n\nFree Block Count: 4\n"
            "Largest Block:    600\nSmallest Block:   32\nBlocks this size: 2\n\n");
  ReportText none;
  f.freeBlocks.clear();
  AddHeapReport(none, f);
  EXPECT_NE(none.View().find("Free Block Count: 0\nLargest Block:    - \nSmallest Block:   - \n"
                             "Blocks this size: - \n\n"),
            std::string_view::npos);
}

TEST(ReportText, StackLinesOnlyWhenTheStackWasUsed) {
  ReportText used, unused;
  AddStackReport(used, 8192, 5000);
  EXPECT_EQ(used.View(),
            "total stack space : 8192\nunused stack space: 5000\nstack space used  : 3192\n");
  AddStackReport(unused, 8192, 8192);
  EXPECT_EQ(unused.View(), "");
}

// A fatal signal cannot be caught in-process: the run happens in a child,
// whose standard output and error go to files read afterwards.
class FatalSignals : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
  std::string reportPath = ::testing::TempDir() + "drx_fatal_report.txt";
  std::string outputPath = ::testing::TempDir() + "drx_fatal_output.txt";
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string Report() const { return Read(reportPath); }
  std::string Output() const { return Read(outputPath); }
};

[[noreturn]] void RunWithFault(const std::string& reportPath, const std::string& outputPath,
                               std::function<void(Program&)> fault, const char* keys = "F") {
  if (!std::freopen(reportPath.c_str(), "w", stderr)) std::abort();
  if (!std::freopen(outputPath.c_str(), "w", stdout)) std::abort();
  FailingFindHarness h;
  h.WriteFon("KOLTER.FON", {Record("ALPHA")});
  h.program.fault = [&] { fault(h.program); };
  h.Run({}, keys);
  std::exit(3);  // not reached: the signal path ends the process
}

volatile bool g_bottomless = true;
int Deeper(int n) {
  volatile char frame[512];
  frame[0] = static_cast<char>(n);
  if (!g_bottomless) return 0;
  return Deeper(n + 1) + frame[0];
}

TEST_F(FatalSignals, EndThroughTheReportWithExitCode1) {
  struct Case {
    const char* what;
    std::function<void(Program&)> fault;
    int number;
    bool heapLines = true;
  };
  const Case cases[] = {
      {"segmentation fault", [](Program&) { std::raise(SIGSEGV); }, kFailFault},
      {"abort", [](Program&) { std::abort(); }, kFailAbort},
      {"arithmetic", [](Program&) { std::raise(SIGFPE); }, kFailArithmetic},
      {"stack exhausted", [](Program&) { Deeper(0); }, kFailStackExhausted},
      // Memory so damaged that gathering the heap figures faults again: the
      // report up to them is out, and the end is still exit code 1. The bytes
      // are garbage rather than zeros, so the heap's pointers lead nowhere
      // (as wild memory would) instead of being null, which a sanitizer build
      // would report before the fault.
      {"heap damaged",
       [](Program& p) {
         std::memset(static_cast<void*>(&p.heap), 0x10, sizeof(Heap));
         std::raise(SIGSEGV);
       },
       kFailFault, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove(reportPath.c_str());
    std::remove(outputPath.c_str());
    EXPECT_EXIT(RunWithFault(reportPath, outputPath, c.fault), ::testing::ExitedWithCode(1), "");
    ExpectFailureReport(Report(), c.number, c.number == kFailStackExhausted, c.heapLines);
    EXPECT_EQ(Output(), "");
  }
}

// After an edit the report points below it, where the rescue line follows;
// where no rescue can follow (an abort, a heap too damaged to look at) it
// says what the original said, and the report still comes out whole.
TEST_F(FatalSignals, WithUnsavedChangesTheReportAgreesWithTheLinesAfterIt) {
  const struct {
    const char* what;
    std::function<void(Program&)> fault;
    bool rescued;
  } cases[] = {
      {"segmentation fault", [](Program&) { std::raise(SIGSEGV); }, true},
      {"abort", [](Program&) { std::abort(); }, false},
      {"heap damaged",
       [](Program& p) {
         std::memset(static_cast<void*>(&p.heap), 0x10, sizeof(Heap));
         std::raise(SIGSEGV);
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove(reportPath.c_str());
    EXPECT_EXIT(RunWithFault(reportPath, outputPath, c.fault, "RZZZ{Esc}F"),
                ::testing::ExitedWithCode(1), "");
    // No ASSERT: the death test's child runs this body again, and must
    // get as far as its own case.
    const std::string report = Report();
    const std::vector<std::string> lines = Lines(report);
    EXPECT_EQ(lines.size() > 1 ? lines[1] : "",
              c.rescued ? " Your .FON file is ok; DRX is not saving your changes to it (see below)."
                        : " Your .FON file is ok, but DRX is not saving your changes.");
    EXPECT_GE(lines.size(), 11u) << "the report and the stack lines: " << report;
    const std::string kept = "drx: unsaved changes to KOLTER.FON kept in KOLTER-SAVE.FON\n";
    EXPECT_EQ(report.find(kept + "HeapOrg:") != std::string::npos, c.rescued) << report;
  }
}

// A file layer on which a signal arrives in the middle of the save: with
// the first write of the file, the terminal has the signal pending.
struct SignalDuringWrite : FaultyDosFiles {
  using FaultyDosFiles::FaultyDosFiles;
  ScriptedTerminal* terminal = nullptr;
  int sig = 0;
  IoStatus Write(FileHandle h, const void* src, std::size_t bytes, std::size_t* done) override {
    if (terminal && terminal->pendingSignal == 0) terminal->pendingSignal = sig;
    return FaultyDosFiles::Write(h, src, bytes, done);
  }
};

// An ending signal during the eXit's own save: the save and the end go on
// as the user asked (the new file in place, nothing to rescue), and the
// exit code tells the caller of the signal.
TEST(ExitReports, ASignalDuringTheExitsSaveEndsWithItsCode) {
  for (const int sig : {0, SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(sig);
    test::ProgramOn<SignalDuringWrite> r;
    r.files.terminal = &r.terminal;
    r.files.sig = sig;
    r.host.dir.Write("KOLTER.FON", test::FonBytes({Record("ALPHA")}));
    r.terminal.Type("RZZZ{Esc}XYY");
    EXPECT_EQ(RunProgram(r.program, {}), sig == 0 ? 0 : 128 + sig);
    EXPECT_EQ(r.host.dir.Read("KOLTER.FON").substr(1, 5), "ZZZHA") << "the save went on";
    EXPECT_FALSE(std::filesystem::exists(r.host.dir.path() / "KOLTER-SAVE.FON"));
    EXPECT_EQ(r.kept.standardError, "");
  }
}

// The program as main runs it, in a child process on a pseudo-terminal of
// its own, in a folder holding KOLTER.FON; standard error goes to a file.
class RealRun {
 public:
  RealRun() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
    winsize ws{25, 80, 0, 0};
    ioctl(master_, TIOCSWINSZ, &ws);
    dir_.Write("KOLTER.FON", test::FonBytes({Record("ALPHA", "555-1234"), Record("BETA")}));
  }
  ~RealRun() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
  }
  bool Start() {
    if (slave_ < 0) return false;
    pid_ = fork();
    if (pid_ == 0) {
      setenv("TERM", "xterm-256color", 1);
      setenv("LC_ALL", "C.UTF-8", 1);
      unsetenv("TMUX");
      unsetenv("KOLTER");
      if (chdir(dir_.str().c_str()) != 0) _exit(90);
      dup2(slave_, 0);
      dup2(slave_, 1);
      const int err = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(err, 2);
      close(master_);
      _exit(RunOnRealHost({}));
    }
    return pid_ > 0;
  }
  void Type(std::string_view keys) {
    [[maybe_unused]] ssize_t n = write(master_, keys.data(), keys.size());
  }
  // Reads until what was read since `from` holds text (or ms pass).
  bool ReadUntil(std::string_view text, int ms = 5000, std::size_t from = 0) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    char buf[4096];
    while (seen_.find(text, from) == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      const ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) break;
      seen_.append(buf, static_cast<std::size_t>(n));
    }
    return seen_.find(text, from) != std::string::npos;
  }
  // Edits entry 1 (its name begins ZZZ) and goes back to COMMAND mode,
  // which the screen shows once the edit is done.
  bool Edit() {
    if (!ReadUntil("\x1b[?2004h")) return Say("the terminal never taken");
    Type("R");
    if (!ReadUntil("EDIT")) return Say("no EDIT mode");
    const std::size_t from = seen_.size();
    Type("ZZZ\x1b");
    return ReadUntil("COMMAND", 5000, from) || Say("not back in COMMAND mode");
  }
  bool Say(const char* what) {
    ADD_FAILURE() << what << ": "
                  << testing::PrintToString(
                         seen_.substr(seen_.size() > 300 ? seen_.size() - 300 : 0));
    return false;
  }
  // The exit status once the child has ended (ms at most), -1 if it had
  // to be killed.
  int Wait(int ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return status;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return -1;
  }
  pid_t pid() const { return pid_; }
  int master() const { return master_; }
  std::string Errors() const { return dir_.Read("stderr.txt"); }
  std::string Rescued() const {
    return std::filesystem::exists(dir_.path() / "KOLTER-SAVE.FON") ? dir_.Read("KOLTER-SAVE.FON")
                                                                    : "";
  }

 private:
  test::TempDir dir_;
  int master_ = -1, slave_ = -1;
  pid_t pid_ = -1;
  std::string seen_;
};

std::string StatusText(int status) {
  if (status < 0) return "still running";
  if (WIFSIGNALED(status)) return std::string("killed by ") + strsignal(WTERMSIG(status));
  return "exit " + std::to_string(WEXITSTATUS(status));
}

// The signal is no longer pending for the process: one of its threads has
// taken it.
bool Delivered(pid_t pid, int sig) {
  for (int i = 0; i < 10000; ++i) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    bool pending = false;
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("ShdPnd:", 0) != 0 && line.rfind("SigPnd:", 0) != 0) continue;
      pending = pending || (std::stoull(line.substr(7), nullptr, 16) >> (sig - 1)) & 1;
    }
    if (!pending) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      return true;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return false;
}

// Two ending signals together (a terminal window closing sends SIGHUP and
// SIGTERM within milliseconds): the unsaved edit is rescued whole, and the
// exit code is the first signal's, for every pair.
TEST(RealTerminal, TwoEndingSignalsTogetherEndAsTheFirst) {
  const int signals[] = {SIGHUP, SIGTERM, SIGINT, SIGQUIT};
  std::vector<std::pair<int, int>> pairs;
  for (const int a : signals)
    for (const int b : signals) pairs.push_back({a, b});
  // All at once: each run waits mostly on its own sign-on.
  std::vector<std::unique_ptr<RealRun>> runs;
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    runs.push_back(std::make_unique<RealRun>());
    ASSERT_TRUE(runs.back()->Start());
  }
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    const auto [first, second] = pairs[i];
    SCOPED_TRACE(std::string(strsignal(first)) + ", then " + strsignal(second));
    RealRun& r = *runs[i];
    ASSERT_TRUE(r.Edit());
    kill(r.pid(), first);
    ASSERT_TRUE(Delivered(r.pid(), first));
    kill(r.pid(), second);
    r.ReadUntil("\x1b[?2004l");  // the terminal given back
    EXPECT_EQ(StatusText(r.Wait(5000)), "exit " + std::to_string(128 + first));
    EXPECT_EQ(r.Rescued().substr(1, 5), "ZZZHA");
    EXPECT_EQ(r.Errors(), "drx: unsaved changes to KOLTER.FON kept in KOLTER-SAVE.FON\n");
  }
}

// A terminal that stops reading while the program is drawing (flow
// control, a hung client): the program is held in its write, and an
// ending signal still rescues the edit and ends it with the signal's code.
TEST(RealTerminal, ATerminalThatStopsReadingHoldsNoEndingBack) {
  for (const int sig : {SIGHUP, SIGTERM, SIGINT}) {
    SCOPED_TRACE(strsignal(sig));
    RealRun r;
    ASSERT_TRUE(r.Start());
    ASSERT_TRUE(r.Edit());
    // Page after page, never read: the tty fills, and the program waits.
    std::string keys;
    for (int i = 0; i < 200; ++i) keys += "\x1b[6~\x1b[5~";
    r.Type(keys);
    int queued = 0, before = -1;
    for (int i = 0; i < 100 && (queued == 0 || queued != before); ++i) {
      before = queued;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      ioctl(r.master(), FIONREAD, &queued);
    }
    kill(r.pid(), sig);
    EXPECT_EQ(StatusText(r.Wait(5000)), "exit " + std::to_string(128 + sig));
    EXPECT_EQ(r.Rescued().substr(1, 5), "ZZZHA");
    EXPECT_EQ(r.Errors(), "drx: unsaved changes to KOLTER.FON kept in KOLTER-SAVE.FON\n");
  }
}

}  // namespace
}  // namespace drx
