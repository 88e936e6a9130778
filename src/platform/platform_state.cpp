#include "platform/platform_state.h"

namespace drx {

PlatformState::PlatformState(Terminal& terminal_, Clock& clock_, Heap& heap_)
    : terminal(terminal_),
      clock(clock_),
      heap(heap_),
      screen(terminal_.Rows() < 1 ? 25 : terminal_.Rows()) {}

void PlatformState::Present() {
  // After a resize or a stop the terminal shows something else: every
  // present, the ones before a delay too, starts again from the cells.
  if (terminal.TakeResized()) renderer.Invalidate();
  renderer.Present(screen, terminal);
}

void PlatformState::Delay(int ms) {
  Present();
  clock.Sleep(ms);
}

}  // namespace drx
