#include "terminal/key_reader.h"

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <span>

#include "base/control.h"
#include "terminal/key_decoder.h"
#include "terminal/terminal_probe.h"
#include "terminal/terminal_state.h"

namespace drx {
namespace {

[[noreturn]] void EndProgram(Terminal& terminal) {
  // The input gone ends as a hang-up would; a signal by its own number.
  const int sig = terminal.PendingSignal();
  throw ProgramEnd{128 + (sig > 0 ? sig : SIGHUP)};
}

// What the terminal sent next: a key, or a paste opened or closed.
struct Input {
  enum Kind { Key, PasteStart, PasteEnd, CutShort } kind = Key;
  KeyCode key = 0;
};

// What a paste may type: printable characters, never a control key.
bool Typable(KeyCode k) {
  const std::uint8_t c = KeyChar(k);
  return c >= 0x20 && c != 0x7F;
}

Input ReadInput(TerminalState& s, bool returnWhenCutShort) {
  if (s.terminal.PendingSignal() != 0) EndProgram(s.terminal);
  s.Present();
  const KeyTiming timing = s.terminal.InputTiming();
  // Set once the wait has passed with no new byte: what is pending then is
  // all there is of it.
  bool final = false;
  // When the present wait ends, by the clock, so that a wait cut short (a
  // resize) goes on for what is left of it rather than from the start.
  std::int64_t deadline = 0;
  int waitingFor = -1;  // the length of the present wait; -1: none
  for (;;) {
    int wait = -1;
    if (!s.pendingKeys.empty() || s.skippingSequence) {
      wait = timing.sequenceMs;
      if (!s.skippingSequence) {
        const auto* data = reinterpret_cast<const std::uint8_t*>(s.pendingKeys.data());
        const std::span bytes(data, s.pendingKeys.size());
        const Decoded d = DecodeKey(bytes, final);
        if (d.status != Decoded::Incomplete) {
          s.pendingKeys.erase(0, d.used > 0 ? d.used : 1);
          s.skippingSequence = d.cutOff;
          waitingFor = -1;
          switch (d.status) {
            case Decoded::Key: return {Input::Key, d.key};
            case Decoded::Report: TakeCursorReport(s, d.report); break;
            case Decoded::PasteStart:
              if (!s.pasting) {
                s.pasting = true;
                return {Input::PasteStart};
              }
              break;
            case Decoded::PasteEnd:
              if (s.pasting) {
                s.pasting = false;
                return {Input::PasteEnd};
              }
              break;
            default: break;
          }
          continue;
        }
        // A lone ESC may be the Esc key: only the Esc timeout is waited
        // for it. Once a sequence is under way its rest is on its way, and a
        // slow line may hold it up.
        if (!d.sequenceBegun) wait = timing.escMs;
      } else {
        // The rest of a cut-off sequence is waited for as an unfinished one
        // would be: when it stops coming, what is typed next is a key again.
        const auto* data = reinterpret_cast<const std::uint8_t*>(s.pendingKeys.data());
        const SequenceRest rest = SkipSequenceRest(std::span(data, s.pendingKeys.size()));
        s.pendingKeys.erase(0, rest.used);
        s.skippingSequence = !rest.ended;
        if (!s.pendingKeys.empty() || !s.skippingSequence) continue;
      }
    } else if (s.pasting) {
      wait = timing.pasteMs;
    }
    if (wait != waitingFor) {
      waitingFor = wait;
      deadline = s.clock.NowMs() + std::max(wait, 0);
    }
    const int left =
        wait < 0 ? -1 : static_cast<int>(std::max<std::int64_t>(0, deadline - s.clock.NowMs()));
    const int b = s.terminal.ReadByte(left);
    if (b >= 0) {
      s.pendingKeys.push_back(static_cast<char>(b));
      final = false;
      waitingFor = -1;  // each byte starts the wait afresh
    } else if (b == Terminal::kTimeout) {
      waitingFor = -1;
      if (s.skippingSequence) {
        s.skippingSequence = false;
      } else if (!s.pendingKeys.empty()) {
        final = true;
      } else if (s.pasting) {
        // The paste's closing bracket never came: it ends here, so that what
        // is typed next is a key again.
        s.pasting = false;
        return {Input::PasteEnd};
      }
    } else if (b == Terminal::kInterrupted) {
      if (s.terminal.PendingSignal() != 0) EndProgram(s.terminal);
      // The caller lays the screen out for the new size before it is
      // shown; what was gathered of a key stays pending for the next read.
      if (returnWhenCutShort) return {Input::CutShort};
      s.Present();  // a resize or a stop: the whole screen again
    } else if (wait >= 0 && !final && !s.pendingKeys.empty()) {
      // The input ended in the middle of a sequence: decide what was sent.
      final = true;
    } else {
      EndProgram(s.terminal);
    }
  }
}

// ^Z, typed (never pasted): the job stops, as in any full-screen program at
// a shell, and the screen is painted afresh when it goes on; where it
// cannot stop, a beep, and the screen stays.
bool IsSuspendKey(KeyCode k) { return KeyChar(k) == 0x1A; }
void SuspendOrBeep(TerminalState& s) {
  if (!s.terminal.Suspend()) s.terminal.Bell();
}

}  // namespace

KeyTiming KeyTimingFor(std::optional<std::string_view> escDelay) {
  KeyTiming t;
  const bool number =
      escDelay && !escDelay->empty() &&
      std::all_of(escDelay->begin(), escDelay->end(), [](char c) { return c >= '0' && c <= '9'; });
  if (number) {
    int ms = 0;
    for (const char c : *escDelay) ms = std::min(ms * 10 + (c - '0'), kEscDelayMostMs + 1);
    t.escMs = std::clamp(ms, kEscDelayLeastMs, kEscDelayMostMs);
  }
  t.sequenceMs = std::max(t.sequenceMs, t.escMs);
  t.pasteMs = std::max(t.pasteMs, t.sequenceMs);
  return t;
}

KeyCode ReadRawKey(TerminalState& s, bool returnWhenCutShort) {
  for (;;) {
    const Input in = ReadInput(s, returnWhenCutShort);
    if (in.kind == Input::CutShort) return kWaitCutShort;
    if (in.kind == Input::PasteStart) return kPasteBegins;
    if (in.kind == Input::Key && !s.pasting && IsSuspendKey(in.key)) {
      SuspendOrBeep(s);
      continue;
    }
    if (in.kind == Input::Key && (!s.pasting || Typable(in.key))) return in.key;
  }
}

void SkipPaste(TerminalState& s) {
  while (s.pasting) ReadInput(s, false);
}

}  // namespace drx
