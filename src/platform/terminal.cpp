#include "platform/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/cp437.h"
#include "platform/renderer.h"

namespace drx {

// ---------------------------------------------------------------------------
// Key scripts

namespace {

struct NamedKey {
  const char* name;
  const char* bytes;
};

// What an xterm sends for each key a script can name.
constexpr NamedKey kNamedKeys[] = {
    {"F1", "\x1bOP"},          {"F2", "\x1bOQ"},          {"F3", "\x1bOR"},
    {"F4", "\x1bOS"},          {"F5", "\x1b[15~"},        {"F6", "\x1b[17~"},
    {"F7", "\x1b[18~"},        {"F8", "\x1b[19~"},        {"F9", "\x1b[20~"},
    {"F10", "\x1b[21~"},       {"Up", "\x1b[A"},          {"Down", "\x1b[B"},
    {"Right", "\x1b[C"},       {"Left", "\x1b[D"},        {"Home", "\x1b[H"},
    {"End", "\x1b[F"},         {"PgUp", "\x1b[5~"},       {"PgDn", "\x1b[6~"},
    {"Ins", "\x1b[2~"},        {"Del", "\x1b[3~"},        {"Tab", "\t"},
    {"S-Tab", "\x1b[Z"},       {"Enter", "\r"},           {"Bksp", "\x7f"},
    {"C-Left", "\x1b[1;5D"},   {"C-Right", "\x1b[1;5C"},  {"C-Home", "\x1b[1;5H"},
    {"C-End", "\x1b[1;5F"},    {"C-PgUp", "\x1b[5;5~"},   {"C-PgDn", "\x1b[6;5~"},
    {"S-F1", "\x1b[1;2P"},     {"A-F1", "\x1b[1;3P"},     {"Space", " "},
};

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

void PushBytes(std::deque<ScriptItem>& out, std::string_view bytes) {
  for (char c : bytes) out.push_back({false, static_cast<std::uint8_t>(c)});
}

// The bytes of one braced name; false when it names no key.
bool PushNamed(std::deque<ScriptItem>& out, std::string_view name) {
  if (name == "{") {
    PushBytes(out, "{");
    return true;
  }
  if (SameName(name, "Esc")) {
    PushBytes(out, "\x1b");
    out.push_back({true, 0});
    return true;
  }
  if (SameName(name, "Wait")) {
    out.push_back({true, 0});
    return true;
  }
  if (name.size() == 5 && SameName(name.substr(0, 4), "Alt-")) {
    const char c = name[4];
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      PushBytes(out, "\x1b");
      PushBytes(out, name.substr(4));
      return true;
    }
    return false;
  }
  if (name.size() == 2 && name[0] == '^') {
    const auto c = static_cast<std::uint8_t>(name[1]);
    if ((c >= '@' && c <= '_') || (c >= 'a' && c <= 'z')) {
      out.push_back({false, static_cast<std::uint8_t>(c & 0x1F)});
      return true;
    }
    return false;
  }
  for (const NamedKey& k : kNamedKeys) {
    if (SameName(name, k.name)) {
      PushBytes(out, k.bytes);
      return true;
    }
  }
  return false;
}

}  // namespace

std::deque<ScriptItem> ParseKeyScript(std::string_view script) {
  std::deque<ScriptItem> out;
  std::size_t i = 0;
  while (i < script.size()) {
    const auto c = static_cast<std::uint8_t>(script[i]);
    if (c == '{') {
      // "{{}" is a literal brace; otherwise the name runs to the next '}'.
      std::size_t close = script.find('}', i + 2);
      if (script.compare(i, 3, "{{}") == 0) close = i + 2;
      if (close != std::string_view::npos &&
          PushNamed(out, script.substr(i + 1, close - i - 1))) {
        i = close + 1;
        continue;
      }
    }
    if (c >= 0x80) {
      std::string utf8;
      AppendUtf8(utf8, Cp437ToUnicode(c));
      PushBytes(out, utf8);
    } else {
      out.push_back({false, c});
    }
    ++i;
  }
  return out;
}

