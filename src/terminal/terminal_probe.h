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

// When the terminal's features say to ask (once): presents the screen, then
// asks on cells it shows whether the terminal repeats a plain ASCII
// character and (with UTF-8) another one.
void AskWhetherTheTerminalRepeats(TerminalState& s);

// A cursor position the terminal reported: the answer to a question asked,
// handed to the terminal, or else only kept as the last one.
void TakeCursorReport(TerminalState& s, const CursorReport& report);

// The start-up's wait: presents the screen, asks whether the terminal
// repeats, then waits ms or until a key arrives, which is left to be read
// as usual. Answers that arrive meanwhile are taken and do not end the
// wait.
void StartUpWait(TerminalState& s, int ms);

}  // namespace drx
