#include "host/locale_charset.h"

#include <gtest/gtest.h>

namespace drx {
namespace {

// The sets are made by the system's converter; what each holds is known.
TEST(LocaleCharset, SingleByteSetsAndTheOthers) {
  const auto latin1 = EightBitCharsetFor("ISO-8859-1");
  ASSERT_NE(latin1, nullptr);
  EXPECT_EQ(latin1->upper[0xE9 - 0x80], U'\u00E9');
  EXPECT_EQ(latin1->ByteFor(U'\u00A3'), 0xA3);
  const auto koi8 = EightBitCharsetFor("KOI8-R");
  ASSERT_NE(koi8, nullptr);
  EXPECT_EQ(koi8->ByteFor(U'\u2500'), 0x80);  // KOI8-R has box drawing too
  const auto latin9 = EightBitCharsetFor("ISO-8859-15");
  ASSERT_NE(latin9, nullptr);
  EXPECT_EQ(latin9->upper[0xA4 - 0x80], U'\u20AC');  // the euro sign
  // Not sets of one byte a character, or nothing above ASCII.
  EXPECT_EQ(EightBitCharsetFor("UTF-8"), nullptr);
  EXPECT_EQ(EightBitCharsetFor("EUC-JP"), nullptr);
  EXPECT_EQ(EightBitCharsetFor("ANSI_X3.4-1968"), nullptr);
  EXPECT_EQ(EightBitCharsetFor("NO-SUCH-SET"), nullptr);
  EXPECT_EQ(EightBitCharsetFor(""), nullptr);
}

}  // namespace
}  // namespace drx
