#pragma once
// The " Select Sort Fields " dialog and the " Status " notice.
#include "screen/ui.h"
#include "terminal/keycodes.h"

namespace drx {

// open: shows and runs the dialog on SortChoices; returns F10 or Esc.
// close: removes it, returns 0.
KeyCode SortFieldDialog(Ui& s, bool open);
void SortingNotice(Ui& s, bool open);

}  // namespace drx
