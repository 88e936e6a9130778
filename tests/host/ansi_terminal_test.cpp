#include "host/ansi_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/control.h"
#include "host/real_clock.h"
#include "support/fake_clock.h"
#include "terminal/key_decoder.h"
#include "terminal/key_reader.h"
#include "terminal/renderer.h"
#include "terminal/terminal_probe.h"
#include "terminal/terminal_state.h"

namespace drx {
namespace {

// A pseudo-terminal: the program's side is the slave, the test types and
// reads on the master.
class PtyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The terminal the tests assume, whatever runs them: an xterm, outside
    // tmux, in a UTF-8 locale.
    setenv("TERM", "xterm-256color", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    unsetenv("TMUX");
    master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    winsize ws{30, 100, 0, 0};
    ioctl(master, TIOCSWINSZ, &ws);
    ASSERT_EQ(tcgetattr(slave, &original), 0);
  }
  void TearDown() override {
    terminal.Stop();
    if (slave >= 0) close(slave);
    if (master >= 0) close(master);
  }
  // What the program wrote since the last Drain (everything keeps it all).
  std::string Drain() {
    std::string out;
    char buf[4096];
    for (;;) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) break;
      const ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, static_cast<std::size_t>(n));
    }
    everything += out;
    return out;
  }
  // Reads until everything written since `from` holds text (or two seconds
  // pass); returns that part.
  std::string DrainUntil(std::string_view text, std::size_t from) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    char buf[4096];
    while (everything.find(text, from) == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      const ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) break;
      everything.append(buf, static_cast<std::size_t>(n));
    }
    return everything.substr(from);
  }
  // The tty's settings are those it had before the program took it.
  void ExpectSettingsPutBack() {
    termios after{};
    ASSERT_EQ(tcgetattr(slave, &after), 0);
    EXPECT_EQ(after.c_lflag, original.c_lflag);
    EXPECT_EQ(after.c_iflag, original.c_iflag);
    EXPECT_EQ(after.c_oflag, original.c_oflag);
    EXPECT_EQ(after.c_cc[VMIN], original.c_cc[VMIN]);
  }
  void TypeOnMaster(std::string_view s) {
    ASSERT_EQ(write(master, s.data(), s.size()), static_cast<ssize_t>(s.size()));
  }

  int master = -1, slave = -1;
  termios original{};
  AnsiTerminal terminal;
  std::string everything;
};

// A private mode of the terminal after the bytes, starting from `before`:
// set, reset, saved and restored as xterm does it.
bool ModeAfter(std::string_view bytes, std::string_view number, bool before) {
  bool mode = before;
  std::optional<bool> saved;
  for (std::size_t at = bytes.find("\x1b[?"); at != std::string_view::npos;
       at = bytes.find("\x1b[?", at + 1)) {
    std::size_t end = at + 3;
    while (end < bytes.size() && ((bytes[end] >= '0' && bytes[end] <= '9') || bytes[end] == ';'))
      ++end;
    if (end == bytes.size()) break;
    bool names = false;
    std::string_view params = bytes.substr(at + 3, end - at - 3);
    while (!params.empty()) {
      const std::size_t semi = params.find(';');
      names = names || params.substr(0, semi) == number;
      params = semi == std::string_view::npos ? "" : params.substr(semi + 1);
    }
    if (!names) continue;
    switch (bytes[end]) {
      case 'h': mode = true; break;
      case 'l': mode = false; break;
      case 's': saved = mode; break;
      case 'r':
        if (saved) mode = *saved;
        break;
      default: break;
    }
  }
  return mode;
}
// The Alt mode (1036, Alt sends ESC) and bracketed paste (2004).
bool AltModeAfter(std::string_view bytes, bool before) { return ModeAfter(bytes, "1036", before); }
bool PasteModeAfter(std::string_view bytes) { return ModeAfter(bytes, "2004", false); }

