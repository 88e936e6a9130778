#include "terminal/terminal_features.h"

#include <gtest/gtest.h>

namespace drx {
namespace {

using A = RepeatAnswers;
using F = TerminalFeatures;

TerminfoAnswers Xterm() {
  TerminfoAnswers t;
  t.cursorAddress = t.repeat = t.eraseChars = t.backColourErase = t.cursorShapes =
      t.alternateScreen = t.cursorReport = true;
  t.acsc = "``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";
  t.smacs = "\x1b(0";
  t.rmacs = "\x1b(B";
  return t;
}
TerminfoAnswers Without(TerminfoAnswers t, bool TerminfoAnswers::*cap) {
  t.*cap = false;
  return t;
}

// REP is used only where the entry offers it and the terminal, asked,
// repeated: every character after repeating both kinds, plain ASCII after
// repeating that alone; no answer (yet) or the wrong column means none.
TEST(DecideFeatures, RepeatNeedsTheEntryAndTheTerminalsAnswer) {
  const TerminfoAnswers xterm = Xterm();
  const TerminfoAnswers noRep = Without(xterm, &TerminfoAnswers::repeat);
  const TerminfoAnswers noReport = Without(xterm, &TerminfoAnswers::cursorReport);
  struct Row {
    const char* what;
    TerminfoAnswers terminfo;
    A answers;
    bool utf8;
    F::Repeat repeat;
    bool ask;
  } rows[] = {
      {"rep, not asked yet", xterm, {}, true, F::NoRepeat, true},
      {"rep, asked, never answered", xterm, {A::Asked, A::Asked}, true, F::NoRepeat, false},
      {"rep, both repeated", xterm, {A::Repeated, A::Repeated}, true, F::RepeatAny, false},
      {"rep, ASCII only (tmux)", xterm, {A::Repeated, A::NotRepeated}, true, F::RepeatAscii, false},
      // clang-format off
      {"rep, ASCII answered, the other not yet", xterm, {A::Repeated, A::Asked}, true,
       F::RepeatAscii, false},
      {"rep, the wrong column", xterm, {A::NotRepeated, A::NotRepeated}, true, F::NoRepeat, false},
      {"rep, the other repeated but ASCII not", xterm, {A::NotRepeated, A::Repeated}, true,
       F::NoRepeat, false},
      {"rep, 7-bit: ASCII is all there is", xterm, {A::Repeated, A::NotAsked}, false,
       F::RepeatAscii, false},
      {"rep, 7-bit, repeated both", xterm, {A::Repeated, A::Repeated}, false, F::RepeatAscii,
       // clang-format on
       false},
      {"no rep, not asked", noRep, {}, true, F::NoRepeat, false},
      {"no rep, though it repeated", noRep, {A::Repeated, A::Repeated}, true, F::NoRepeat, false},
      {"rep but no cursor report: cannot ask", noReport, {}, true, F::NoRepeat, false},
      // clang-format off
      {"rep but no cursor report, answered", noReport, {A::Repeated, A::Repeated}, true,
       F::NoRepeat, false},
      // clang-format on
  };
  for (const Row& r : rows) {
    const F f = DecideFeatures(r.terminfo, r.answers, r.utf8);
    EXPECT_EQ(f.repeat, r.repeat) << r.what;
    EXPECT_EQ(f.askRepeat, r.ask) << r.what;
  }
}

TEST(DecideFeatures, TheOtherFeaturesFollowTheEntry) {
  struct Row {
    const char* what;
    TerminfoAnswers terminfo;
    bool erase, eraseChars, shapes, alternate;
  } rows[] = {
      {"xterm", Xterm(), true, true, true, true},
      {"no bce: nothing erased", Without(Xterm(), &TerminfoAnswers::backColourErase), false, false,
       true, true},
      {"bce without ech", Without(Xterm(), &TerminfoAnswers::eraseChars), true, false, true, true},
      {"no Ss", Without(Xterm(), &TerminfoAnswers::cursorShapes), true, true, false, true},
      {"no smcup", Without(Xterm(), &TerminfoAnswers::alternateScreen), true, true, true, false},
  };
  for (const Row& r : rows) {
    const F f = DecideFeatures(r.terminfo, {}, true);
    EXPECT_EQ(f.erase, r.erase) << r.what;
    EXPECT_EQ(f.eraseChars, r.eraseChars) << r.what;
    EXPECT_EQ(f.cursorShapes, r.shapes) << r.what;
    EXPECT_EQ(f.alternateScreen, r.alternate) << r.what;
  }
}

// The line-drawing set is used only where the locale is not UTF-8, and
// only when the entry says how to reach it.
TEST(DecideFeatures, TheLineDrawingSetOnlyWithoutUtf8) {
  const TerminfoAnswers xterm = Xterm();
  const F utf8 = DecideFeatures(xterm, {}, true);
  EXPECT_TRUE(utf8.utf8);
  EXPECT_FALSE(utf8.lineDrawing.Usable());
  const F ascii = DecideFeatures(xterm, {}, false);
  EXPECT_FALSE(ascii.utf8);
  ASSERT_TRUE(ascii.lineDrawing.Usable());
  // Designated once as G1, then shifted in and out: a byte each way.
  EXPECT_EQ(ascii.lineDrawing.enter, "\x0e");
  EXPECT_EQ(ascii.lineDrawing.exit, "\x0f");
  EXPECT_EQ(ascii.lineDrawing.enable, "\x1b)0");
  EXPECT_EQ(ascii.lineDrawing.Map('q'), 'q');
  EXPECT_EQ(ascii.lineDrawing.Map('0'), 0);  // xterm's set has no block
  TerminfoAnswers noSmacs = xterm;
  noSmacs.smacs.clear();
  EXPECT_FALSE(DecideFeatures(noSmacs, {}, false).lineDrawing.Usable());
  TerminfoAnswers noAcsc = xterm;
  noAcsc.acsc.clear();
  EXPECT_FALSE(DecideFeatures(noAcsc, {}, false).lineDrawing.Usable());
  // A terminal that draws lines with characters of its own (rxvt).
  TerminfoAnswers rxvt = xterm;
  rxvt.acsc = "+C,D-A.B0E``aaffgghFiGjjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";
  const F r = DecideFeatures(rxvt, {}, false);
  EXPECT_EQ(r.lineDrawing.Map('h'), 'F');
  EXPECT_EQ(r.lineDrawing.Map('+'), 'C');
}

}  // namespace
}  // namespace drx
