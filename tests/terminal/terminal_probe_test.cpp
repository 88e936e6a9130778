#include "terminal/terminal_probe.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/control.h"
#include "support/fake_host.h"
#include "terminal/key_reader.h"
#include "terminal/terminal_features.h"
#include "terminal/terminal_state.h"

namespace drx {
namespace {

TerminfoAnswers XtermEntry(bool rep = true) {
  TerminfoAnswers t;
  t.cursorAddress = t.eraseChars = t.backColourErase = t.cursorShapes = t.alternateScreen =
      t.cursorReport = true;
  t.repeat = rep;
  return t;
}

// A terminal whose features follow its entry and its answers, as the real
// one's do, and which answers "where is the cursor" as a terminal of its
// kind would: each question is a run of cells from (col, row), written by
// one character and REP.
class AnsweringTerminal : public ScriptedTerminal {
 public:
  enum Kind { RepeatsAll, RepeatsAscii, RepeatsNothing, Silent };
  Kind kind = RepeatsAll;
  TerminfoAnswers entry = XtermEntry();
  bool utf8 = true;
  RepeatAnswers answers;
  const RepeatProbe* probe = nullptr;  // where the questions are (to answer them)
  std::vector<RepeatAnswers> handed;   // every TakeRepeatAnswers
  bool resizeAtNextRead = false;       // the window changes size while it is waited on

  int ReadByte(int timeoutMs) override {
    if (std::exchange(resizeAtNextRead, false)) resized = true;
    return ScriptedTerminal::ReadByte(timeoutMs);
  }

  TerminalFeatures Features() override { return DecideFeatures(entry, answers, utf8); }
  void TakeRepeatAnswers(const RepeatAnswers& a) override {
    answers = a;
    handed.push_back(a);
  }
  void Write(std::string_view bytes) override {
    ScriptedTerminal::Write(bytes);
    if (bytes.find("\x1b[6n") == std::string_view::npos || kind == Silent) return;
    // The questions go out together, ASCII first: the answers come in order.
    for (const auto* q : {&probe->ascii, &probe->other}) {
      if (!q->has_value()) continue;
      const bool repeated = kind == RepeatsAll || (kind == RepeatsAscii && q == &probe->ascii);
      const int col = (*q)->col + (repeated ? (*q)->length : 1);
      TypeBytes("\x1b[" + std::to_string((*q)->row) + ";" + std::to_string(col) + "R");
    }
  }
};

class TerminalProbeTest : public ::testing::Test {
 protected:
  TerminalProbeTest() : s(terminal, clock) {
    terminal.probe = &s.repeatProbe;
    // A sign-on's kind of screen: rows of one shaded glyph, a panel of
    // blanks inside.
    for (int row = 1; row <= 25; ++row) s.screen.Fill(1, row, 80, 0xB1, 0x17);
    for (int row = 4; row <= 20; ++row) s.screen.Fill(12, row, 58, ' ', 0x1F);
  }
  int Asked() const {
    int n = 0;
    for (std::size_t at = terminal.output.find("\x1b[6n"); at != std::string::npos;
         at = terminal.output.find("\x1b[6n", at + 1))
      ++n;
    return n;
  }