TEST_F(PtyTest, StartTakesTheTtyAndStopGivesItBack) {
  ASSERT_TRUE(terminal.Start(slave, slave));
  termios raw{};
  ASSERT_EQ(tcgetattr(slave, &raw), 0);
  EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  EXPECT_EQ(raw.c_iflag & (IXON | ICRNL | INLCR | BRKINT | ISTRIP), 0u);
  EXPECT_EQ(raw.c_oflag & OPOST, 0u);
  EXPECT_EQ(raw.c_cc[VMIN], 1);
  EXPECT_EQ(raw.c_cc[VTIME], 0);
  EXPECT_EQ(Drain(), Renderer::StartSequence(terminal.Features()));
  EXPECT_EQ(terminal.Rows(), 30);
  EXPECT_EQ(terminal.Columns(), 100);

  // ^C, ^S and ^Z arrive as bytes; CR stays CR.
  TypeOnMaster("\x03\x13\x1a\r");
  EXPECT_EQ(terminal.ReadByte(-1), 0x03);
  EXPECT_EQ(terminal.ReadByte(-1), 0x13);
  EXPECT_EQ(terminal.ReadByte(-1), 0x1A);
  EXPECT_EQ(terminal.ReadByte(-1), '\r');
  EXPECT_EQ(terminal.ReadByte(20), Terminal::kTimeout);

  terminal.Write("x\n");
  terminal.Bell();
  EXPECT_EQ(Drain(), "x\n\a");  // no output processing: LF stays LF

  terminal.Stop();
  EXPECT_EQ(Drain(), Renderer::EndSequence(terminal.Features()));
  termios after{};
  ASSERT_EQ(tcgetattr(slave, &after), 0);
  EXPECT_EQ(after.c_lflag, original.c_lflag);
  EXPECT_EQ(after.c_iflag, original.c_iflag);
  EXPECT_EQ(after.c_oflag, original.c_oflag);
  terminal.Stop();
  EXPECT_EQ(Drain(), "");
}

TEST_F(PtyTest, SignalsWakeTheReaderAndSetTheirFlags) {
  ASSERT_TRUE(terminal.Start(slave, slave));
  Drain();
  raise(SIGWINCH);
  EXPECT_EQ(terminal.ReadByte(-1), Terminal::kInterrupted);
  EXPECT_TRUE(terminal.TakeResized());
  EXPECT_FALSE(terminal.TakeResized());
  EXPECT_EQ(terminal.PendingSignal(), 0);

  // As a signal from outside comes, to the process (the thread that took
  // the tty leaves the ending ones to another).
  kill(getpid(), SIGTERM);
  EXPECT_EQ(terminal.ReadByte(-1), Terminal::kEnd);
  EXPECT_EQ(terminal.PendingSignal(), SIGTERM);
  terminal.Stop();
  EXPECT_EQ(terminal.PendingSignal(), 0);
}

TEST_F(PtyTest, TerminationSignalsEndTheKeyReaderWithTheirCodes) {
  const struct {
    int sig, code;
  } cases[] = {{SIGTERM, 143}, {SIGINT, 130}, {SIGQUIT, 131}, {SIGHUP, 129}, {SIGUSR1, 138}};
  for (const auto& c : cases) {
    ASSERT_TRUE(terminal.Start(slave, slave));
    FakeClock clock;
    TerminalState s(terminal, clock);
    kill(getpid(), c.sig);
    int code = 0;
    try {
      ReadRawKey(s);
    } catch (const ProgramEnd& end) {
      code = end.exitCode;
    }
    EXPECT_EQ(code, c.code) << c.sig;
    terminal.Stop();
    Drain();
  }
}

TEST_F(PtyTest, TheEndOfTheTtyEndsTheInput) {
  ASSERT_TRUE(terminal.Start(slave, slave));
  Drain();
  close(master);
  master = -1;
  EXPECT_EQ(terminal.ReadByte(-1), Terminal::kEnd);
  terminal.Write("nobody reads this");  // must neither block nor fail loudly
}

