#include "platform/key_reader.h"

#include <csignal>
#include <span>

#include "platform/control.h"
#include "platform/key_decoder.h"
#include "platform/platform_state.h"

namespace drx {
namespace {

[[noreturn]] void EndProgram() {
  // The input gone ends as a hang-up would; a signal by its own number.
  const int sig = AnsiTerminal::PendingSignal();
  throw ProgramEnd{128 + (sig > 0 ? sig : SIGHUP)};
}

}  // namespace

KeyCode ReadRawKey(PlatformState& s) {
  if (AnsiTerminal::HangupPending()) EndProgram();
  s.Present();
  // Set once the Esc timeout has passed with no new byte: what is pending
  // then is all there is of it.
  bool final = false;
  for (;;) {
    if (!s.pendingKeys.empty()) {
      const auto* data = reinterpret_cast<const std::uint8_t*>(s.pendingKeys.data());
      const Decoded d = DecodeKey(std::span(data, s.pendingKeys.size()), final);
      if (d.status != Decoded::Incomplete) {
        s.pendingKeys.erase(0, d.used > 0 ? d.used : 1);
        if (d.status == Decoded::Key) return d.key;
        continue;
      }
    }
    const bool waiting = !s.pendingKeys.empty();
    const int b = s.terminal.ReadByte(waiting ? kEscTimeoutMs : -1);
    if (b >= 0) {
      s.pendingKeys.push_back(static_cast<char>(b));
      final = false;
    } else if (b == Terminal::kTimeout) {
      if (waiting) final = true;
    } else if (b == Terminal::kInterrupted) {
      if (AnsiTerminal::HangupPending()) EndProgram();
      s.Present();  // a resize or a stop: the whole screen again
    } else if (waiting && !final) {
      // The input ended in the middle of a sequence: decide what was sent.
      final = true;
    } else {
      EndProgram();
    }
  }
}

}  // namespace drx
