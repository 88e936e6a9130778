#pragma once
// Text from outside (a file name, an option, a byte of a file) shown on a
// terminal or standard error without acting there: whatever could move the
// cursor, change colours or be read as part of a control sequence becomes a
// visible escape, and everything else shows as it is.
#include <string>
#include <string_view>

namespace drx {

// The bytes as text that is safe to print:
//   - C0 controls (0x00-0x1F) and DEL: \xNN (upper-case hex);
//   - a byte that is no part of valid UTF-8 (a raw C1 byte 0x80-0x9F, a
//     Latin-1 letter, a broken or overlong sequence, an encoded surrogate):
//     \xNN for each such byte;
//   - C1 controls written in UTF-8 (U+0080-U+009F) and the characters that
//     reorder a line behind the reader's back (U+200E, U+200F, U+202A-U+202E,
//     U+2066-U+2069): \uNNNN;
//   - every other character as it is, or, when `utf8Output` is false (a
//     locale that is not UTF-8), every character beyond ASCII as \uNNNN or
//     \UNNNNNNNN, so that only ASCII is printed.
// A backslash stays a backslash: DOS names are full of them.
std::string EscapeForDisplay(std::string_view bytes, bool utf8Output = true);

}  // namespace drx