TEST_F(PtyTest, EmergencyRestorePutsTheTtyBack) {
  ASSERT_TRUE(terminal.Start(slave, slave));
  Drain();
  AnsiTerminal::EmergencyRestore();
  EXPECT_EQ(Drain(), Renderer::EndSequence());
  termios after{};
  ASSERT_EQ(tcgetattr(slave, &after), 0);
  EXPECT_EQ(after.c_lflag, original.c_lflag);
  terminal.Stop();
  EXPECT_EQ(Drain(), "");  // already put back
}

// However the terminal is given back, the user's own Alt mode is what it was:
// xterm keeps the mode after a program ends.
TEST_F(PtyTest, TheTerminalsAltModeIsGivenBackOnEveryWayOut) {
  const struct {
    const char* way;
    std::function<void(AnsiTerminal&)> end;
  } ways[] = {
      {"stop", [](AnsiTerminal& t) { t.Stop(); }},
      {"emergency", [](AnsiTerminal&) { AnsiTerminal::EmergencyRestore(); }},
  };
  for (const auto& w : ways) {
    for (const bool before : {false, true}) {
      SCOPED_TRACE(std::string(w.way) + (before ? ", Alt mode on" : ", Alt mode off"));
      ASSERT_TRUE(terminal.Start(slave, slave));
      const std::string started = Drain();
      EXPECT_TRUE(AltModeAfter(started, before));  // DRX's own while it runs
      EXPECT_TRUE(PasteModeAfter(started));
      w.end(terminal);
      const std::string ended = started + Drain();
      EXPECT_EQ(AltModeAfter(ended, before), before);
      EXPECT_FALSE(PasteModeAfter(ended));  // a shell after DRX gets no brackets
      terminal.Stop();
      Drain();
    }
  }
}

// Each signal whose default action would end the process, run against a
// program reading keys on the pty in a process of its own: the signals are
// every one there is, but for those that stop (job control), are ignored by
// default, cannot be caught, end through the failure report (the faults),
// or are the C library's own.
std::vector<int> TerminatingSignals() {
  const std::set<int> others = {SIGKILL, SIGSTOP, SIGTSTP, SIGTTIN,  SIGTTOU,
                                SIGCONT, SIGCHLD, SIGURG,  SIGWINCH, SIGSEGV,
                                SIGBUS,  SIGFPE,  SIGILL,  SIGABRT,  SIGXFSZ};
  std::vector<int> all;
  for (int sig = 1; sig <= SIGRTMAX; ++sig)
    if (!others.count(sig) && (sig < 32 || sig >= SIGRTMIN)) all.push_back(sig);
  return all;
}

// Reads keys as DRX does, on a thread of its own, until a signal ends it;
// exits with the code the key reader ended with.
[[noreturn]] void RunKeyReader(int tty) {
  alarm(10);
  AnsiTerminal t;
  if (!t.Start(tty, tty)) _exit(3);
  int code = 0;
  std::thread keys([&] {
    FakeClock clock;
    TerminalState s(t, clock);
    try {
      for (;;) ReadRawKey(s);
    } catch (const ProgramEnd& end) {
      code = end.exitCode;
    }
  });
  keys.join();
  t.Stop();
  _exit(code);
}

TEST_F(PtyTest, EverySignalThatWouldEndTheProcessEndsItWithTheTerminalPutBack) {
  const std::vector<int> signals = TerminatingSignals();
  for (const int sig : {SIGTERM, SIGXCPU, SIGSYS, SIGTRAP, SIGPWR, SIGIO, SIGRTMAX})
    ASSERT_NE(std::find(signals.begin(), signals.end(), sig), signals.end()) << sig;
  for (const int sig : signals) {
    SCOPED_TRACE(std::to_string(sig) + " " + strsignal(sig));
    const std::size_t from = everything.size();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) RunKeyReader(slave);
    ASSERT_NE(DrainUntil(Renderer::StartSequence(), from).find(Renderer::StartSequence()),
              std::string::npos);
    kill(child, sig);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 128 + sig);
    const std::string out = DrainUntil(Renderer::EndSequence(), from);
    EXPECT_NE(out.find(Renderer::EndSequence()), std::string::npos);
    EXPECT_FALSE(AltModeAfter(out, false));
    EXPECT_TRUE(PasteModeAfter(out.substr(0, out.find(Renderer::EndSequence()))));
    EXPECT_FALSE(PasteModeAfter(out));
    ExpectSettingsPutBack();
    // Whatever went wrong, the next round starts from a sane tty.
    tcsetattr(slave, TCSANOW, &original);
  }
}

