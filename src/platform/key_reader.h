#pragma once
// Reading one key from the terminal: present the screen, gather bytes,
// decode them, decide a lone Esc after 30 ms of silence.
#include "platform/keycodes.h"

namespace drx {

struct PlatformState;

constexpr int kEscTimeoutMs = 30;

// The next key, untranslated. Presents the screen first. When the terminal
// input ends (EOF, EIO) or a terminating signal is pending, ends the
// program (throws ProgramEnd with exit code 129, as for SIGHUP, or 128 and
// the signal's number).
KeyCode ReadRawKey(PlatformState& s);

}  // namespace drx
