// The renderer on the terminal kinds users have, as their terminfo entries
// describe them: random drawing always ends with the terminal showing the
// program's cells, and nothing goes out that the entry does not offer.
#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <string>

#include "host/terminfo.h"
#include "support/scripted_terminal.h"
#include "support/terminal_model.h"
#include "terminal/renderer.h"
#include "terminal/terminal_features.h"

namespace drx {
namespace {

// The pattern may match anywhere in the output, so one unwanted sequence among all the rounds is
// enough to be found.
bool Sends(const std::string& out, const char* pattern) {
  return std::regex_search(out, std::regex(pattern));
}

TEST(TerminalKinds, OnlyWhatTheEntryOffersAndTheScreenShown) {
  for (const char* term :
       {"xterm-256color", "tmux-256color", "screen", "linux", "vt100", "vt220", "ansi"}) {
    const TerminfoEntry entry = ReadTerminfo(term);
    if (entry.status != TerminfoEntry::Found) continue;  // not in this system's database
    for (const bool utf8 : {true, false}) {
      // Both kinds of text count as having answered the repeat probe well, so the probe gives
      // DecideFeatures no ground for refusing repeats.
      RepeatAnswers answers;
      answers.ascii = answers.other = RepeatAnswers::Repeated;
      const TerminalFeatures f = DecideFeatures(entry.answers, answers, utf8);
      ScriptedTerminal terminal(25, 80);
      terminal.features = f;
      Renderer r;
      TextScreen screen(25);
      // The generator restarts from the same seed for each kind and charset, so within one build
      // they draw alike and a failure can be repeated.
      std::mt19937 rng(99);
      auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
      const std::uint8_t attrs[] = {0x07, 0x17, 0x1F, 0x71, 0x70, 0x4E, 0x0F};
      for (int round = 0; round < 200; ++round) {
        for (int k = pick(1, 5); k > 0; --k) {
          const std::uint8_t a = attrs[pick(0, 6)];
          const int row = pick(1, 25), col = pick(1, 80);
          switch (pick(0, 3)) {
            // The width stops at the right edge: from column 80 it can only be 1, from column 1 up
            // to 80.
            case 0: screen.Fill(col, row, pick(1, 81 - col), pick(0, 1) ? ' ' : 0xCD, a); break;
            case 1: screen.WriteText(col, row, "Harbor Light BBS", a); break;
            case 2: screen.ScrollWinUp(1, 25); break;
            default: screen.ScrollWinDown(1, 25); break;
          }
        }
        screen.cursorCol = pick(1, 80);
        screen.cursorRow = pick(1, 25);
        r.Present(screen, terminal);
      }
      const std::string& out = terminal.output;
      const std::string kind = std::string(term) + (utf8 ? " UTF-8" : " 7-bit");
      // These checks go one way: a missing feature forbids its sequence, but an offered one need
      // not be used.
      if (!f.columnAddress) EXPECT_FALSE(Sends(out, "\x1b\\[[0-9]*G")) << kind;
      if (!f.rowAddress) EXPECT_FALSE(Sends(out, "\x1b\\[[0-9]*d")) << kind;
      if (!f.backspace) EXPECT_EQ(out.find('\b'), std::string::npos) << kind;
      if (!f.reverseIndex) EXPECT_EQ(out.find("\x1bM"), std::string::npos) << kind;
      if (!f.scrollRegion) EXPECT_FALSE(Sends(out, "\x1b\\[[0-9;]*r")) << kind;
      if (f.repeat == TerminalFeatures::NoRepeat)
        EXPECT_FALSE(Sends(out, "\x1b\\[[0-9]*b")) << kind;
      // Matches a colour as the last parameter: 30-37, 40-47, 90-97 or 100-107, so "\x1b[0;34m"
      // would fail here.
      if (f.monochrome) EXPECT_FALSE(Sends(out, "\x1b\\[[0-9;]*(3|4|9|10)[0-7]m")) << kind;
      // A fresh model replays the start sequence and then all 200 rounds, so an error that a later
      // round does not paint over shows in this one comparison.
      TerminalModel model(25, 80);
      model.noAlternateScreen = !f.alternateScreen;
      model.Feed(Renderer::StartSequence(f));
      model.Feed(out);
      EXPECT_EQ(model.Differs(screen, f), "") << kind;
    }
  }
}

}  // namespace
}  // namespace drx