// A write past the file size limit fails and the program goes on (a save
// then reports it), rather than ending with the terminal raw.
TEST_F(PtyTest, AWritePastTheFileSizeLimitFailsInsteadOfEndingTheProgram) {
  const std::string path = ::testing::TempDir() + "drx_size_limit.txt";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    alarm(10);
    AnsiTerminal t;
    if (!t.Start(slave, slave)) _exit(3);
    const rlimit limit{16, 16};
    setrlimit(RLIMIT_FSIZE, &limit);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const char bytes[32] = {};
    const ssize_t first = write(fd, bytes, sizeof bytes);
    const ssize_t second = write(fd, bytes, sizeof bytes);
    const int error = errno;
    t.Stop();
    _exit(first == 16 && second < 0 && error == EFBIG ? 0 : 4);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  std::remove(path.c_str());
  EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
  EXPECT_NE(Drain().find(Renderer::EndSequence()), std::string::npos);
  ExpectSettingsPutBack();
}

// Job control as a shell does it: a session of its own with the pty as its
// terminal (the child, standing in for the shell) and the program in a
// process group of its own (the grandchild), in the foreground. The test
// sends the signals and tells the shell when to take the foreground.
class JobControlTest : public PtyTest {
 protected:
  void SetUp() override {
    PtyTest::SetUp();
    int report[2], commands[2];
    ASSERT_EQ(pipe(report), 0);
    ASSERT_EQ(pipe(commands), 0);
    shell = fork();
    ASSERT_GE(shell, 0);
    if (shell == 0) {
      close(report[0]);
      close(commands[1]);
      RunShell(report[1], commands[0]);
    }
    close(report[1]);
    close(commands[0]);
    toShell = commands[1];
    fromShell = report[0];
    ASSERT_EQ(read(fromShell, &program, sizeof program), static_cast<ssize_t>(sizeof program));
  }
  void TearDown() override {
    if (program > 0) kill(program, SIGKILL);
    if (toShell >= 0) close(toShell);
    if (fromShell >= 0) close(fromShell);
    if (shell > 0) waitpid(shell, nullptr, 0);
    PtyTest::TearDown();
  }

