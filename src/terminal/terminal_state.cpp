#include "terminal/terminal_state.h"

namespace drx {

TerminalState::TerminalState(Terminal& terminal_, Clock& clock_)
    : terminal(terminal_), clock(clock_), screen(terminal_.Rows() < 1 ? 25 : terminal_.Rows()) {}

void TerminalState::Present() {
  // After a resize or a stop the terminal shows something else: every
  // present, the ones before a delay too, starts again from the cells.
  if (terminal.TakeResized()) renderer.Invalidate();
  renderer.Present(screen, terminal);
}

void TerminalState::Delay(int ms) {
  Present();
  clock.Sleep(ms);
}

}  // namespace drx
