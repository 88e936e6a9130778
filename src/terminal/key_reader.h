#pragma once
// Reading one key from the terminal: present the screen, gather bytes,
// decode them, decide a lone Esc after a short silence and an unfinished
// sequence after a longer one, and follow the terminal's bracketed pastes.
#include <optional>
#include <string_view>

#include "terminal/keycodes.h"
#include "terminal/terminal.h"

namespace drx {

struct TerminalState;

// What ESCDELAY may set the Esc timeout to. Below the least, the bytes of
// one key that the tty happens to hand over in two reads would come apart;
// above the most, Esc would seem not to work.
constexpr int kEscDelayLeastMs = 10, kEscDelayMostMs = 1000;

// The waits from the ESCDELAY variable (milliseconds, as curses programs
// take it): unset, empty or not a whole number gives kEscTimeoutMs, a number
// is held within kEscDelayLeastMs..kEscDelayMostMs. The wait within a
// sequence is never shorter than the Esc timeout.
KeyTiming KeyTimingFor(std::optional<std::string_view> escDelay);

// Not a PC key: ReadRawKey's mark that a paste begins. The pasted text
// follows as keys, its printable characters only (controls, Enter, Tab,
// Esc and whole escape sequences inside it are dropped), while
// TerminalState::pasting is set. The paste ends with the terminal's closing
// bracket, or when its bytes stop coming for KeyTiming::pasteMs. An opening
// bracket inside it opens a paste within the paste, which its own closing
// bracket closes; the terminal's strings inside it (OSC, DCS...) go whole,
// as they do outside one.
constexpr KeyCode kPasteBegins = 0xFF00;

// Not a PC key: ReadRawKey's answer, to a caller that asks for it, when
// the wait was cut short by a change of the terminal's size (or its return
// after a stop). The screen has not been presented since, and the bytes of
// a key begun stay pending for the next read.
constexpr KeyCode kWaitCutShort = 0xFE00;

// The next key, untranslated. Presents the screen first. When the terminal
// input ends (EOF, EIO) or a terminating signal is pending, ends the
// program (throws ProgramEnd with exit code 129, as for SIGHUP, or 128 and
// the signal's number). A wait cut short presents the screen afresh and
// goes on, or with returnWhenCutShort gives kWaitCutShort. ^Z typed is no
// key: it suspends the job (Terminal::Suspend), or beeps where it cannot.
KeyCode ReadRawKey(TerminalState& s, bool returnWhenCutShort = false);

// Reads the rest of the paste under way, if any, to its end, and drops it.
void SkipPaste(TerminalState& s);

}  // namespace drx
