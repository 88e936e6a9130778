/*
 * Pins down how text is made fit to show: printable text and whole UTF-8 sequences pass unchanged,
 * while controls, broken sequences and the backslash become visible escapes.
 */
#include "base/display_escape.h"

#include <gtest/gtest.h>

namespace drx {
namespace {

TEST(EscapeForDisplay, ControlsAndBrokenUtf8BecomeVisibleEscapes) {
  const struct {
    const char* what;
    // Strings that carry their length, since the C0 row holds a NUL that would end a C string.
    std::string text, shown;
  } rows[] = {
      {"plain", "KOLTER.FON", "KOLTER.FON"},
      {"UTF-8 kept", "T\xc3\xa9l\xc3\xa9phone \xe2\x82\xac \xf0\x9f\x93\x9e",
       "T\xc3\xa9l\xc3\xa9phone \xe2\x82\xac \xf0\x9f\x93\x9e"},
      {"C0 and DEL", std::string("a\x1b[2J\x07\x7f\n", 8) + std::string(1, '\0'),
       "a\\x1b[2J\\x07\\x7f\\x0a\\x00"},
      {"raw C1",
       "\x9b"
       "31m\x85",
       "\\x9b31m\\x85"},
      {"C1 in UTF-8",
       "\xc2\x9b"
       "31m\xc2\x85",
       "\\u009b31m\\u0085"},
      {"the backslash", "C:\\DIR", "C:\\\\DIR"},
      {"a cut sequence", "\xe2\x82", "\\xe2\\x82"},
      {"overlong", "\xc0\xaf\xe0\x80\xaf", "\\xc0\\xaf\\xe0\\x80\\xaf"},
      {"a surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
      {"past U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
  };
  for (const auto& row : rows) EXPECT_EQ(EscapeForDisplay(row.text), row.shown) << row.what;
}

}  // namespace
}  // namespace drx