// ---------------------------------------------------------------------------
// ScriptedTerminal

ScriptedTerminal::ScriptedTerminal(int rows_, int columns_) : rows(rows_), columns(columns_) {}

void ScriptedTerminal::Type(std::string_view script) {
  for (const ScriptItem& item : ParseKeyScript(script)) input.push_back(item);
}

void ScriptedTerminal::TypeBytes(std::string_view bytes) {
  for (char c : bytes) input.push_back({false, static_cast<std::uint8_t>(c)});
}

int ScriptedTerminal::ReadByte(int timeoutMs) {
  for (;;) {
    // A resize cuts the wait short, as SIGWINCH does; the next wait is a
    // new one.
    if (resized) {
      dryNotified_ = false;
      return kInterrupted;
    }
    while (!input.empty()) {
      const ScriptItem item = input.front();
      input.pop_front();
      if (item.pause) {
        if (timeoutMs >= 0) return kTimeout;
        continue;  // a wait without a limit outlasts any pause
      }
      dryNotified_ = false;
      return item.byte;
    }
    if (timeoutMs >= 0) return kTimeout;
    if (dryNotified_ || !onInputEmpty) {
      dryNotified_ = true;
      return kEnd;
    }
    dryNotified_ = true;
    // The hook may replace itself: call a copy.
    auto hook = onInputEmpty;
    hook();
    if (input.empty() && !resized) return kEnd;
  }
}

bool ScriptedTerminal::TakeResized() { return std::exchange(resized, false); }

// ---------------------------------------------------------------------------
// AnsiTerminal