  AnsweringTerminal terminal;
  FakeClock clock;
  Heap heap{Heap::kDefaultCapacity};
  TerminalState s;
};

// The decision, end to end: the entry offers REP or not, the terminal
// answers right, wrong or never; REP only after the right answer.
TEST_F(TerminalProbeTest, RepeatOnlyAfterTheTerminalShowedIt) {
  using F = TerminalFeatures;
  struct Row {
    const char* what;
    bool rep, utf8;
    AnsweringTerminal::Kind kind;
    int asked;
    F::Repeat repeat;
  } rows[] = {
      {"xterm, repeats everything", true, true, AnsweringTerminal::RepeatsAll, 2, F::RepeatAny},
      {"tmux, repeats ASCII only", true, true, AnsweringTerminal::RepeatsAscii, 2, F::RepeatAscii},
      {"says REP, does not repeat", true, true, AnsweringTerminal::RepeatsNothing, 2, F::NoRepeat},
      {"says REP, never answers", true, true, AnsweringTerminal::Silent, 2, F::NoRepeat},
      {"no rep in its entry", false, true, AnsweringTerminal::RepeatsAll, 0, F::NoRepeat},
      {"7-bit, repeats everything", true, false, AnsweringTerminal::RepeatsAll, 1, F::RepeatAscii},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    terminal.output.clear();
    terminal.input.clear();
    terminal.answers = {};
    terminal.entry = XtermEntry(r.rep);
    terminal.utf8 = r.utf8;
    terminal.kind = r.kind;
    s.repeatProbe = {};
    s.renderer.Invalidate();
    clock.sleeps.clear();
    StartUpWait(s, 1000);
    EXPECT_EQ(Asked(), r.asked);
    EXPECT_EQ(terminal.Features().repeat, r.repeat);
    EXPECT_FALSE(terminal.Features().askRepeat);      // asked once only
    EXPECT_EQ(clock.sleeps, std::vector<int>{1000});  // answers do not cut the wait short
    EXPECT_TRUE(s.pendingKeys.empty());
    // The screen as it was drawn, REP or not, when next presented.
    const std::size_t before = terminal.output.size();
    s.Present();
    EXPECT_EQ(terminal.output.substr(before).find("\x1b[2J"), std::string::npos);
  }
}

// A late answer still counts, whenever the key reader finds it.
TEST_F(TerminalProbeTest, AnAnswerAfterTheWaitIsTakenByTheKeyReader) {
  terminal.kind = AnsweringTerminal::Silent;
  StartUpWait(s, 1000);
  ASSERT_TRUE(s.repeatProbe.ascii.has_value());
  ASSERT_TRUE(s.repeatProbe.other.has_value());
  EXPECT_EQ(terminal.Features().repeat, TerminalFeatures::NoRepeat);
  const Renderer::RepeatQuestion a = *s.repeatProbe.ascii, o = *s.repeatProbe.other;
  terminal.Type("q\x1b[" + std::to_string(a.row) + ";" + std::to_string(a.col + a.length) +
                "R\x1b[" + std::to_string(o.row) + ";" + std::to_string(o.col + 1) + "Rz");
  EXPECT_EQ(ReadRawKey(s), 0x1071);
  EXPECT_EQ(ReadRawKey(s), 0x2C7A);
  EXPECT_EQ(terminal.Features().repeat, TerminalFeatures::RepeatAscii);
  // A report that answers nothing (another row) is only kept.
  terminal.Type("\x1b[3;9Rk");
  EXPECT_EQ(ReadRawKey(s), 0x256B);
  EXPECT_EQ(s.repeatProbe.last, (CursorReport{3, 9}));
  EXPECT_EQ(terminal.handed.back(),
            (RepeatAnswers{RepeatAnswers::Repeated, RepeatAnswers::NotRepeated}));
}

// A key pressed during the wait ends it, and is then read as usual; the
// terminal's answers before it do not end it.
TEST_F(TerminalProbeTest, AKeyEndsTheWait) {
  struct Case {
    const char* what;
    std::string typed;
    std::vector<int> sleeps;
    KeyCode key;
  } cases[] = {
      {"a letter", "x", {}, 0x2D78},
      {"a cursor key", "\x1b[A", {}, key::Up},
      {"Esc", "{Esc}", {}, key::Esc},
      {"an answer, then a key", "\x1b[5;7Rx", {}, 0x2D78},
      {"an answer alone", "\x1b[5;7R", {1000}, 0},
      {"a pause, then a key", "{Wait}x", {1000}, 0x2D78},
  };
  terminal.entry = XtermEntry(false);  // nothing asked: only the typed bytes come
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clock.sleeps.clear();
    terminal.input.clear();
    s.pendingKeys.clear();
    terminal.Type(c.typed);
    StartUpWait(s, 1000);
    EXPECT_EQ(clock.sleeps, c.sleeps);
    if (c.key != 0) {
      EXPECT_EQ(ReadRawKey(s), c.key);
    }
  }
}

// A resize during the wait repaints, and the wait goes on.
TEST_F(TerminalProbeTest, AResizeDuringTheWaitRepaints) {
  terminal.entry = XtermEntry(false);
  s.Present();
  const std::size_t before = terminal.output.size();
  terminal.resizeAtNextRead = true;
  StartUpWait(s, 1000);
  EXPECT_NE(terminal.output.substr(before).find("\x1b[2J"), std::string::npos);
  EXPECT_EQ(clock.sleeps, std::vector<int>{1000});
}

}  // namespace
}  // namespace drx
