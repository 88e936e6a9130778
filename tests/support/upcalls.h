#pragma once
// The calls up the layers, for a test: no message box (each message is
// recorded), help asked for is counted, no memory given back. A test derives from it to
// watch or replace a call.
#include <cstddef>
#include <vector>

#include "base/heap.h"
#include "files/message_upcall.h"
#include "toolkit/help_upcall.h"

namespace drx::test {

class QuietUpcalls : public MessageUpcall, public HelpUpcall, public ShortageHandler {
 public:
  std::vector<Message> messages;  // in the order shown
  int helps = 0;
  void ShowMessage(Message m) override { messages.push_back(m); }
  void ShowHelp() override { ++helps; }
  bool FreeMemory(std::size_t) override { return false; }
};

}  // namespace drx::test
