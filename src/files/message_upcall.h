#pragma once
// Where a numbered message goes: up to the message box, which only the
// program can show, from the lowest layer that raises one (the settings
// file's checks) to the commands.
#include "base/numbers.h"

namespace drx {

class MessageUpcall {
 public:
  virtual ~MessageUpcall() = default;
  // The numbered message box; returns once the user has closed it with Esc
  // (the fatal ones end the program instead).
  virtual void ShowMessage(Message m) = 0;
};

}  // namespace drx
