#include "base/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace drx {
namespace {

// The whole of each half as the screen shows it; 0x00 is a space.
const std::string kLowGlyphs =
    " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"
    " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`"
    "abcdefghijklmnopqrstuvwxyz{|}~⌂";
const std::string kHighGlyphs =
    "ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒ"
    "áíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"
    "└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
    "αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";

std::string AllBytes(int from, int to) {
  std::string s;
  for (int b = from; b <= to; ++b) s.push_back(static_cast<char>(b));
  return s;
}

TEST(Cp437, GlyphsOfEveryByte) {
  EXPECT_EQ(Cp437ToUtf8Glyphs(AllBytes(0x00, 0x7F)), kLowGlyphs);
  EXPECT_EQ(Cp437ToUtf8Glyphs(AllBytes(0x80, 0xFF)), kHighGlyphs);
  EXPECT_EQ(Cp437ToUnicode(0xE1), U'\u00DF');
  EXPECT_EQ(Cp437ToUnicode(0xF9), U'\u2219');
  EXPECT_EQ(Cp437ToUnicode(0xFA), U'\u00B7');
  EXPECT_EQ(Cp437ToUnicode(0x1B), U'\u2190');
}

TEST(Cp437, EveryGlyphMapsBackToItsByte) {
  std::set<char32_t> seen;
  for (int b = 0x01; b <= 0xFF; ++b) {
    char32_t g = Cp437ToUnicode(static_cast<std::uint8_t>(b));
    EXPECT_TRUE(seen.insert(g).second) << "duplicate glyph for byte " << b;
    if (b >= 0x80 || b < 0x20 || b == 0x7F) {
      EXPECT_FALSE(g < 0x20 || (g >= 0x7F && g < 0xA0)) << "control glyph for byte " << b;
    }
    auto back = UnicodeToCp437(g);
    ASSERT_TRUE(back.has_value()) << b;
    EXPECT_EQ(*back, b);
  }
  // ASCII, control characters included, maps to itself.
  EXPECT_EQ(UnicodeToCp437(U'\x1B'), 0x1B);
  EXPECT_EQ(UnicodeToCp437(U'\0'), 0x00);
  EXPECT_FALSE(UnicodeToCp437(U'\u20AC').has_value());
  EXPECT_FALSE(UnicodeToCp437(U'\u0080').has_value());
}

TEST(Cp437, Utf8Conversions) {
  EXPECT_EQ(Utf8ToCp437(kHighGlyphs), AllBytes(0x80, 0xFF));
  EXPECT_EQ(Utf8ToCp437("Müller ß"), std::string("M\x81ller \xE1"));
  struct Bad {
    const char* text;
    const char* why;
  } bad[] = {
      {"\xC3", "truncated"},
      {"\xC3(", "bad continuation"},
      {"\xC0\xA0", "overlong"},
      {"\xED\xA0\x80", "surrogate"},
      {"\xF4\x90\x80\x80", "past Unicode"},
      {"\xFF", "not a lead byte"},
      {"a\xE2\x82\xAC", "euro sign not in the code page"},
  };
  for (const Bad& b : bad) EXPECT_FALSE(Utf8ToCp437(b.text).has_value()) << b.why;

  // Host names keep ASCII as it is, control bytes included.
  EXPECT_EQ(Cp437ToUtf8Name("A\x01\x84.FON"), "A\x01\xC3\xA4.FON");
  std::string four;
  AppendUtf8(four, U'\U0001F600');
  EXPECT_EQ(four, "\xF0\x9F\x98\x80");
}

// What a host's name shows as, and the form in which two names that differ
// only in case meet.
TEST(Cp437, HostNamesShownAndFolded) {
  struct Row {
    const char* host;
    const char* shown;
    const char* folded;
  } rows[] = {
      {"kolter.fon", "kolter.fon", "KOLTER.FON"},
      {"caf\xC3\xA9", "caf\x82", "CAF\xC3\x89"},  // é: É in either
      {"\xC3\xA8\xC3\xA2", "\x8A\x83", "EA"},     // è and â have no capital in the page
      {"\xD0\x97\xD0\xB0 x", "?? x",
       "\xD0\x97\xD0\xB0 X"},             // Cyrillic: shown as "?", kept as spelt
      {"a\xFF\xC3", "a??", "A\xFF\xC3"},  // bytes that are no UTF-8
      {"\xE2\x98\xBA\x01", "\x01\x01", "\xE2\x98\xBA\x01"},  // a glyph is not its control byte
      {"\xC3\x9F\xCE\xB2", "\xE1\xE1", "\xC3\x9F\xCE\xB2"},  // sharp s and beta share a byte only
  };
  for (const Row& r : rows) {
    EXPECT_EQ(Utf8ToCp437Shown(r.host), r.shown) << r.host;
    EXPECT_EQ(FoldHostName(r.host), r.folded) << r.host;
  }
}

TEST(Cp437, UpCase) {
  const std::string expected =
      "\x9A\x90\x41\x8E\x41\x8F\x80\x45\x45\x45\x49\x49\x49\x8E\x8F\x90\x92\x92\x4F\x99"
      "\x4F\x55\x55\x59\x99\x9A\x9B\x9C\x9D\x9E\x9F\x41\x49\x4F\x55\xA5\xA5\x41\x4F";
  EXPECT_EQ(UpCase437(AllBytes(0x81, 0xA7)), expected);
  EXPECT_EQ(UpCase437("azAZ@[`{"), "AZAZ@[`{");
  for (int b = 0; b <= 0xFF; ++b) {
    bool changes = (b >= 'a' && b <= 'z') || (b >= 0x81 && b <= 0xA7);
    if (!changes) {
      EXPECT_EQ(UpCase437(static_cast<std::uint8_t>(b)), b) << b;
    }
  }
}

}  // namespace
}  // namespace drx
