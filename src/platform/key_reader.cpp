#include "platform/key_reader.h"

#include <csignal>
#include <span>

#include "platform/control.h"
#include "platform/key_decoder.h"
#include "platform/platform_state.h"
#include "platform/terminal_probe.h"

namespace drx {
namespace {

[[noreturn]] void EndProgram(Terminal& terminal) {
  // The input gone ends as a hang-up would; a signal by its own number.
  const int sig = terminal.PendingSignal();
  throw ProgramEnd{128 + (sig > 0 ? sig : SIGHUP)};
}

}  // namespace

KeyCode ReadRawKey(PlatformState& s) {
  if (s.terminal.PendingSignal() != 0) EndProgram(s.terminal);
  s.Present();
  // Set once the Esc timeout has passed with no new byte: what is pending
  // then is all there is of it.
  bool final = false;
  for (;;) {
    if (!s.pendingKeys.empty()) {
      const auto* data = reinterpret_cast<const std::uint8_t*>(s.pendingKeys.data());
      const std::span bytes(data, s.pendingKeys.size());
      if (s.skippingSequence) {
        const SequenceRest rest = SkipSequenceRest(bytes);
        s.pendingKeys.erase(0, rest.used);
        s.skippingSequence = !rest.ended;
        continue;
      }
      const Decoded d = DecodeKey(bytes, final);
      if (d.status != Decoded::Incomplete) {
        s.pendingKeys.erase(0, d.used > 0 ? d.used : 1);
        s.skippingSequence = d.cutOff;
        if (d.status == Decoded::Key) return d.key;
        if (d.status == Decoded::Report) TakeCursorReport(s, d.report);
        continue;
      }
    }
    // The rest of a cut-off sequence is waited for as an unfinished one
    // would be: when it stops coming, what is typed next is a key again.
    const bool waiting = !s.pendingKeys.empty() || s.skippingSequence;
    const int b = s.terminal.ReadByte(waiting ? kEscTimeoutMs : -1);
    if (b >= 0) {
      s.pendingKeys.push_back(static_cast<char>(b));
      final = false;
    } else if (b == Terminal::kTimeout) {
      s.skippingSequence = false;
      if (waiting) final = true;
    } else if (b == Terminal::kInterrupted) {
      if (s.terminal.PendingSignal() != 0) EndProgram(s.terminal);
      s.Present();  // a resize or a stop: the whole screen again
    } else if (waiting && !final && !s.pendingKeys.empty()) {
      // The input ended in the middle of a sequence: decide what was sent.
      final = true;
    } else {
      EndProgram(s.terminal);
    }
  }
}

}  // namespace drx
