#include "terminal/seven_bit_glyphs.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "base/cp437.h"

namespace drx {
namespace {

TEST(SevenBitGlyphs, EveryByteHasAPrintableAsciiStandIn) {
  for (int b = 0; b < 256; ++b) {
    const char c = AsciiStandIn(static_cast<std::uint8_t>(b));
    EXPECT_TRUE(c >= 0x20 && c < 0x7F) << b;
    if (b >= 0x20 && b < 0x7F) {
      EXPECT_EQ(c, b);
    }
  }
  struct Row {
    std::uint8_t byte;
    char standIn, drawn;
  } rows[] = {
      {0x00, ' ', 0},   {0xFF, ' ', 0},   {0x82, 'e', 0},   {0x9A, 'U', 0},   {0xE1, 'B', 0},
      {0xFB, 'v', 0},   {0x7F, '^', 0},   {0x01, 'o', 0},   {0xC4, '-', 'q'}, {0xCD, '=', 'q'},
      {0xB3, '|', 'x'}, {0xBA, '|', 'x'}, {0xC9, '+', 'l'}, {0xD5, '+', 'l'}, {0xBB, '+', 'k'},
      {0xBE, '+', 'j'}, {0xC8, '+', 'm'}, {0xC5, '+', 'n'}, {0xCC, '+', 't'}, {0xB9, '+', 'u'},
      {0xCB, '+', 'w'}, {0xCA, '+', 'v'}, {0xB1, ':', 'a'}, {0xDB, '#', '0'}, {0xF8, 'o', 'f'},
      {0x9C, 'L', '}'}, {0x10, '>', '+'}, {0xDC, '#', 0},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(AsciiStandIn(r.byte), r.standIn) << int(r.byte);
    EXPECT_EQ(LineDrawingFor(r.byte), r.drawn) << int(r.byte);
  }
  // Every line and corner of the PC's frames is drawn by the set.
  for (int b = 0xB3; b <= 0xDA; ++b)
    EXPECT_NE(LineDrawingFor(static_cast<std::uint8_t>(b)), 0) << b;
}

// The README's table of stand-ins is the program's: each row gives the
// glyphs of sixteen bytes (one for 0x7F) and, in quotes, what shows for
// them.
TEST(SevenBitGlyphs, TheReadmeTableIsTheOneInUse) {
  std::ifstream in(std::string(DRX_SOURCE_DIR) + "/README.md");
  ASSERT_TRUE(in.good());
  int rowsSeen = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("    0x", 0) != 0) continue;
    SCOPED_TRACE(line);
    const int first = std::stoi(line.substr(6, 2), nullptr, 16);
    const int count = first == 0x7F ? 1 : 16;
    std::string glyphs, shown;
    for (int b = first; b < first + count; ++b) {
      const auto byte = static_cast<std::uint8_t>(b);
      // The blank and the no-break space are written as spaces.
      AppendUtf8(glyphs, byte == 0 || byte == 0xFF ? U' ' : Cp437ToUnicode(byte));
      shown += AsciiStandIn(byte);
    }
    EXPECT_EQ(line.substr(10, glyphs.size()), glyphs);
    const std::size_t open = line.find('"', 10 + glyphs.size());
    ASSERT_NE(open, std::string::npos);
    EXPECT_EQ(line.substr(open), '"' + shown + '"');
    ++rowsSeen;
  }
  EXPECT_EQ(rowsSeen, 11);
}

}  // namespace
}  // namespace drx
