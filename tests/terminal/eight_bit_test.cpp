// A locale of one byte a character: code page 437 characters that its set
// holds are shown as that set's bytes, and its typed bytes are read as its
// characters.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/fake_host.h"
#include "support/scripted_terminal.h"
#include "support/terminal_model.h"
#include "terminal/key_reader.h"
#include "terminal/renderer.h"
#include "terminal/terminal_state.h"

namespace drx {
namespace {

// ISO 8859-1: every byte from 0xA0 is the code point of its own value.
std::shared_ptr<const EightBitCharset> Latin1() {
  auto set = std::make_shared<EightBitCharset>();
  for (int b = 0x80; b <= 0xFF; ++b) set->upper[static_cast<std::size_t>(b - 0x80)] = char32_t(b);
  return set;
}

TerminalFeatures EightBit() {
  TerminalFeatures f;
  f.utf8 = false;
  f.eightBit = Latin1();
  f.lineDrawing = {"qqxxllkkmmjj", "\x0e", "\x0f", "\x1b)0"};
  return f;
}

TEST(EightBitLocale, CharactersTheSetHoldsAreShownInIt) {
  struct Case {
    std::uint8_t cp437;
    std::string sent;
  } cases[] = {
      {0x82, "\xE9"},  // e acute
      {0x9C, "\xA3"},  // pound sign
      {0xE1, "\xDF"},  // sharp s
      {0xF8, "\xB0"},  // degree sign
      {0xE0, "a"},     // alpha: not in the set, its ASCII stand-in
      {0xC4, "q"},     // a line: through the terminal's line-drawing set
  };
  for (const Case& c : cases) {
    TextScreen screen(25);
    for (int row = 1; row <= 25; ++row) screen.Fill(1, row, 80, ' ', 0x07);
    screen.Put(10, 10, c.cp437, 0x07);
    ScriptedTerminal terminal(25, 80);
    terminal.features = EightBit();
    Renderer r;
    r.Present(screen, terminal);
    EXPECT_NE(terminal.output.find(c.sent), std::string::npos) << int(c.cp437);
    for (const char b : terminal.output)
      if (static_cast<std::uint8_t>(b) >= 0x80) EXPECT_GE(static_cast<std::uint8_t>(b), 0xA0);
    TerminalModel model(25, 80);
    model.eightBit = terminal.features.eightBit;
    model.Feed(Renderer::StartSequence(terminal.features));
    model.Feed(terminal.output);
    EXPECT_EQ(model.Differs(screen, terminal.features), "") << int(c.cp437);
  }
}

TEST(EightBitLocale, TypedBytesAreReadAsTheSetsCharacters) {
  test::FakeHost host;
  host.terminal.features = EightBit();
  TerminalState s(host.terminal, host.clock);
  // e acute, then the currency sign (which code page 437 lacks), then 'x'.
  host.terminal.TypeBytes("\xE9\xA4x");
  EXPECT_EQ(KeyChar(ReadRawKey(s)), 0x82);
  EXPECT_EQ(KeyChar(ReadRawKey(s)), 'x');
  EXPECT_EQ(host.terminal.bells, 1);
}

}  // namespace
}  // namespace drx
