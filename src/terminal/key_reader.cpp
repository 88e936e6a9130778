#include "terminal/key_reader.h"

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <optional>
#include <span>

#include "base/control.h"
#include "base/cp437.h"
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

// Pastes inside a paste are counted up to this; past it, their closing
// brackets close the outer paste sooner.
constexpr int kMostPasteNesting = 1 << 20;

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

// A byte read, to be decoded. In a locale of one byte a character, the
// bytes above ASCII are its characters: they are decoded as those
// characters (in UTF-8, as the decoder reads text), and one that code page
// 437 lacks beeps and is dropped.
void AddByte(TerminalState& s, std::uint8_t b) {
  if (b < 0x80) {
    s.pendingKeys.push_back(static_cast<char>(b));
    return;
  }
  const TerminalFeatures features = s.terminal.Features();
  const std::shared_ptr<const EightBitCharset>& set = features.eightBit;
  if (!set || features.utf8) {
    s.pendingKeys.push_back(static_cast<char>(b));
    return;
  }
  const char32_t ch = set->upper[b - 0x80];
  if (ch < 0xA0 || !UnicodeToCp437(ch)) {
    s.terminal.Bell();
    return;
  }
  AppendUtf8(s.pendingKeys, ch);
}

// What the decoder made of the pending bytes: an input for the caller, or
// nothing (a cursor report taken, a paste bracket inside a paste).
std::optional<Input> TakeDecoded(TerminalState& s, const Decoded& d) {
  s.pendingKeys.erase(0, d.used > 0 ? d.used : 1);
  s.skippingSequence = d.cutOff;
  s.skippingString = d.cutOff && d.inString;
  switch (d.status) {
    case Decoded::Key: return Input{Input::Key, d.key};
    case Decoded::Report: TakeCursorReport(s, d.report); break;
    case Decoded::PasteStart:
      if (!s.pasting) {
        s.pasting = true;
        s.pasteNesting = 0;
        s.pasteBeeped = false;
        return Input{Input::PasteStart};
      }
      // Pasted text that was itself copied from a paste: its brackets are
      // part of it.
      if (s.pasteNesting < kMostPasteNesting) ++s.pasteNesting;
      break;
    case Decoded::PasteEnd:
      if (s.pasting && s.pasteNesting > 0) {
        --s.pasteNesting;
      } else if (s.pasting) {
        s.pasting = false;
        return Input{Input::PasteEnd};
      }
      break;
    default: break;
  }
  return std::nullopt;
}

// Skips what has come of the rest of a cut-off sequence or string; true
// when the pending bytes are worth looking at again at once.
bool SkipRest(TerminalState& s) {
  // The rest of a cut-off sequence is waited for as an unfinished one would
  // be: when it stops coming, what is typed next is a key again.
  const auto* data = reinterpret_cast<const std::uint8_t*>(s.pendingKeys.data());
  const std::span bytes(data, s.pendingKeys.size());
  const SequenceRest rest = s.skippingString ? SkipStringRest(bytes) : SkipSequenceRest(bytes);
  s.pendingKeys.erase(0, rest.used);
  s.skippingSequence = !rest.ended;
  if (rest.ended) s.skippingString = false;
  // A string's rest may end in an ESC that waits for the byte after it.
  return rest.ended || (rest.used > 0 && !s.pendingKeys.empty());
}

// The wait ran out with no byte: what was pending is all there is of it,
// a skipped rest is over, or an open paste has ended without its bracket.
std::optional<Input> TimedOut(TerminalState& s, bool& final) {
  if (s.skippingSequence) {
    s.skippingSequence = false;
    // An ESC left over from a string's rest began the ST that never came:
    // it goes with the string.
    if (s.skippingString) s.pendingKeys.clear();
    s.skippingString = false;
  } else if (!s.pendingKeys.empty()) {
    final = true;
  } else if (s.pasting) {
    // The paste's closing bracket never came (nor those of pastes inside
    // it): it ends here, so that what is typed next is a key again.
    s.pasting = false;
    s.pasteNesting = 0;
    return Input{Input::PasteEnd};
  }
  return std::nullopt;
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
        const Decoded d = DecodeKey(std::span(data, s.pendingKeys.size()), final);
        if (d.status != Decoded::Incomplete) {
          waitingFor = -1;
          if (const std::optional<Input> in = TakeDecoded(s, d)) return *in;
          continue;
        }
        // A lone ESC may be the Esc key: only the Esc timeout is waited
        // for it. Once a sequence is under way its rest is on its way, and a
        // slow line may hold it up.
        if (!d.sequenceBegun) wait = timing.escMs;
      } else if (SkipRest(s)) {
        continue;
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
      AddByte(s, static_cast<std::uint8_t>(b));
      final = false;
      waitingFor = -1;  // each byte starts the wait afresh
    } else if (b == Terminal::kTimeout) {
      waitingFor = -1;
      if (const std::optional<Input> in = TimedOut(s, final)) return *in;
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
