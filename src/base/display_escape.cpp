#include "base/display_escape.h"

#include <cstdint>

namespace drx {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

void AppendHex(std::string& out, std::uint32_t value, int digits) {
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out += kHex[(value >> shift) & 0xF];
}

void AppendByteEscape(std::string& out, std::uint8_t byte) {
  out += "\\x";
  AppendHex(out, byte, 2);
}

void AppendCodePointEscape(std::string& out, char32_t ch) {
  if (ch > 0xFFFF) {
    out += "\\U";
    AppendHex(out, ch, 8);
  } else {
    out += "\\u";
    AppendHex(out, ch, 4);
  }
}

// The length of the valid UTF-8 sequence at the start of `s` and its code
// point; 0 when the first byte begins none (shortest forms only, no
// surrogates, nothing beyond U+10FFFF).
int DecodeUtf8(std::string_view s, char32_t& ch) {
  const auto b0 = static_cast<std::uint8_t>(s[0]);
  int length = 0;
  char32_t min = 0;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2, ch = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3, ch = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4, ch = b0 & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (s.size() < static_cast<std::size_t>(length)) return 0;
  for (int i = 1; i < length; ++i) {
    const auto b = static_cast<std::uint8_t>(s[i]);
    if ((b & 0xC0) != 0x80) return 0;
    ch = (ch << 6) | (b & 0x3F);
  }
  if (ch < min || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) return 0;
  return length;
}

bool ReordersText(char32_t ch) {
  return ch == 0x200E || ch == 0x200F || (ch >= 0x202A && ch <= 0x202E) ||
         (ch >= 0x2066 && ch <= 0x2069);
}

}  // namespace

std::string EscapeForDisplay(std::string_view bytes, bool utf8Output) {
  std::string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    const auto b = static_cast<std::uint8_t>(bytes[0]);
    if (b < 0x80) {
      if (b < 0x20 || b == 0x7F) {
        AppendByteEscape(out, b);
      } else {
        out += static_cast<char>(b);
      }
      bytes.remove_prefix(1);
      continue;
    }
    char32_t ch = 0;
    const int length = DecodeUtf8(bytes, ch);
    if (length == 0) {
      AppendByteEscape(out, b);
      bytes.remove_prefix(1);
      continue;
    }
    if (!utf8Output || ch <= 0x9F || ReordersText(ch)) {
      AppendCodePointEscape(out, ch);
    } else {
      out.append(bytes.substr(0, static_cast<std::size_t>(length)));
    }
    bytes.remove_prefix(static_cast<std::size_t>(length));
  }
  return out;
}

}  // namespace drx
