#pragma once
// Code page 437 on a terminal that is sent only 7-bit bytes (a locale that
// is not UTF-8): the glyphs that the VT100 line-drawing set has go through
// it, every other one shows as a plain ASCII stand-in.
#include <cstdint>

namespace drx {

// The printable ASCII character shown for a byte: itself from 0x20 to
// 0x7E, a space for 0x00 and 0xFF, a letter without its accent, '-', '='
// and '|' for lines, '+' for corners and crossings, '#' for blocks, and a
// look-alike for the rest.
char AsciiStandIn(std::uint8_t byte);

// The VT100 line-drawing character (the left column of terminfo's acsc)
// that draws the byte's glyph, 0 when the set has none. Double lines are
// drawn single.
char LineDrawingFor(std::uint8_t byte);

}  // namespace drx