  [[noreturn]] void RunShell(int report, int commands) {
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    signal(SIGTTOU, SIG_IGN);  // a shell changes the foreground from the background
    const pid_t child = fork();
    if (child == 0) {
      setpgid(0, 0);
      signal(SIGTTOU, SIG_DFL);
      while (tcgetpgrp(slave) != getpgrp()) usleep(1000);
      RunProgram();
    }
    setpgid(child, child);
    tcsetpgrp(slave, child);
    [[maybe_unused]] ssize_t n = write(report, &child, sizeof child);
    char c;
    while (read(commands, &c, 1) == 1) {
      if (c == 'r') {
        // Reads what was typed, as a shell in the foreground would.
        char buf[64];
        pollfd p{slave, POLLIN, 0};
        while (poll(&p, 1, 0) > 0 && read(slave, buf, sizeof buf) > 0) {
        }
      } else {
        tcsetpgrp(slave, c == 'f' ? child : getpgrp());
      }
      n = write(report, &c, 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 100);
  }

  // Shows "DRX" and the last key in hex until q. Like DRX it reads keys on
  // a thread of its own, so the signals are mostly handled on another.
  [[noreturn]] void RunProgram() {
    alarm(20);
    AnsiTerminal tty;
    if (!tty.Start(slave, slave)) _exit(3);
    int code = 0;
    std::thread keys([&] {
      FakeClock clock;
      TerminalState s(tty, clock);
      s.screen.WriteText(1, 1, "DRX", 0x1F);
      try {
        for (;;) {
          const KeyCode k = ReadRawKey(s);
          if (k == 0x1071) break;
          char hex[8];
          std::snprintf(hex, sizeof hex, "<%04X>", k);
          s.screen.WriteText(1, 2, hex, 0x1F);
        }
      } catch (const ProgramEnd&) {
        code = 4;
      }
    });
    keys.join();
    tty.Stop();
    _exit(code);
  }

  // Reads the program's output until it holds `text` (or a second passes).
  std::string WaitFor(std::string_view text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (output.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline)
      output += Drain();
    std::string seen = output;
    if (output.find(text) != std::string::npos) output.erase(0, output.find(text) + text.size());
    return seen;
  }
  // The state letter of /proc/pid/stat: 'T' once stopped.
  char State() {
    std::ifstream stat("/proc/" + std::to_string(program) + "/stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t close = line.rfind(')');
    return close == std::string::npos || close + 2 >= line.size() ? '?' : line[close + 2];
  }
  bool WaitState(bool stopped) {
    for (int i = 0; i < 200; ++i) {
      if ((State() == 'T') == stopped) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  tcflag_t LocalFlags() {
    termios t{};
    tcgetattr(slave, &t);
    return t.c_lflag;
  }
  // 'b': the shell takes the foreground; 'f': gives it to the program;
  // 'r': the shell reads what was typed.
  void Shell(char command) {
    ASSERT_EQ(write(toShell, &command, 1), 1);
    char done = 0;
    ASSERT_EQ(read(fromShell, &done, 1), 1);
  }

  pid_t shell = -1, program = -1;
  int toShell = -1, fromShell = -1;
  std::string output;
};

TEST_F(JobControlTest, AStopGivesTheTerminalBackAndGoingOnTakesItAgain) {
  const std::string first = WaitFor("DRX");
  EXPECT_EQ(first.find(Renderer::StartSequence()), 0u);
  // The screen is cleared once, by the first present.
  EXPECT_NE(first.find("\x1b[2J"), std::string::npos);
  EXPECT_EQ(first.find("\x1b[2J"), first.rfind("\x1b[2J"));
  EXPECT_EQ(LocalFlags() & (ICANON | ECHO), 0u);

  for (const int sig : {SIGTSTP, SIGTTIN, SIGTTOU}) {
    SCOPED_TRACE(sig);
    kill(program, sig);
    EXPECT_NE(WaitFor(Renderer::EndSequence()).find(Renderer::EndSequence()), std::string::npos);
    ASSERT_TRUE(WaitState(true));
    EXPECT_EQ(LocalFlags(), original.c_lflag);
    EXPECT_FALSE(AltModeAfter(everything, false));  // the shell's own again
    EXPECT_FALSE(PasteModeAfter(everything));

    kill(program, SIGCONT);
    const std::string back = WaitFor("DRX");
    EXPECT_EQ(back.find(Renderer::StartSequence()), 0u);
    EXPECT_TRUE(AltModeAfter(everything, false));
    EXPECT_TRUE(PasteModeAfter(everything));
    EXPECT_NE(back.find("\x1b[2J"), std::string::npos);  // repainted from the cells
    EXPECT_EQ(LocalFlags() & (ICANON | ECHO | ISIG), 0u);
  }

  // Continued in the background (bg) it keeps off the tty until it is
  // brought to the foreground again (fg).
  kill(program, SIGTSTP);
  WaitFor(Renderer::EndSequence());
  ASSERT_TRUE(WaitState(true));
  Shell('b');
  kill(program, SIGCONT);
  ASSERT_TRUE(WaitState(false));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(Drain(), "");
  EXPECT_EQ(LocalFlags(), original.c_lflag);
  // A line typed meanwhile is the shell's: the program leaves it alone (it
  // neither reads it nor is stopped for trying), and brought back it
  // repaints at once rather than waiting for a key.
  TypeOnMaster("fg\n");
  WaitFor("\n");  // the tty's echo, in the shell's settings
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_NE(State(), 'T');
  Shell('r');
  // A running job brought to the foreground gets no signal: the program
  // sees it by itself.
  Shell('f');
  EXPECT_EQ(WaitFor("DRX").find(Renderer::StartSequence()), 0u);
  EXPECT_EQ(LocalFlags() & (ICANON | ECHO), 0u);

  // ^Z typed stops the job as the terminal's own ^Z would at a shell: the
  // tty given back first, the screen painted afresh on going on; the key
  // itself reaches nobody.
  TypeOnMaster("\x1a");
  EXPECT_NE(WaitFor(Renderer::EndSequence()).find(Renderer::EndSequence()), std::string::npos);
  ASSERT_TRUE(WaitState(true));
  EXPECT_EQ(LocalFlags(), original.c_lflag);
  EXPECT_FALSE(AltModeAfter(everything, false));
  kill(program, SIGCONT);
  const std::string again = WaitFor("DRX");
  EXPECT_EQ(again.find(Renderer::StartSequence()), 0u);
  EXPECT_NE(again.find("\x1b[2J"), std::string::npos);
  EXPECT_EQ(LocalFlags() & (ICANON | ECHO | ISIG), 0u);
  TypeOnMaster("k");
  EXPECT_NE(WaitFor("<256B>").find("<256B>"), std::string::npos);
  EXPECT_EQ(everything.find("<2C1A>"), std::string::npos);
  TypeOnMaster("q");
  close(toShell);
  toShell = -1;
  int status = -1;
  ASSERT_EQ(waitpid(shell, &status, 0), shell);
  shell = program = -1;
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(LocalFlags(), original.c_lflag);
}

// A terminal DRX cannot drive is refused before anything is sent or the
// tty's settings change.
TEST_F(PtyTest, ATerminalThatCannotMoveItsCursorIsRefusedWithNothingSent) {
  for (const char* term : {"dumb", "", static_cast<const char*>(nullptr), "drx-no-such-terminal"}) {
    SCOPED_TRACE(term ? term : "(unset)");
    if (term) {
      setenv("TERM", term, 1);
    } else {
      unsetenv("TERM");
    }
    AnsiTerminal t;
    EXPECT_FALSE(t.Start(slave, slave));
    EXPECT_NE(t.StartError().find(term && *term ? "TERM=" : "TERM is not set"), std::string::npos);
    EXPECT_EQ(t.StartError().back(), '\n');
    EXPECT_EQ(Drain(), "");
    ExpectSettingsPutBack();
  }
  setenv("TERM", "xterm-256color", 1);
}

// The features come from the entry and the locale, REP only once the
// terminal has answered that it repeats: a pty that never answers gets
// none, however long it is waited for; an answer arriving later, read with
// the keys, brings it.
TEST_F(PtyTest, RepeatOnlyOnceTheTerminalHasAnsweredThatItRepeats) {
  ASSERT_TRUE(terminal.Start(slave, slave));
  const TerminalFeatures first = terminal.Features();
  EXPECT_TRUE(first.askRepeat);
  EXPECT_EQ(first.repeat, TerminalFeatures::NoRepeat);
  EXPECT_TRUE(first.erase);
  EXPECT_TRUE(first.utf8);
  Drain();

  RealClock clock;
  TerminalState s(terminal, clock);
  for (int row = 1; row <= s.screen.Rows(); ++row) s.screen.Fill(1, row, 80, 0xB1, 0x17);
  s.screen.Fill(10, 5, 20, ' ', 0x1F);
  const auto started = std::chrono::steady_clock::now();
  StartUpWait(s, 300);
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(295));
  const std::string asked = Drain();
  EXPECT_NE(asked.find("\x1b[6n"), asked.rfind("\x1b[6n"));  // two questions
  EXPECT_EQ(terminal.Features().repeat, TerminalFeatures::NoRepeat);
  EXPECT_FALSE(terminal.Features().askRepeat);

  ASSERT_TRUE(s.repeatProbe.ascii && s.repeatProbe.other);
  const Renderer::RepeatQuestion a = *s.repeatProbe.ascii, o = *s.repeatProbe.other;
  TypeOnMaster("\x1b[" + std::to_string(a.row) + ";" + std::to_string(a.col + a.length) + "R" +
               "\x1b[" + std::to_string(o.row) + ";" + std::to_string(o.col + o.length) + "Rq");
  EXPECT_EQ(ReadRawKey(s), 0x1071);
  EXPECT_EQ(terminal.Features().repeat, TerminalFeatures::RepeatAny);
}

// Outside a UTF-8 locale the terminal is sent 7-bit bytes only; within
// tmux it erases and may repeat whatever its entry says.
TEST_F(PtyTest, TheLocaleAndTmuxChangeTheFeatures) {
  setenv("LC_ALL", "C", 1);
  setenv("TERM", "screen", 1);
  {
    AnsiTerminal t;
    ASSERT_TRUE(t.Start(slave, slave));
    const TerminalFeatures f = t.Features();
    EXPECT_FALSE(f.utf8);
    EXPECT_TRUE(f.lineDrawing.Usable());
    EXPECT_FALSE(f.erase);      // screen's entry: no bce
    EXPECT_FALSE(f.askRepeat);  // nor rep
    t.Stop();
    for (char c : Drain()) EXPECT_LT(static_cast<unsigned char>(c), 0x80);
  }
  setenv("TMUX", "/tmp/tmux-0/default,1,0", 1);
  {
    AnsiTerminal t;
    ASSERT_TRUE(t.Start(slave, slave));
    EXPECT_TRUE(t.Features().erase);
    EXPECT_TRUE(t.Features().askRepeat);
    t.Stop();
    Drain();
  }
  unsetenv("TMUX");
  setenv("LC_ALL", "C.UTF-8", 1);
  setenv("TERM", "xterm-256color", 1);
}

// ESCDELAY, read when the terminal is taken, sets how long a lone Esc is
// waited on; on the real tty a cursor key whose bytes come 100 ms apart is
// still one key, and a lone Esc is decided by that timeout.
TEST_F(PtyTest, EscDelayAndASplitKeyOnTheRealTty) {
  const struct {
    const char* value;  // nullptr: unset
    int escMs;
  } cases[] = {{nullptr, 30}, {"200", 200}, {"junk", 30}, {"0", 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "unset");
    if (c.value)
      setenv("ESCDELAY", c.value, 1);
    else
      unsetenv("ESCDELAY");
    AnsiTerminal t;
    ASSERT_TRUE(t.Start(slave, slave));
    EXPECT_EQ(t.InputTiming().escMs, c.escMs);
    t.Stop();
    Drain();
  }

  setenv("ESCDELAY", "200", 1);
  ASSERT_TRUE(terminal.Start(slave, slave));
  unsetenv("ESCDELAY");
  RealClock clock;
  TerminalState s(terminal, clock);
  using Steady = std::chrono::steady_clock;
  std::thread typist([&] {
    TypeOnMaster("\x1b[");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    TypeOnMaster("C\x1b");
  });
  EXPECT_EQ(ReadRawKey(s), key::Right);
  typist.join();
  const auto escAt = Steady::now();
  EXPECT_EQ(ReadRawKey(s), key::Esc);
  const auto waited =
      std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - escAt).count();
  EXPECT_GE(waited, 150);
  EXPECT_LT(waited, 1500);
}

TEST(AnsiTerminalStart, RefusesWhatIsNotATerminal) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  AnsiTerminal t;
  EXPECT_FALSE(t.Start(fds[0], fds[1]));
  close(fds[1]);
  char c;
  EXPECT_EQ(read(fds[0], &c, 1), 0);  // nothing was written
  close(fds[0]);
}

}  // namespace
}  // namespace drx
