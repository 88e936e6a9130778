// The ends of a run on a real tty: the first ending signal decides however
// many follow it, no terminal can hold an ending back (not even one that
// never reads), the watchdog ends an end that hangs, ^Z stops the job, and
// a terminal without an alternate screen is left clean.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/control.h"
#include "host/ansi_terminal.h"
#include "host/signals.h"
#include "host/standard_output.h"
#include "support/fake_clock.h"
#include "support/fake_host.h"
#include "terminal/key_reader.h"
#include "terminal/renderer.h"
#include "terminal/terminal_state.h"

namespace drx {
namespace {

using Steady = std::chrono::steady_clock;

// A pseudo-terminal: the program's side is the slave; the test reads (or
// pointedly does not read) the master.
struct Pty {
  int master = -1, slave = -1;
  termios original{};
  Pty() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
    slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    winsize ws{25, 80, 0, 0};
    ioctl(master, TIOCSWINSZ, &ws);
    tcgetattr(slave, &original);
  }
  ~Pty() {
    if (slave >= 0) close(slave);
    if (master >= 0) close(master);
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;
  bool Ok() const { return master >= 0 && slave >= 0; }
  // Reads the master until what was read holds text, or ms pass.
  bool ReadUntil(std::string_view text, int ms = 3000) {
    const auto deadline = Steady::now() + std::chrono::milliseconds(ms);
    char buf[4096];
    while (seen.find(text) == std::string::npos && Steady::now() < deadline) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      const ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) break;
      seen.append(buf, static_cast<std::size_t>(n));
    }
    return seen.find(text) != std::string::npos;
  }
  void ReadAll() { ReadUntil("\x01no such text\x01", 100); }
  tcflag_t LocalFlags() const {
    termios t{};
    tcgetattr(slave, &t);
    return t.c_lflag;
  }
  std::string seen;
};

// Sets the terminal every test here assumes, whatever runs them.
class EndingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TERM", "xterm-256color", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    unsetenv("TMUX");
  }
};

// Every signal whose default would end the process and that the terminal
// takes over: all there are, but for those that stop, are ignored by
// default, cannot be caught, end through the failure report, or are the C
// library's own.
std::vector<int> EndingSignals() {
  const std::set<int> others = {SIGKILL, SIGSTOP, SIGTSTP, SIGTTIN,  SIGTTOU,
                                SIGCONT, SIGCHLD, SIGURG,  SIGWINCH, SIGSEGV,
                                SIGBUS,  SIGFPE,  SIGILL,  SIGABRT,  SIGXFSZ};
  std::vector<int> all;
  for (int sig = 1; sig <= SIGRTMAX; ++sig)
    if (!others.count(sig) && (sig < 32 || sig >= SIGRTMIN)) all.push_back(sig);
  return all;
}

// The signal is no longer pending for the process: a thread of it has
// taken it (and its handler has noted it).
bool Delivered(pid_t pid, int sig, int ms = 2000) {
  const auto deadline = Steady::now() + std::chrono::milliseconds(ms);
  while (Steady::now() < deadline) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    bool pending = false;
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("ShdPnd:", 0) != 0 && line.rfind("SigPnd:", 0) != 0) continue;
      const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
      pending = pending || (mask >> (sig - 1)) & 1;
    }
    if (!pending) {
      // The handler runs as the signal is taken; a moment for it to note it.
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      return true;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return false;
}

