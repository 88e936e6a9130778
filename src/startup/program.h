#pragma once
// The whole program: every layer's state in one object, and the run from
// start-up to the exit code. main() builds it on the real host; tests build
// it on a ScriptedTerminal, a FakeClock and a temporary directory.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/commands_state.h"

namespace drx {

struct Program : CommandsState {
  explicit Program(PlatformHost host);
  std::string fonFileName = "KOLTER.FON";
  bool dumpAtExit = false;
  std::string standardOutput;  // what the program printed (reports), also written to stdout
  std::function<void(std::string_view)> printHook;  // where printing goes; default: stdout
  // Called once start-up has drawn the main screen, just before the main
  // loop (tests plant a fault or change the command table here).
  std::function<void(Program&)> beforeMainLoop;
  // Restores the real terminal from a fatal-signal handler (async-signal-safe);
  // none on a scripted terminal.
  void (*emergencyRestore)() = nullptr;
};

// Prints to standard output: kept in standardOutput and passed to printHook.
void Print(Program& p, std::string_view text);

// The start-up sequence, the main loop and the end: returns the exit code
// (0 normal end and after messages 7 and 25, 1 after an internal failure).
int RunProgram(Program& p, const std::vector<std::string>& args);

}  // namespace drx
