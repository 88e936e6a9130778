#include "platform/platform_state.h"

namespace drx {

PlatformState::PlatformState(PlatformHost host)
    : terminal(*host.terminal),
      clock(*host.clock),
      files(*host.files),
      heap(*host.heap),
      screen(host.terminal->Rows() < 1 ? 25 : host.terminal->Rows()) {}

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
