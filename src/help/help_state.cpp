#include "help/help.h"

namespace drx {

HelpState::HelpState(PlatformHost host) : ScreenState(host) {
  topicOffset.fill(-1);
  showHelp = [this] { drx::ShowHelp(*this); };
}

// The help file stays open for the whole run; it goes with the state.
HelpState::~HelpState() {
  if (helpFile.IsOpen()) {
    IoStatus status = 0;
    GuardedClose(*this, helpFile, helpFileAttr, status);
  }
  if (helpBuffer != nullptr) heap.Release(helpBuffer);
}

}  // namespace drx
