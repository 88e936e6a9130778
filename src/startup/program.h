#pragma once
// The whole program: every layer's state in one object, and the run from
// start-up to the exit code. main() builds it on the real host; tests build
// it on a ScriptedTerminal, a FakeClock and a temporary directory.
#include <string>
#include <vector>

#include "commands/commands_state.h"

namespace drx {

struct Program : CommandsState {
  explicit Program(PlatformHost host);
  std::string fonFileName = "KOLTER.FON";
  bool dumpAtExit = false;
  std::string standardOutput;  // what the program printed (reports), also written to stdout
  std::function<void(std::string_view)> printHook;  // where printing goes; default: stdout
};

// The start-up sequence, the main loop and the end: returns the exit code
// (0 normal end and after messages 7 and 25, 1 after an internal failure).
int RunProgram(Program& p, const std::vector<std::string>& args);

}  // namespace drx
