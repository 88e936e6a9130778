#include "help/help.h"

namespace drx {

HelpState::HelpState(PlatformHost host) : ScreenState(host) {
  topicOffset.fill(-1);
  showHelp = [this] { ShowHelp(*this); };
  lineEditorHelp = [this] { ShowHelp(*this); };
}

}  // namespace drx
