/*
 * Ties showMessage to ShowMessageBox when a ScreenState is built.
 */
#include "screen/screen_state.h"

#include "screen/messages.h"

namespace drx {

ScreenState::ScreenState(PlatformHost host) : KeysState(host) {
  // The handler holds this pointer, so the object must stay in place while it is used.
  showMessage = [this](Message m) { ShowMessageBox(*this, m); };
}

}  // namespace drx