namespace {

// Everything a signal handler may touch lives here, prepared in advance.
volatile sig_atomic_t gResized = 0;
volatile sig_atomic_t gSignal = 0;
int gWakeRead = -1, gWakeWrite = -1;  // the self-pipe that ends a poll
volatile sig_atomic_t gActive = 0;    // the tty is in our hands
// Given back for a stop (job control); taken again when the process goes on
// in the foreground. Whoever clears it takes the tty back, exactly once.
std::atomic<bool> gSuspended{false};
static_assert(std::atomic<bool>::is_always_lock_free);
// Counts the stops, so that a frame cut by one is not finished afterwards.
volatile sig_atomic_t gStops = 0;
// The stop itself is over (the process went on): until then the tty must
// not be taken back, however it looks.
volatile sig_atomic_t gStopOver = 1;
int gOutFd = -1, gInFd = -1;
struct termios gSaved, gRaw;
char gStartSequence[64];
std::size_t gStartLength = 0;
char gEndSequence[64];
std::size_t gEndLength = 0;

// Every signal whose default is to end the process (with a core or
// without) and that nothing else here handles ends the program as SIGTERM
// does: the handler only notes it, and the key reader then ends with
// 128 + n, the unwinding putting the terminal back; left to the default,
// any of them would leave the tty raw, without echo, on the alternate
// screen. SIGINT and SIGQUIT too: ^C and ^\ are keys here, so these come
// from outside. The faults (SIGSEGV and the like) end through the failure
// report instead, and the stops are job control. The real-time signals
// SIGRTMIN..SIGRTMAX join these when the terminal is taken.
constexpr int kEnding[] = {
    SIGTERM, SIGHUP,  SIGINT,    SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE,
    SIGXCPU, SIGSYS,  SIGTRAP,   SIGVTALRM, SIGPROF, SIGIO,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};
// The signals taken over at Start and what was there before, given back by
// Stop: SIGWINCH, the ending ones, and SIGXFSZ, which is ignored so that a
// write past the file size limit fails (the save reports it) instead of
// ending the program in the middle of a save.
int gTaken[NSIG];
struct sigaction gPrevious[NSIG];
std::size_t gTakenCount = 0;
constexpr int kJobControl[] = {SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT};
struct sigaction gPreviousJob[sizeof kJobControl / sizeof kJobControl[0]];

void Wake() {
  if (gWakeWrite >= 0) {
    const int saved = errno;
    const char b = 0;
    [[maybe_unused]] ssize_t n = write(gWakeWrite, &b, 1);
    errno = saved;
  }
}

extern "C" void OnSignal(int sig) {
  if (sig == SIGWINCH)
    gResized = 1;
  else if (gSignal == 0)
    gSignal = sig;
  Wake();
}

// Writes everything, looping over short writes and EINTR. A frame (stops
// set) is abandoned when the tty is given back in the middle of it: the rest
// would land on the shell's screen, and the terminal is repainted anyway.
void WriteAll(int fd, const char* data, std::size_t size, const sig_atomic_t* stops = nullptr) {
  while (size > 0) {
    if (stops && (!gActive || gStops != *stops)) return;
    const ssize_t n = write(fd, data, size);
    if (n > 0) {
      data += n;
      size -= static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{fd, POLLOUT, 0};
      poll(&p, 1, 100);
    } else {
      return;  // the terminal is gone; nothing more can be shown
    }
  }
}

bool InForeground() { return tcgetpgrp(gInFd) == getpgrp(); }

// Takes the tty again after a stop, when the process is in the foreground:
// raw mode, the alternate screen, and a repaint from the cells. In the
// background (continued with bg) it stays off the tty until it is in the
// foreground again.
void Resume() {
  // Still away while in the background: the flag never drops meanwhile,
  // for the reader watches it.
  if (!gSuspended || !InForeground()) return;
  if (!gSuspended.exchange(false)) return;
  while (tcsetattr(gInFd, TCSAFLUSH, &gRaw) != 0 && errno == EINTR) {
  }
  WriteAll(gOutFd, gStartSequence, gStartLength);
  gActive = 1;
  gResized = 1;
  Wake();
}

// A stop from outside (^Z is a key here, so it is kill, or a read or a
// write from the background): the terminal is put back as at the end, the
// process stops with the default action, and goes on where it was.
extern "C" void OnStop(int sig) {
  const int savedErrno = errno;
  if (gActive) {
    gStopOver = 0;
    gActive = 0;
    gStops = gStops + 1;
    gSuspended = true;
    WriteAll(gOutFd, gEndSequence, gEndLength);
    while (tcsetattr(gInFd, TCSADRAIN, &gSaved) != 0 && errno == EINTR) {
    }
    Wake();  // a reader waiting on the tty looks again: it is not ours now
  }
  struct sigaction stop, ours;
  std::memset(&stop, 0, sizeof stop);
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  sigaction(sig, &stop, &ours);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  raise(sig);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);  // the process stops here
  sigaction(sig, &ours, nullptr);
  // Going on. An orphaned process group is never stopped by these signals,
  // so this may come at once, with no SIGCONT.
  gStopOver = 1;
  Resume();
  errno = savedErrno;
}

extern "C" void OnContinue(int) {
  const int savedErrno = errno;
  gStopOver = 1;
  if (gSuspended) {
    Resume();
  } else if (gActive && InForeground()) {
    // Stopped by a signal that cannot be caught: the shell may have changed
    // the settings and written over the screen meanwhile.
    while (tcsetattr(gInFd, TCSADRAIN, &gRaw) != 0 && errno == EINTR) {
    }
    gResized = 1;
    Wake();
  }
  errno = savedErrno;
}

void DrainWakePipe() {
  char buf[64];
  while (gWakeRead >= 0 && read(gWakeRead, buf, sizeof buf) > 0) {
  }
}

void Take(int sig, const struct sigaction& action) {
  if (gTakenCount >= std::size(gTaken)) return;
  // A number the C library keeps for itself is refused; it stays as it is.
  if (sigaction(sig, &action, &gPrevious[gTakenCount]) == 0) gTaken[gTakenCount++] = sig;
}

void TakeSignals() {
  gTakenCount = 0;
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  Take(SIGWINCH, sa);
  for (const int sig : kEnding) Take(sig, sa);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) Take(sig, sa);
  struct sigaction ignore = sa;
  ignore.sa_handler = SIG_IGN;
  Take(SIGXFSZ, ignore);
}

