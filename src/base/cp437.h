#pragma once
// Code page 437: the character set of every text DRX holds (names, numbers,
// file names, keys). Conversions to and from Unicode for the terminal and the
// host file system, and the upper-casing DRX applies to letters.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace drx {

// The glyph shown for a byte: 0x00 a space, 0x01-0x1F and 0x7F the PC glyphs,
// 0xFF U+00A0.
char32_t Cp437ToUnicode(std::uint8_t byte);
// The byte for a Unicode character, or nothing when code page 437 lacks it.
// ASCII maps to itself (control characters included).
std::optional<std::uint8_t> UnicodeToCp437(char32_t ch);

// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& out, char32_t ch);
// Every byte as its glyph, in UTF-8 (for the terminal and for text output).
std::string Cp437ToUtf8Glyphs(std::string_view bytes);
// Host names: bytes below 0x80 stay as they are, the rest become UTF-8.
std::string Cp437ToUtf8Name(std::string_view bytes);
// UTF-8 to code page 437; nothing when the text is not valid UTF-8 or holds a
// character the code page lacks.
std::optional<std::string> Utf8ToCp437(std::string_view utf8);
// The same for showing a host's text: a character the code page lacks, and
// each byte that is no UTF-8, shows as "?".
std::string Utf8ToCp437Shown(std::string_view utf8);
// A host name in the form that two names share when they differ only in the
// case of letters code page 437 has, as DOS would match them (UpCase437);
// every other character, and bytes that are no UTF-8, stay as they are.
std::string FoldHostName(std::string_view name);

// a-z to A-Z and the accented lower-case letters 0x81-0xA7 to their
// upper-case forms; every other byte unchanged.
std::uint8_t UpCase437(std::uint8_t ch);
std::string UpCase437(std::string_view text);

// One UTF-8 character at text[i]: its code point and length, or nothing
// when the bytes there are no UTF-8 (overlong forms, surrogates, values
// past Unicode and cut-off sequences included).
std::optional<std::pair<char32_t, std::size_t>> DecodeUtf8(std::string_view text, std::size_t i);

}  // namespace drx
