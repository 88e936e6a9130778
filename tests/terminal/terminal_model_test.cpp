// The model terminal the key storm replays the program's output on: it
// must follow everything the renderer sends, on every kind of terminal, and
// refuse what no terminal of ours takes.
#include "support/terminal_model.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "support/scripted_terminal.h"
#include "terminal/renderer.h"

namespace drx {
namespace {

TerminalFeatures SevenBit() {
  TerminalFeatures f;
  f.utf8 = false;
  f.cursorShapes = false;
  f.repeat = TerminalFeatures::RepeatAscii;
  f.lineDrawing = {"``aaffggjjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~", "\x1b(0", "\x1b(B", ""};
  return f;
}

TerminalFeatures Plain() {
  TerminalFeatures f;
  f.erase = f.eraseChars = false;
  f.repeat = TerminalFeatures::NoRepeat;
  return f;
}

// Random screens, drawn one after another: runs of one cell (REP, erases),
// frames, text, rows moved up or down a few (the scroll region), the cursor
// moved, reshaped and hidden; after each present the model shows the screen.
TEST(TerminalModel, FollowsTheRendererOnEveryKindOfTerminal) {
  struct Case {
    const char* name;
    TerminalFeatures features;
    int rows, columns;
  };
  const Case cases[] = {
      // clang-format off
      {"xterm", {}, 25, 80},      {"7-bit", SevenBit(), 25, 80}, {"no erase, no REP", Plain(), 25, 80},
      {"narrower", {}, 20, 60},   {"wider", {}, 30, 100},       {"tall", {}, 50, 80},
      // clang-format on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::mt19937 rng(7);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    TextScreen screen(c.rows >= 50 ? 50 : 25);
    ScriptedTerminal terminal(c.rows, c.columns);
    terminal.features = c.features;
    TerminalModel model(c.rows, c.columns);
    ASSERT_TRUE(model.Feed(Renderer::StartSequence(c.features)));
    Renderer renderer;
    for (int frame = 0; frame < 300; ++frame) {
      const int r = pick(1, screen.Rows());
      switch (pick(0, 5)) {
        case 0:
          screen.Fill(pick(1, 80), r, pick(1, 80), static_cast<std::uint8_t>(pick(0, 255)),
                      static_cast<std::uint8_t>(pick(0, 255)));
          break;
        case 1: screen.Fill(1, r, 80, ' ', static_cast<std::uint8_t>(pick(0, 255))); break;
        case 2:
          screen.WriteText(pick(1, 70), r, "\xC9\xCD\xCD\xBB abc \xB3\xDB\x01",
                           static_cast<std::uint8_t>(pick(0, 255)));
          break;
        case 3: screen.ScrollWinUp(pick(1, 5), pick(15, screen.Rows())); break;
        case 4: screen.ScrollWinDown(pick(1, 5), pick(15, screen.Rows())); break;
        default:
          for (int k = 0; k < 10; ++k)
            screen.WriteText(pick(1, 80), pick(1, screen.Rows()),
                             std::string(1, static_cast<char>(pick(0, 255))),
                             static_cast<std::uint8_t>(pick(0, 255)));
      }
      screen.cursorCol = pick(1, 80);
      screen.cursorRow = pick(1, screen.Rows());
      screen.cursorShape = static_cast<CursorShape>(pick(0, 3));
      if (frame % 97 == 96) terminal.StopAndContinue();
      if (terminal.TakeResized()) renderer.Invalidate();
      renderer.Present(screen, terminal);
      ASSERT_TRUE(model.Feed(terminal.output)) << model.error();
      terminal.output.clear();
      ASSERT_EQ(model.Differs(screen, c.features), "") << "frame " << frame;
    }
  }
}

// A cell changed and not sent, the cursor elsewhere, the colour wrong: each
// shows as a difference.
TEST(TerminalModel, TellsWhatTheTerminalShowsDifferently) {
  TextScreen screen;
  screen.Fill(1, 1, 80, 'x', 0x1E);
  ScriptedTerminal terminal;
  TerminalModel model(25, 80);
  model.Feed(Renderer::StartSequence());
  Renderer renderer;
  renderer.Present(screen, terminal);
  ASSERT_TRUE(model.Feed(terminal.output));
  ASSERT_EQ(model.Differs(screen, {}), "");

  TextScreen changed = screen;
  changed.WriteChars(5, 1, "y");
  EXPECT_NE(model.Differs(changed, {}), "");
  changed = screen;
  changed.At(5, 1).attr = 0x1F;
  EXPECT_NE(model.Differs(changed, {}), "");
  changed = screen;
  changed.cursorCol = 9;
  EXPECT_NE(model.Differs(changed, {}), "");
  changed = screen;
  changed.cursorShape = CursorShape::Hidden;
  EXPECT_NE(model.Differs(changed, {}), "");
  // Given back to the shell: what it shows is not the program's.
  model.Feed(Renderer::EndSequence());
  EXPECT_NE(model.Differs(screen, {}), "");
}

TEST(TerminalModel, RefusesWhatNoTerminalOfOursTakes) {
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"unknown final", "\x1b[5y"},
      {"unknown private mode", "\x1b[?1000h"},
      {"256 colours", "\x1b[38;5;200m"},
      {"blinking", "\x1b[5m"},
      {"a control character", "\x07"},
      {"NUL", std::string(1, '\0')},
      {"a stray lead byte", "\xC3x"},
      {"a lone continuation byte", "\x80"},
      {"an overlong form", "\xC0\xAF"},
      {"a surrogate", "\xED\xA0\x80"},
      {"REP with nothing before", "\x1b[3b"},
      {"a scroll region upside down", "\x1b[9;3r"},
      {"an unknown escape",
       "\x1b"
       "7"},
      {"a broken sequence", "\x1b[1;\x01H"},
      {"parameters on a move", "\x1b[1;2A"},
      {"an unknown character set", "\x1b(K"},
  };
  for (const auto& c : cases) {
    TerminalModel model(25, 80);
    ASSERT_TRUE(model.Feed(Renderer::StartSequence()));
    EXPECT_FALSE(model.Feed(c.bytes)) << c.name;
    EXPECT_NE(model.error(), "") << c.name;
  }
  // Drawing before the alternate screen is taken.
  TerminalModel fresh(25, 80);
  EXPECT_FALSE(fresh.Feed("a"));
  // A sequence cut at the end waits for its rest, and is a difference until
  // it comes.
  TerminalModel model(25, 80);
  ASSERT_TRUE(model.Feed(Renderer::StartSequence()));
  EXPECT_TRUE(model.Feed("\x1b[2"));
  EXPECT_TRUE(model.pending());
  EXPECT_TRUE(model.Feed("J\xE2\x95"));
  EXPECT_TRUE(model.Feed("\x94"));
  EXPECT_FALSE(model.pending());
  EXPECT_EQ(model.At(1, 1).ch, U'\u2554');
}

}  // namespace
}  // namespace drx