void GiveBackSignals() {
  for (std::size_t i = 0; i < gTakenCount; ++i) sigaction(gTaken[i], &gPrevious[i], nullptr);
  gTakenCount = 0;
}

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

}  // namespace

TerminalFeatures AnsiTerminal::FeaturesFor(std::string_view term, bool insideTmux) {
  using F = TerminalFeatures;
  // tmux erases in the current colour and repeats only ASCII characters,
  // whatever TERM it was given.
  if (insideTmux || StartsWith(term, "tmux")) return {true, F::RepeatAscii};
  if (StartsWith(term, "xterm")) return {true, F::RepeatAny};
  // GNU screen erases in the default colour unless told otherwise.
  if (StartsWith(term, "screen")) return {false, F::NoRepeat};
  return {true, F::NoRepeat};
}

bool AnsiTerminal::Start(int inFd, int outFd) {
  if (started_) return true;
  if (!isatty(inFd) || !isatty(outFd)) return false;
  struct termios saved;
  if (tcgetattr(inFd, &saved) != 0) return false;

  struct termios raw = saved;
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | BRKINT | ISTRIP | IGNCR | PARMRK);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN | ECHONL);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;

  int pipeFds[2];
  if (pipe2(pipeFds, O_NONBLOCK | O_CLOEXEC) != 0) return false;

  // Everything the emergency path needs is in place before the tty changes.
  const std::string start = Renderer::StartSequence();
  gStartLength = std::min(start.size(), sizeof gStartSequence);
  std::memcpy(gStartSequence, start.data(), gStartLength);
  const std::string end = Renderer::EndSequence();
  gEndLength = std::min(end.size(), sizeof gEndSequence);
  std::memcpy(gEndSequence, end.data(), gEndLength);
  gSaved = saved;
  gRaw = raw;
  gSuspended = false;
  gStopOver = 1;
  gInFd = inFd;
  gOutFd = outFd;
  gWakeRead = pipeFds[0];
  gWakeWrite = pipeFds[1];
  gResized = 0;
  gSignal = 0;

  TakeSignals();

  // Started in the background, this stops (SIGTTOU) until brought to the
  // foreground, and then goes on.
  int set;
  while ((set = tcsetattr(inFd, TCSAFLUSH, &raw)) != 0 && errno == EINTR) {
  }
  if (set != 0) {
    GiveBackSignals();
    close(pipeFds[0]);
    close(pipeFds[1]);
    gWakeRead = gWakeWrite = -1;
    return false;
  }
  gActive = 1;
  in_ = inFd;
  out_ = outFd;
  started_ = true;

  // Job control, once the tty is ours. The other stop signals wait while
  // one is handled, so that giving the tty back from the background never
  // stops half-way.
  struct sigaction job;
  std::memset(&job, 0, sizeof job);
  sigemptyset(&job.sa_mask);
  for (const int sig : kJobControl) sigaddset(&job.sa_mask, sig);
  // No SA_RESTART: a read cut by a stop must come back to the poll, where a
  // repaint can get through, instead of waiting on for the next key.
  job.sa_flags = 0;
  for (std::size_t i = 0; i < std::size(kJobControl); ++i) {
    job.sa_handler = kJobControl[i] == SIGCONT ? OnContinue : OnStop;
    sigaction(kJobControl[i], &job, &gPreviousJob[i]);
  }

  const char* term = std::getenv("TERM");
  const char* tmux = std::getenv("TMUX");
  features_ = FeaturesFor(term ? term : "", tmux != nullptr && *tmux != '\0');
  Write(Renderer::StartSequence());
  return true;
}

void AnsiTerminal::EmergencyRestore() {
  if (!gActive) return;
  gActive = 0;
  WriteAll(gOutFd, gEndSequence, gEndLength);
  while (tcsetattr(gInFd, TCSADRAIN, &gSaved) != 0 && errno == EINTR) {
  }
}

