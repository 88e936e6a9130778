// A terminal without colours is drawn as a monochrome display adapter
// shows the attribute byte: one rule for all 256 values, and no colour SGR.
#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <string>

#include "support/scripted_terminal.h"
#include "support/terminal_model.h"
#include "terminal/renderer.h"
#include "terminal/terminal_features.h"

namespace drx {
namespace {

TerminalFeatures Monochrome(TerminalFeatures f = {}) {
  f.monochrome = true;
  return f;
}

// Any colour SGR parameter (30-37, 39-47, 49, 90-97, 100-107) in the output.
bool SendsColour(const std::string& out) {
  static const std::regex sgr("\x1b\\[([0-9;]*)m");
  for (auto it = std::sregex_iterator(out.begin(), out.end(), sgr); it != std::sregex_iterator();
       ++it) {
    std::string params = (*it)[1];
    std::size_t start = 0;
    while (start <= params.size()) {
      const std::size_t end = std::min(params.find(';', start), params.size());
      const int v = end > start ? std::stoi(params.substr(start, end - start)) : 0;
      if ((v >= 30 && v <= 49) || (v >= 90 && v <= 107)) return true;
      start = end + 1;
    }
  }
  return false;
}

// Whether every SGR parameter in the output is one a VT100 knows: 0 (or
// none), 1, 4, 7; it has no 22, 24 or 27 to turn one off.
bool OnlyVt100Sgr(const std::string& out) {
  static const std::regex sgr("\x1b\\[([0-9;]*)m");
  for (auto it = std::sregex_iterator(out.begin(), out.end(), sgr); it != std::sregex_iterator();
       ++it) {
    std::string params = std::string((*it)[1]) + ";";
    for (std::size_t from = 0, semi; (semi = params.find(';', from)) != std::string::npos;
         from = semi + 1) {
      const std::string p = params.substr(from, semi - from);
      if (p != "" && p != "0" && p != "1" && p != "4" && p != "7") return false;
    }
  }
  return true;
}

TEST(Monochrome, EveryAttributeByOneRule) {
  // How a terminal shows an 'A' in the attribute: "" blank, else N(ormal),
  // B(old), U(nderline), R(everse).
  struct Case {
    std::uint8_t attr;
    const char* shows;
  } cases[] = {
      {0x07, "N"}, {0x0F, "B"}, {0x17, "N"}, {0x1F, "B"},  {0x4E, "B"}, {0x70, "R"}, {0x78, "RB"},
      {0xF0, "R"}, {0x01, "U"}, {0x71, "U"}, {0x09, "UB"}, {0x81, "U"}, {0x77, "N"}, {0x00, ""},
      {0x08, ""},  {0x80, ""},  {0x88, ""},  {0x11, "U"},  {0x7F, "B"}, {0x3A, "B"}, {0xC5, "N"},
  };
  for (const Case& c : cases) {
    TextScreen screen(25);
    for (int row = 1; row <= 25; ++row) screen.Fill(1, row, 80, ' ', 0x07);
    screen.Put(40, 10, 'A', c.attr);
    ScriptedTerminal terminal(25, 80);
    const TerminalFeatures f = Monochrome();
    terminal.features = f;
    Renderer r;
    r.Present(screen, terminal);
    TerminalModel model(25, 80);
    model.Feed(Renderer::StartSequence(f));
    model.Feed(terminal.output);
    EXPECT_EQ(model.Differs(screen, f), "") << int(c.attr);
    const std::string shows = c.shows;
    const TerminalModel::Cell& got = model.At(40, 10);
    if (shows.empty()) {
      EXPECT_EQ(got.ch, U' ') << int(c.attr);
    } else {
      EXPECT_EQ(got.ch, U'A') << int(c.attr);
      const int bg = got.attr >> 4;
      EXPECT_EQ(bg == 7, shows[0] == 'R') << int(c.attr);
      EXPECT_EQ(bg == 1, shows[0] == 'U') << int(c.attr);
      EXPECT_EQ((got.attr & 0x08) != 0, shows.back() == 'B') << int(c.attr);
    }
    EXPECT_FALSE(SendsColour(terminal.output)) << int(c.attr);
  }
}

// Every attribute value on one screen, then changed cell by cell: the
// model terminal shows each cell as the rule says, and no colour goes out.
TEST(Monochrome, AllValuesShowAndChange) {
  for (const bool erase : {true, false}) {
    TextScreen screen(25);
    for (int v = 0; v < 256; ++v) {
      const int col = 1 + (v % 64), row = 2 + v / 64 * 2;
      screen.Put(col, row, static_cast<std::uint8_t>(v % 3 == 0 ? ' ' : 'a' + v % 26),
                 static_cast<std::uint8_t>(v));
    }
    ScriptedTerminal terminal(25, 80);
    TerminalFeatures f = Monochrome();
    f.erase = erase;
    terminal.features = f;
    Renderer r;
    TerminalModel model(25, 80);
    model.Feed(Renderer::StartSequence(f));
    r.Present(screen, terminal);
    std::mt19937 rng(7);
    for (int round = 0; round < 200; ++round) {
      const int col = 1 + static_cast<int>(rng() % 80), row = 1 + static_cast<int>(rng() % 25);
      const int len = 1 + static_cast<int>(rng() % 30);
      screen.Fill(col, row, std::min(len, 81 - col), rng() % 2 ? ' ' : 0xC4,
                  static_cast<std::uint8_t>(rng()));
      r.Present(screen, terminal);
    }
    model.Feed(terminal.output);
    EXPECT_EQ(model.Differs(screen, f), "") << "erase " << erase;
    EXPECT_FALSE(SendsColour(terminal.output));
    EXPECT_TRUE(OnlyVt100Sgr(terminal.output)) << "erase " << erase;
  }
}

// A terminal entry without colours, or NO_COLOR, makes the features
// monochrome; then erasing to plain cells is always possible.
TEST(Monochrome, DecidedByTheEntrysColours) {
  TerminfoAnswers vt100;
  vt100.cursorAddress = true;
  vt100.eraseChars = false;
  vt100.colours = -1;
  const TerminalFeatures f = DecideFeatures(vt100, {}, true);
  EXPECT_TRUE(f.monochrome);
  EXPECT_TRUE(f.erase);
  TerminfoAnswers xterm = vt100;
  xterm.colours = 8;
  EXPECT_FALSE(DecideFeatures(xterm, {}, true).monochrome);
  xterm.colours = 0;  // NO_COLOR
  EXPECT_TRUE(DecideFeatures(xterm, {}, true).monochrome);
}

}  // namespace
}  // namespace drx
