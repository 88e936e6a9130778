/*
 * Goes through the bytes once from the front, copying each character or spelling it as a hex
 * escape. ASCII is judged by its value alone; from 0x80 up, DecodeUtf8 tells whole characters from
 * stray bytes.
 */
#include "base/display_escape.h"

#include "base/cp437.h"

#include <cstdint>

namespace drx {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

void AppendHex(std::string& out, std::uint32_t value, int digits) {
  // Highest digit first: 0x1B with two digits shifts by 4, then by 0, giving "1B".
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
    const auto decoded = DecodeUtf8(bytes, 0);
    const char32_t ch = decoded ? decoded->first : 0;
    const int length = decoded ? static_cast<int>(decoded->second) : 0;
    // Only one byte is dropped here, so a valid character right behind a stray byte is still
    // found.
    if (length == 0) {
      AppendByteEscape(out, b);
      bytes.remove_prefix(1);
      continue;
    }
    // ASCII was handled above, so the test against 0x9F catches just U+0080 to U+009F.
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
