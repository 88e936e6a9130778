#include "screen/screen_state.h"

#include "screen/messages.h"

namespace drx {

ScreenState::ScreenState(PlatformHost host) : KeysState(host) {
  showMessage = [this](int number) { ShowMessage(*this, number); };
}

}  // namespace drx
