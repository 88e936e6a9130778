#include "screen/keys.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/fake_host.h"
#include "support/ui_parts.h"
#include "support/upcalls.h"

namespace drx {
namespace {

const std::uint8_t* ImageBytes() { return reinterpret_cast<const std::uint8_t*>(&kKeyTranslation); }

KeyCode Stored(std::size_t entry) {
  const std::uint8_t* table = ImageBytes() + 22;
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

  EXPECT_EQ(Stored(256 + 0), 0xFE00);
  for (int scan = 1; scan < 256; ++scan) {
    ASSERT_EQ(Stored(256 + scan), scan << 8) << scan;
    ASSERT_EQ(TranslateByScan(static_cast<std::uint8_t>(scan)), scan << 8) << scan;
  }
}

class ReadKeyTest : public ::testing::Test {
 protected:
  KeyCode Read(std::string_view keys) {
    host.terminal.Type(keys);
    return ReadKeyWithHelp(s);
  }
  test::FakeHost host;
  test::QuietUpcalls up;  // counts the help asked for
  test::UiParts parts{host.Host(), up};
  Ui& s = parts.ui;
};

TEST_F(ReadKeyTest, KeysComeBackTranslated) {
  const struct {
    const char* keys;
    KeyCode code;
  } cases[] = {
      {"{^E}", 0x4800},  {"{^Y}", 0xA600}, {"{Tab}", 0x0900},   {"{Bksp}", 0x0800},
      {"{^S}", 0x4B00},  {"{Up}", 0x4800}, {"{Del}", 0x5300},   {"{Enter}", 0x1C0D},
      {"{Esc}", 0x011B}, {"a", 0x1E61},    {"Z", 0x2C5A},       {"{^Q}", 0x1011},
      {"\x82", 0x0082},  {"{F3}", 0x3D00}, {"{Alt-m}", 0x3200},
  };
  for (const auto& c : cases) EXPECT_EQ(Read(c.keys), c.code) << c.keys;
}

TEST_F(ReadKeyTest, HelpKeysOpenHelpAndAreNeverReturned) {
  EXPECT_EQ(Read("{F1}{Alt-h}{F1}x"), 0x2D78);
  EXPECT_EQ(up.helps, 3);
  EXPECT_EQ(Read("{F1}{Alt-H}y"), 0x1579);
  EXPECT_EQ(up.helps, 5);
}

TEST_F(ReadKeyTest, BeepRingsAndWaitsUnlessSoundIsOff) {
  Beep(s);
  EXPECT_EQ(host.terminal.bells, 1);
  EXPECT_EQ(host.clock.sleeps, (std::vector<int>{125}));

  // Keys typed ahead: the bell rings, the tone is not waited out.
  host.terminal.Type("abc");
  Beep(s);
  EXPECT_EQ(host.terminal.bells, 2);
  EXPECT_EQ(host.clock.sleeps, (std::vector<int>{125}));
  host.terminal.input.clear();

  s.config.soundOff = true;
  Beep(s);
  EXPECT_EQ(host.terminal.bells, 2);
  EXPECT_EQ(host.clock.sleeps.size(), 1u);
}

// A paste is refused unless the caller types it: read to its end, one beep
// for the whole of it (none with SoundOff), and the key after it returned.
// Taken, it comes as its printable characters, translated as typed ones.
TEST_F(ReadKeyTest, APasteIsRefusedWithOneBeepOrTyped) {
  EXPECT_EQ(Read("{Paste}Copper Kettle{Enter}{/Paste}{Paste}{/Paste}x"), 0x2D78);
  EXPECT_EQ(host.terminal.bells, 2);  // one a paste, the empty one too

  host.terminal.Type("{Paste}a{^E}\x82{/Paste}{^E}");
  std::vector<KeyCode> typed;
  for (int i = 0; i < 3; ++i) typed.push_back(ReadKeyWithHelp(s, PasteUse::Type));
  EXPECT_EQ(typed, (std::vector<KeyCode>{0x1E61, 0x0082, 0x4800}));  // the last typed after it
  EXPECT_EQ(host.terminal.bells, 2);

  // Taken at first, refused from the next read on: the rest goes with one
  // beep.
  host.terminal.Type("{Paste}abc{/Paste}y");
  EXPECT_EQ(ReadKeyWithHelp(s, PasteUse::Type), 0x1E61);
  EXPECT_EQ(ReadKeyWithHelp(s), 0x1579);
  EXPECT_EQ(host.terminal.bells, 3);

  s.config.soundOff = true;
  EXPECT_EQ(Read("{Paste}q{/Paste}z"), 0x2C7A);
  EXPECT_EQ(host.terminal.bells, 3);
}

}  // namespace
}  // namespace drx
