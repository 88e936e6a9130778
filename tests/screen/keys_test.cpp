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
