#pragma once
// Terminal bytes to PC key codes. The decoder is a pure function over the
// bytes received so far; the Esc timeout is decided by KeyReader, one layer up.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/keycodes.h"

namespace drx {

struct Decoded {
  enum Status { Key, Incomplete, Drop } status;
  KeyCode key = 0;       // for Key
  std::size_t used = 0;  // bytes consumed (Key and Drop)
};

// Decodes the key at the start of bytes. With final set (the Esc timeout has
// passed, nothing more is coming) an incomplete prefix is resolved: a lone
// ESC is Esc, "ESC O" is Alt-O, any other unfinished sequence is dropped.
// Unknown sequences are dropped whole; UTF-8 characters that code page 437
// lacks are dropped.
Decoded DecodeKey(std::span<const std::uint8_t> bytes, bool final);

}  // namespace drx
