// Until the help file reader lands, the program runs as with DRX.HLP missing:
// every help request answers with message 28.
#include "help/help.h"

namespace drx {

void OpenHelpFile(HelpState& s) {
  s.helpAvailable = false;
  s.previousTopic = 28;
  s.pageRows = s.screenRows - 5;
  s.lastShownLines = s.pageRows;
}

void ShowHelp(HelpState& s) {
  if (s.helpBusy) return;
  if (!s.helpAvailable && s.showMessage) s.showMessage(28);
}

void HelpWindow(HelpState&, bool) {}
void ResizeHelpWindow(HelpState&, int, int) {}

}  // namespace drx