// Waits for the child to end, ms at most (then kills it): its status, or
// -1 when it had to be killed.
int WaitEnd(pid_t pid, int ms) {
  const auto deadline = Steady::now() + std::chrono::milliseconds(ms);
  int status = 0;
  while (Steady::now() < deadline) {
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) return status;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

std::string ExitOf(int status) {
  if (status < 0) return "still running";
  if (WIFSIGNALED(status)) return std::string("killed by ") + strsignal(WTERMSIG(status));
  return "exit " + std::to_string(WEXITSTATUS(status));
}
std::string Exit(int code) { return "exit " + std::to_string(code); }

// What the program does on its way out, in the order it does it: the
// rescue (here a file made new, written over a while, so that later
// signals land in the middle of it, and synced), then the terminal put
// back, then the line on standard error. The child's exit code is the key
// reader's.
struct Child {
  int tty = -1;
  std::string rescuePath;
  // Before the keys are read: what the program thread does (a terminal
  // that never reads blocks it in a write).
  std::function<void(AnsiTerminal&)> busy;
  // The rescue; none: the file above.
  std::function<void()> rescue;
  int endTimeLimitMs = 0;

  [[noreturn]] void Run() {
    AnsiTerminal t;
    if (!t.Start(tty, tty)) _exit(3);
    if (endTimeLimitMs > 0) SetEndTimeLimit(endTimeLimitMs);
    int code = 0;
    // Like DRX, the keys are read on a thread of their own, so that the
    // signals are mostly handled on another.
    std::thread keys([&] {
      FakeClock clock;
      TerminalState s(t, clock);
      try {
        if (busy) busy(t);
        for (;;) ReadRawKey(s);
      } catch (const ProgramEnd& end) {
        code = end.exitCode;
      }
    });
    keys.join();
    if (rescue) {
      rescue();
    } else {
      const int fd = open(rescuePath.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
      if (fd < 0) _exit(5);
      for (int i = 0; i < 10; ++i) {
        if (write(fd, "rescued\n", 8) != 8) _exit(6);
        usleep(1000);
      }
      fsync(fd);
      close(fd);
    }
    t.Stop();
    WriteStandardError("drx: unsaved changes kept\n");
    _exit(code);
  }
};

pid_t Spawn(Child child) {
  const pid_t pid = fork();
  if (pid == 0) {
    // Standard error is the tty too, as at a shell.
    dup2(child.tty, STDERR_FILENO);
    child.Run();
  }
  return pid;
}

// However many ending signals follow the first, and whichever they are,
// the first decides: the rescue is made whole, the terminal put back, and
// the exit code is the first's.
TEST_F(EndingTest, TheFirstEndingSignalDecides) {
  std::vector<std::pair<int, int>> pairs;
  std::vector<int> standard;
  for (const int sig : EndingSignals())
    if (sig < SIGRTMIN) standard.push_back(sig);
  for (const int a : standard)
    for (const int b : standard) pairs.push_back({a, b});
  for (const int sig : {SIGTERM, SIGHUP}) {
    pairs.push_back({sig, SIGRTMIN});
    pairs.push_back({SIGRTMAX, sig});
  }
  // Sent back to back, both are pending at once more often than not; the
  // kernel hands over the lower number first (but SIGTRAP and SIGSYS, which
  // it takes for faults and hands over before any other), so that one is
  // the first when it was also sent first.
  std::set<std::pair<int, int>> together;
  for (const int a : standard)
    for (const int b : standard)
      if (a < b && a != SIGTRAP && b != SIGTRAP && a != SIGSYS && b != SIGSYS)
        together.insert({a, b});
  for (const auto& pair : together) pairs.push_back(pair);
  test::TempDir dir;
  int n = 0;
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    const auto [first, second] = pairs[i];
    const bool backToBack = i >= pairs.size() - together.size();
    SCOPED_TRACE(std::string(strsignal(first)) + ", then " + strsignal(second) +
                 (backToBack ? ", back to back" : ""));
    Pty pty;
    ASSERT_TRUE(pty.Ok());
    Child c;
    c.tty = pty.slave;
    c.rescuePath = (dir.path() / ("rescue" + std::to_string(n++))).string();
    const pid_t pid = Spawn(c);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(pty.ReadUntil(Renderer::StartSequence()));
    kill(pid, first);
    if (!backToBack) ASSERT_TRUE(Delivered(pid, first));
    kill(pid, second);
    // Read on as a terminal would, so that the end sequence can be seen.
    const std::size_t from = pty.seen.size();
    const int status = WaitEnd(pid, 5000);
    pty.ReadUntil("kept\r\n");  // the tty's own settings again: LF is CR LF
    EXPECT_EQ(ExitOf(status), Exit(128 + first));
    struct stat st {};
    EXPECT_EQ(stat(c.rescuePath.c_str(), &st), 0) << "no rescue";
    EXPECT_EQ(st.st_size, 80);
    const std::string out = pty.seen.substr(from);
    EXPECT_NE(out.find(Renderer::EndSequence() + "drx: unsaved changes kept\r\n"),
              std::string::npos)
        << "the terminal put back, then the line: " << testing::PrintToString(out);
    EXPECT_EQ(pty.LocalFlags(), pty.original.c_lflag);
  }
}

// 256 KB that a terminal can only take a little of at a time.
void WriteForever(AnsiTerminal& t) {
  const std::string frame(256 * 1024, 'x');
  while (t.PendingSignal() == 0) t.Write(frame);
}

// A terminal that never reads: the program is held in a write when the
// signal comes, and still makes its rescue, puts the tty back (without
// waiting for it to drain) and ends with the signal's code, for every
// ending signal. Standard error is that terminal too.
TEST_F(EndingTest, ATerminalThatNeverReadsHoldsNoEndingBack) {
  const std::vector<int> signals = EndingSignals();
  test::TempDir dir;
  std::vector<std::unique_ptr<Pty>> ptys;
  std::vector<pid_t> pids;
  std::vector<std::string> rescues;
  for (const int sig : signals) {
    ptys.push_back(std::make_unique<Pty>());
    ASSERT_TRUE(ptys.back()->Ok());
    Child c;
    c.tty = ptys.back()->slave;
    c.rescuePath = (dir.path() / ("rescue" + std::to_string(sig))).string();
    c.busy = WriteForever;
    rescues.push_back(c.rescuePath);
    pids.push_back(Spawn(c));
    ASSERT_GT(pids.back(), 0);
  }
  // Until each program is stuck in its write: the master holds all the
  // tty will take, and takes no more.
  for (auto& pty : ptys) {
    int queued = 0, before = -1;
    const auto deadline = Steady::now() + std::chrono::seconds(5);
    while ((queued == 0 || queued != before) && Steady::now() < deadline) {
      before = queued;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      ioctl(pty->master, FIONREAD, &queued);
    }
    ASSERT_GT(queued, 0);
  }
  for (std::size_t i = 0; i < signals.size(); ++i) kill(pids[i], signals[i]);
  const auto sent = Steady::now();
  for (std::size_t i = 0; i < signals.size(); ++i) {
    SCOPED_TRACE(strsignal(signals[i]));
    EXPECT_EQ(ExitOf(WaitEnd(pids[i], 5000)), Exit(128 + signals[i]));
    struct stat st {};
    EXPECT_EQ(stat(rescues[i].c_str(), &st), 0) << "no rescue";
    EXPECT_EQ(ptys[i]->LocalFlags(), ptys[i]->original.c_lflag);
  }
  // Each gave up on its terminal after a fraction of a second, all at once.
  EXPECT_LT(Steady::now() - sent, std::chrono::seconds(4));
}

// The stop (kill -TSTP) and the going on, on a terminal that never reads:
// neither waits for it, and the end after them does not either.
TEST_F(EndingTest, AStopOnATerminalThatNeverReadsDoesNotHang) {
  test::TempDir dir;
  Pty pty;
  ASSERT_TRUE(pty.Ok());
  Child c;
  c.tty = pty.slave;
  c.rescuePath = (dir.path() / "rescue").string();
  c.busy = [](AnsiTerminal& t) {
    // A group of its own with a parent in this session (as a shell's job):
    // not orphaned, so that a stop stops it, whatever runs the tests.
    setpgid(0, 0);
    WriteForever(t);
  };
  const pid_t pid = Spawn(c);
  ASSERT_GT(pid, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const auto state = [pid] {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t close = line.rfind(')');
    return close == std::string::npos || close + 2 >= line.size() ? '?' : line[close + 2];
  };
  const auto waitState = [&](bool stopped) {
    for (int i = 0; i < 300; ++i) {
      if ((state() == 'T') == stopped) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  };
  kill(pid, SIGTSTP);
  EXPECT_TRUE(waitState(true)) << "not stopped";
  EXPECT_EQ(pty.LocalFlags(), pty.original.c_lflag) << "the tty not given back";
  kill(pid, SIGCONT);
  EXPECT_TRUE(waitState(false));
  kill(pid, SIGTERM);
  EXPECT_EQ(ExitOf(WaitEnd(pid, 5000)), Exit(128 + SIGTERM));
  EXPECT_EQ(pty.LocalFlags(), pty.original.c_lflag);
}

// An end that does not finish (a rescue stuck on a disk that never
// answers) is ended by the watchdog with the first signal's code, the
// terminal put back and a line saying so.
TEST_F(EndingTest, TheWatchdogEndsAnEndThatHangs) {
  test::TempDir dir;
  Pty pty;
  ASSERT_TRUE(pty.Ok());
  Child c;
  c.tty = pty.slave;
  c.endTimeLimitMs = 300;
  c.rescue = [] {
    for (;;) pause();
  };
  const pid_t pid = Spawn(c);
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(pty.ReadUntil(Renderer::StartSequence()));
  const auto sent = Steady::now();
  kill(pid, SIGHUP);
  ASSERT_TRUE(Delivered(pid, SIGHUP));
  kill(pid, SIGTERM);  // dropped: the first decides
  EXPECT_EQ(ExitOf(WaitEnd(pid, 5000)), Exit(128 + SIGHUP));
  EXPECT_GE(Steady::now() - sent, std::chrono::milliseconds(290));
  EXPECT_TRUE(pty.ReadUntil("did not finish"));
  EXPECT_NE(pty.seen.find(Renderer::EndSequence()), std::string::npos);
  EXPECT_EQ(pty.LocalFlags(), pty.original.c_lflag);
}

// In an orphaned process group the stop would never come (and nothing
// would continue it): ^Z keeps the terminal as it is.
TEST_F(EndingTest, SuspendInAnOrphanedGroupKeepsTheTerminal) {
  Pty pty;
  ASSERT_TRUE(pty.Ok());
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    setsid();  // a group of its own, whose parent is in another session
    AnsiTerminal t;
    if (!t.Start(pty.slave, pty.slave)) _exit(3);
    const bool stopped = t.Suspend();
    termios now{};
    tcgetattr(pty.slave, &now);
    const bool raw = (now.c_lflag & (ICANON | ECHO)) == 0;
    t.Stop();
    _exit(!stopped && raw ? 0 : 4);
  }
  EXPECT_EQ(ExitOf(WaitEnd(pid, 5000)), Exit(0));
  pty.ReadAll();
  // Started and ended once: nothing given back in between.
  EXPECT_EQ(pty.seen, Renderer::StartSequence() + Renderer::EndSequence());
}

// On a terminal without an alternate screen the end leaves a clean screen
// with the cursor at home, for the shell's prompt; the scroll region is
// reset before the clear (the reset homes the cursor, and would otherwise
// put the prompt over what was shown).
TEST_F(EndingTest, WithoutAnAlternateScreenTheEndClearsTheScreen) {
  const struct {
    const char* term;
    bool alternate;
  } cases[] = {{"xterm-256color", true}, {"vt100", false}, {"vt220", false},
               {"linux", false},         {"ansi", false},  {"screen", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.term);
    setenv("TERM", c.term, 1);
    Pty pty;
    ASSERT_TRUE(pty.Ok());
    AnsiTerminal t;
    ASSERT_TRUE(t.Start(pty.slave, pty.slave));
    EXPECT_EQ(t.Features().alternateScreen, c.alternate);
    pty.ReadAll();
    const std::size_t from = pty.seen.size();
    t.Write("\x1b[5;20rshown");
    t.Stop();
    pty.ReadAll();
    const std::size_t shown = pty.seen.find("shown", from);
    ASSERT_NE(shown, std::string::npos);
    const std::string end = pty.seen.substr(shown + 5);
    EXPECT_EQ(end, TtyEndSequence(t.Features()));
    const std::size_t clear = end.find("\x1b[2J");
    if (c.alternate) {
      EXPECT_EQ(clear, std::string::npos);
      EXPECT_TRUE(end.ends_with("\x1b[?1049l"));
    } else {
      ASSERT_NE(clear, std::string::npos);
      EXPECT_TRUE(end.ends_with("\x1b[H\x1b[2J")) << "the cursor at home, the screen clear";
      EXPECT_LT(end.find("\x1b[r"), clear);
      EXPECT_LT(end.find("\x1b[0m"), clear) << "cleared in the terminal's own colours";
    }
  }
}

}  // namespace
}  // namespace drx
