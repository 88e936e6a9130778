#include "help/help.h"

#include "screen/messages.h"

namespace drx {

HelpState::HelpState(PlatformHost host)
    : PlatformState(*host.terminal, *host.clock, *host.heap), FilesState(*host.files) {
  heap.shortageHandler = this;
  topicOffset.fill(-1);
  showMessage = [this](Message m) { ShowMessageBox(ui, m); };
  showHelp = [this] { drx::ShowHelp(*this); };
}

// The help file stays open for the whole run; it goes with the state.
HelpState::~HelpState() {
  if (heap.shortageHandler == this) heap.shortageHandler = nullptr;
  if (helpFile.IsOpen()) {
    IoStatus status = 0;
    GuardedClose(*this, helpFile, helpFileAttr, status);
  }
  if (helpBuffer != nullptr) heap.Release(helpBuffer);
}

}  // namespace drx
