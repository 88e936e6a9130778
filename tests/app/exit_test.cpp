// The end of a run: the failure report after an internal failure, the
// stack and heap reports, /D, and the fatal signals.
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
#include <functional>

#include "app/exit_handler.h"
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
void ExpectFailureReport(const std::string& output, int exitCode, bool stackUsedUp = false,
                         bool heapLines = true) {
  const std::vector<std::string> lines = Lines(output);
  ASSERT_GE(lines.size(), 8u + 3u + (heapLines ? 11u : 0u)) << output;
  EXPECT_EQ(lines[0], " DRX suffered an embarassing, terminal failure.");
  EXPECT_EQ(lines[1], " Your .FON file is ok, but DRX is not saving your changes.");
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
    ExpectFailureReport(h.errors().substr(0, h.errors().size() - kept.size()), c.exitCode);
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
  EXPECT_EQ(h.Run({"/D"}, "{Esc}{Esc}"), kExitNoFirstDirectory);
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
    r.terminal.Type(c.keys);
    EXPECT_EQ(RunProgram(r.program, c.args), kExitNoFirstDirectory);
    EXPECT_EQ(r.messages, (std::vector<Message>{c.message, Message::FirstFonNotLoaded}));
    std::string line = c.line;
    for (std::size_t at; (at = line.find('@')) != std::string::npos;) line.replace(at, 1, r.Dir());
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
                               std::function<void(Program&)> fault) {
  if (!std::freopen(reportPath.c_str(), "w", stderr)) std::abort();
  if (!std::freopen(outputPath.c_str(), "w", stdout)) std::abort();
  FailingFindHarness h;
  h.WriteFon("KOLTER.FON", {Record("ALPHA")});
  h.program.fault = [&] { fault(h.program); };
  h.Run({}, "F");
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

}  // namespace
}  // namespace drx
