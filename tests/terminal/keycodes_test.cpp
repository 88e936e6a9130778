/*
 * Checks the key translation table byte by byte as it lies in memory, and checks that the lookups
 * by character and by scan code return what those bytes hold.
 */
#include "terminal/keycodes.h"

#include <gtest/gtest.h>

#include <string>

namespace drx {
namespace {

const std::uint8_t* ImageBytes() { return reinterpret_cast<const std::uint8_t*>(&kKeyTranslation); }

// Entries 0 to 255 go by character, 256 to 511 by scan code; nothing checks the range.
KeyCode Stored(std::size_t entry) {
  const std::uint8_t* table = ImageBytes() + 22;
  // Low byte first: entry 5 is bytes 32 and 33, 0x00 and 0x48, giving 0x4800.
  return static_cast<KeyCode>(table[2 * entry] | table[2 * entry + 1] << 8);
}

TEST(KeyTranslationTest, TablesFollowTheMarkerCharacterTableFirst) {
  const std::uint8_t* bytes = ImageBytes();
  EXPECT_EQ(bytes[0], 21);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes + 1), 21), "KEY ARRAY STARTS HERE");
  // ^E, little-endian, right after the marker.
  EXPECT_EQ(bytes[22 + 2 * 5], 0x00);
  EXPECT_EQ(bytes[22 + 2 * 5 + 1], 0x48);

  const struct {
    std::uint8_t ch;
    KeyCode code;
  } translated[] = {{1, 0x7300},  {2, 0x7600},  {3, 0x5100},  {4, 0x4D00},  {5, 0x4800},
                    {6, 0x7400},  {7, 0x5300},  {8, 0x0800},  {9, 0x0900},  {18, 0x4900},
                    {19, 0x4B00}, {20, 0x8400}, {22, 0x5200}, {24, 0x5000}, {25, 0xA600}};
  for (const auto& t : translated) {
    EXPECT_EQ(Stored(t.ch), t.code) << int(t.ch);
    EXPECT_EQ(TranslateByChar(t.ch), t.code) << int(t.ch);
  }
  // Characters outside the list above must keep their own code; entry 0 is left unchecked.
  for (int ch = 1; ch < 256; ++ch) {
    bool isTranslated = false;
    for (const auto& t : translated) isTranslated |= t.ch == ch;
    if (isTranslated) continue;
    EXPECT_EQ(KeyChar(Stored(ch)), ch);
    if (ch >= 128) {
      EXPECT_EQ(KeyScan(Stored(ch)), 0) << ch;
    }
  }
  const struct {
    std::uint8_t ch, scan;
  } usual[] = {{13, 0x1C},  {27, 0x01},  {'a', 0x1E}, {'A', 0x1E}, {'1', 0x02},
               {'0', 0x0B}, {' ', 0x39}, {'/', 0x35}, {'m', 0x32}, {17, 0x10}};
  for (const auto& u : usual) EXPECT_EQ(KeyScan(Stored(u.ch)), u.scan) << int(u.ch);

  // Scan 0 breaks the pattern of the loop below, where scan 0x48 gives 0x4800, so it is checked
  // apart.
  EXPECT_EQ(Stored(256 + 0), 0xFE00);
  for (int scan = 1; scan < 256; ++scan) {
    ASSERT_EQ(Stored(256 + scan), scan << 8) << scan;
    ASSERT_EQ(TranslateByScan(static_cast<std::uint8_t>(scan)), scan << 8) << scan;
  }
}

}  // namespace
}  // namespace drx
