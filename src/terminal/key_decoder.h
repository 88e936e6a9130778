#pragma once
// Terminal bytes to PC key codes. The decoder is a pure function over the
// bytes received so far; the Esc timeout is decided by KeyReader, one layer up.
#include <cstddef>
#include <cstdint>
#include <span>

#include "terminal/keycodes.h"

namespace drx {

// The longest escape sequence decoded. No key takes more than a few dozen
// bytes; a longer one is dropped at this length, so that a sequence that
// never ends (a paste of junk, a broken terminal) costs no more than one
// that does.
constexpr std::size_t kMaxSequenceLength = 64;

// Where the terminal says its cursor is (CSI row ; col R), 1-based.
struct CursorReport {
  int row = 0, col = 0;
  bool operator==(const CursorReport&) const = default;
};

struct Decoded {
  // Report: not a key but the terminal's answer to a question (where its
  // cursor is); the key reader takes it and reads on. PasteStart and
  // PasteEnd: the terminal's brackets around pasted text (CSI 200 ~ and
  // CSI 201 ~), with bracketed paste switched on.
  enum Status { Key, Incomplete, Drop, Report, PasteStart, PasteEnd } status;
  KeyCode key = 0;       // for Key
  std::size_t used = 0;  // bytes consumed (all but Incomplete)
  // For Drop: the sequence ran past kMaxSequenceLength and is not over; the
  // bytes that follow still belong to it and go with SkipSequenceRest, or,
  // with inString, with SkipStringRest.
  bool cutOff = false;
  CursorReport report{};  // for Report
  // For Incomplete: a sequence is under way (ESC [ or ESC O has come, or
  // the first bytes of a UTF-8 character), so its rest is on its way and
  // worth the longer wait; false for a lone ESC (or two), which may be the
  // Esc key and is decided by the Esc timeout.
  bool sequenceBegun = false;
  // For a Drop cut off: what was cut off is a terminal string.
  bool inString = false;
};

// Decodes the key at the start of bytes. With final set (the wait has
// passed, nothing more is coming) an incomplete prefix is resolved: a lone
// ESC is Esc, "ESC O" is Alt-O, any other unfinished sequence is dropped.
// Unknown sequences are dropped whole; UTF-8 characters that code page 437
// lacks are dropped. So are the terminal's strings (OSC ESC ], DCS ESC P,
// SOS ESC X, PM ESC ^, APC ESC _, up to BEL or ST): "ESC P" and "ESC X"
// with nothing after them when the wait has passed are Alt-P and Alt-X,
// so they are undecided without a sequence begun, as a lone ESC is. The
// C1 bytes 0x80-0x9F open nothing: in UTF-8 they belong inside a
// character, and one on its own is dropped alone.
// Function and cursor keys with Shift, Ctrl and Alt have the PC's codes
// of their own (keycodes.h); Shift with a cursor or editing key is the
// plain key. "CSI row ; col R" with a row above 1 is a cursor
// position report; with row 1 it is F3 with a modifier, as xterm sends it,
// so the program never asks where the cursor is on the first row.
// Never looks at more than kMaxSequenceLength bytes, and is never
// Incomplete once it has that many.
Decoded DecodeKey(std::span<const std::uint8_t> bytes, bool final);

// The rest of a sequence that DecodeKey cut off: its parameter and
// intermediate bytes up to and with its final byte. used is how many of
// bytes belong to it; ended tells whether the final byte, or a byte that
// breaks the sequence off (a control character, ESC, a non-ASCII byte,
// which is not consumed), was among them.
struct SequenceRest {
  std::size_t used = 0;
  bool ended = false;
};
SequenceRest SkipSequenceRest(std::span<const std::uint8_t> bytes);
// The same for a terminal string: its text up to and with BEL, ST, CAN or
// SUB, or up to an ESC that begins something else (not consumed). An ESC
// that is the last byte is not consumed either and the rest not ended: the
// byte after it tells whether it is ST.
SequenceRest SkipStringRest(std::span<const std::uint8_t> bytes);

}  // namespace drx
