#pragma once
// The one way a layer calls up the layers: a low part that shows a message
// or help, the main loop that runs a command of a layer above it, the heap
// that asks for memory back. Declared here, at the bottom, so that every
// layer can call it; implemented by the program (app/), the one place that
// knows every layer, and by a test that watches or replaces a call.
#include <cstddef>

#include "base/numbers.h"

namespace drx {

class Upcalls {
 public:
  virtual ~Upcalls() = default;
  // The numbered message box; returns once the user has closed it with Esc
  // (the fatal ones end the program instead).
  virtual void ShowMessage(Message m) = 0;
  // The help viewer at the help topic of the moment (F1 and Alt-H wherever
  // a key is read, F1 in the line editor).
  virtual void ShowHelp() = 0;
  // Carries out a command of a layer above the main loop; false when there
  // is none for that number (the main loop then beeps).
  virtual bool RunCommand(Command c) = 0;
  // The heap's shortage handler, asked before a request of `bytes` fails:
  // may give memory back; true to have the request tried again.
  virtual bool FreeMemory(std::size_t bytes) = 0;
};

}  // namespace drx
