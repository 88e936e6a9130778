#pragma once
// What DRX asks the terminal at start-up (whether it repeats a character),
// the answers it takes whenever they arrive, and the start-up's wait, which
// a key cuts short.
#include <optional>

#include "terminal/key_decoder.h"
#include "terminal/renderer.h"
#include "terminal/terminal.h"

namespace drx {

struct TerminalState;

// The questions asked and what the terminal has answered so far.
struct RepeatProbe {
  std::optional<Renderer::RepeatQuestion> ascii, other;
  RepeatAnswers answers;
  CursorReport last;  // the last cursor position the terminal reported
};

// When the terminal's features say to ask (once): clears the terminal
// (where nothing is painted yet), then asks on cells of the screen whether the terminal repeats a
// plain ASCII character and (with UTF-8) another one.
void AskWhetherTheTerminalRepeats(TerminalState& s);

// A cursor position the terminal reported: the answer to a question asked,
// handed to the terminal, or else only kept as the last one.
void TakeCursorReport(TerminalState& s, const CursorReport& report);

// The start-up's wait: asks whether the terminal repeats (on the cleared
// terminal, before anything is painted), presents the screen once the
// answers are in or kRepeatAnswerWaitMs have passed, then waits ms in all
// or until a key arrives, which is left to be read as usual. Answers that
// arrive meanwhile are taken and do not end the wait.
constexpr int kRepeatAnswerWaitMs = 200;
void StartUpWait(TerminalState& s, int ms);

}  // namespace drx
