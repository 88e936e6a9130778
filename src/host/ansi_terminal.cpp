#include "host/ansi_terminal.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

#include "host/locale_charset.h"
#include "host/signals.h"
#include "host/terminfo.h"
#include "host/tty.h"
#include "terminal/key_reader.h"
#include "terminal/renderer.h"

namespace drx {

std::string TtyEndSequence(const TerminalFeatures& f) {
  std::string s = Renderer::EndSequence(f);
  // Without an alternate screen DRX's screen would stay behind under the
  // shell's prompt: cleared in the terminal's own colours (the attributes
  // are reset by now), the cursor at home. The scroll region is reset
  // before, at the start of the sequence.
  if (!f.alternateScreen) s += "\x1b[H\x1b[2J";
  return s;
}

bool AnsiTerminal::Start(int inFd, int outFd) {
  if (started_) return true;
  startError_ = "drx: standard input and output must be a terminal\n";
  if (!isatty(inFd) || !isatty(outFd)) return false;
  struct termios saved;
  if (tcgetattr(inFd, &saved) != 0) return false;

  // What the terminal can do, before anything is sent to it.
  const char* term = std::getenv("TERM");
  const TerminfoEntry entry = ReadTerminfo(term);
  if (std::string refusal = TerminalRefusal(term, entry); !refusal.empty()) {
    startError_ = std::move(refusal);
    return false;
  }
  const char* tmux = std::getenv("TMUX");
  terminfo_ = tmux && *tmux ? AsTmuxDoes(entry.answers) : entry.answers;
  // NO_COLOR, set and not empty, outranks what the entry says.
  if (const char* noColour = std::getenv("NO_COLOR"); noColour && *noColour) terminfo_.colours = 0;
  utf8_ = LocaleIsUtf8();
  if (!utf8_) eightBit_ = LocaleEightBitCharset();
  features_ = DecideFeatures(terminfo_, {}, utf8_);
  features_.eightBit = eightBit_;
  const char* escDelay = std::getenv("ESCDELAY");
  timing_ = KeyTimingFor(escDelay ? std::optional<std::string_view>(escDelay) : std::nullopt);

  const struct termios raw = RawSettings(saved);
  // Everything the emergency path needs is in place before the tty changes.
  if (!PrepareTtySignals(inFd, outFd, saved, raw, Renderer::StartSequence(features_),
                         TtyEndSequence(features_)))
    return false;

  // Started in the background, this stops (SIGTTOU) until brought to the
  // foreground, and then goes on.
  if (!ApplyTtySettings(inFd, TCSAFLUSH, raw)) {
    AbandonTtySignals();
    return false;
  }
  in_ = inFd;
  out_ = outFd;
  started_ = true;
  // Job control, once the tty is ours.
  TakeJobControl();
  startError_.clear();
  Write(Renderer::StartSequence(features_));
  return true;
}

void AnsiTerminal::TakeRepeatAnswers(const RepeatAnswers& answers) {
  features_ = DecideFeatures(terminfo_, answers, utf8_);
  features_.eightBit = eightBit_;
}

void AnsiTerminal::EmergencyRestore() { RestoreTtyNow(); }

void AnsiTerminal::Stop() {
  if (!started_) return;
  started_ = false;
  ReleaseTtySignals();
  inBuf_.clear();
  inPos_ = 0;
  in_ = out_ = -1;
}

AnsiTerminal::~AnsiTerminal() { Stop(); }

void AnsiTerminal::Write(std::string_view bytes) {
  // Nothing is shown while the tty is given back (stopped, or put back by
  // the emergency path).
  if (out_ < 0 || !TtyHeld()) return;
  WriteTtyFrame(bytes);
}

bool AnsiTerminal::Suspend() { return started_ && SuspendJob(); }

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
    ResumeIfContinued();
    const bool away = TtyGivenBack();
    if (PendingEndSignal() != 0) return kEnd;
    if (ResizePending()) return kInterrupted;
    int wait = -1;
    if (timeoutMs >= 0) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      wait = left > 0 ? static_cast<int>(left) : 0;
    }
    constexpr int kAwayLookMs = 100;
    if (away && (wait < 0 || wait > kAwayLookMs)) wait = kAwayLookMs;
    pollfd fds[2] = {{WakeDescriptor(), POLLIN, 0}, {in_, POLLIN, 0}};
    const int n = poll(fds, away ? 1 : 2, wait);
    if (n < 0) {
      if (errno == EINTR) continue;
      return kEnd;
    }
    if (fds[0].revents & POLLIN) {
      DrainWake();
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
      if (TtyGivenBack() || (!(fds[1].revents & (POLLHUP | POLLERR)) &&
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
  const TtySize size = WindowSize(out_);
  return size.rows > 0 ? size.rows : 25;
}

int AnsiTerminal::Columns() {
  const TtySize size = WindowSize(out_);
  return size.columns > 0 ? size.columns : 80;
}

bool AnsiTerminal::TakeResized() { return TakeResizeFlag(); }

void AnsiTerminal::Bell() { Write("\a"); }

bool AnsiTerminal::InputWaiting() {
  if (!TtyHeld() || in_ < 0) return false;
  pollfd p{in_, POLLIN, 0};
  return poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
}

int AnsiTerminal::PendingSignal() { return PendingEndSignal(); }

}  // namespace drx