void AnsiTerminal::Stop() {
  if (!started_) return;
  started_ = false;
  for (std::size_t i = 0; i < std::size(kJobControl); ++i)
    sigaction(kJobControl[i], &gPreviousJob[i], nullptr);
  // Stopped and sent to the background, the tty was given back already.
  gSuspended = false;
  gStopOver = 1;
  EmergencyRestore();
  GiveBackSignals();
  const int r = gWakeRead, w = gWakeWrite;
  gWakeRead = gWakeWrite = -1;
  close(r);
  close(w);
  inBuf_.clear();
  inPos_ = 0;
  in_ = out_ = -1;
  // The signal has done its work (the program is ending); a later Start
  // begins afresh.
  gSignal = 0;
  gResized = 0;
}

AnsiTerminal::~AnsiTerminal() { Stop(); }

void AnsiTerminal::Write(std::string_view bytes) {
  // Nothing is shown while the tty is given back (stopped, or put back by
  // the emergency path).
  if (out_ < 0 || !gActive) return;
  const sig_atomic_t stops = gStops;
  WriteAll(out_, bytes.data(), bytes.size(), &stops);
}

int AnsiTerminal::ReadByte(int timeoutMs) {
  if (inPos_ < inBuf_.size()) return static_cast<std::uint8_t>(inBuf_[inPos_++]);
  if (in_ < 0) return kEnd;
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
  for (;;) {
    // Given back and continued in the background, the tty's input is the
    // shell's: a read would only stop the process, and could wait on after
    // it is brought back. Nothing tells a running job that it was brought to
    // the foreground (fg continues only a stopped one), so look now and
    // then.
    if (gSuspended && gStopOver) Resume();
    const bool away = gSuspended;
    if (gSignal != 0) return kEnd;
    if (gResized) return kInterrupted;
    int wait = -1;
    if (timeoutMs >= 0) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      wait = left > 0 ? static_cast<int>(left) : 0;
    }
    constexpr int kAwayLookMs = 100;
    if (away && (wait < 0 || wait > kAwayLookMs)) wait = kAwayLookMs;
    pollfd fds[2] = {{gWakeRead, POLLIN, 0}, {in_, POLLIN, 0}};
    const int n = poll(fds, away ? 1 : 2, wait);
    if (n < 0) {
      if (errno == EINTR) continue;
      return kEnd;
    }
    if (fds[0].revents & POLLIN) {
      DrainWakePipe();
      continue;  // the flags say why
    }
    if (n == 0) {
      if (away && (timeoutMs < 0 || Clock::now() < deadline)) continue;
      return kTimeout;
    }
    if (away) continue;
    if (fds[1].revents & POLLNVAL) return kEnd;
    if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
      // What poll saw may have gone to another reader of the tty (the shell,
      // while this ran in the background): only read what is there, so the
      // read never waits.
      int ready = 0;
      if (gSuspended || (!(fds[1].revents & (POLLHUP | POLLERR)) &&
                         ioctl(in_, FIONREAD, &ready) == 0 && ready <= 0))
        continue;
      char buf[256];
      const ssize_t got = read(in_, buf, sizeof buf);
      if (got > 0) {
        inBuf_.assign(buf, static_cast<std::size_t>(got));
        inPos_ = 1;
        return static_cast<std::uint8_t>(inBuf_[0]);
      }
      if (got == 0) return kEnd;
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
      return kEnd;  // EIO: the terminal is gone
    }
  }
}

int AnsiTerminal::Rows() {
  struct winsize ws;
  if (out_ >= 0 && ioctl(out_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0) return ws.ws_row;
  return 25;
}

int AnsiTerminal::Columns() {
  struct winsize ws;
  if (out_ >= 0 && ioctl(out_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) return ws.ws_col;
  return 80;
}

bool AnsiTerminal::TakeResized() {
  if (!gResized) return false;
  gResized = 0;
  return true;
}

void AnsiTerminal::Bell() { Write("\a"); }

bool AnsiTerminal::InputWaiting() {
  if (!gActive || gInFd < 0) return false;
  pollfd p{gInFd, POLLIN, 0};
  return poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
}

bool AnsiTerminal::HangupPending() { return gSignal != 0; }
int AnsiTerminal::PendingSignal() { return gSignal; }

}  // namespace drx
