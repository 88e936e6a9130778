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

// The exit codes of the ways a run ends (signals end with 128 + n).
enum ExitCode : int {
  kExitNormal = 0,
  kExitFailure = 1,     // an internal failure, after the failure report
  kExitNoTerminal = 2,  // no terminal to run on
  kExitNoFirstDirectory = 3,  // the first directory could not be loaded
  kExitNoMemory = 4,          // not enough memory to start
};

struct Program : CommandsState {
  explicit Program(PlatformHost host);
  std::string fonFileName = "KOLTER.FON";
  bool dumpAtExit = false;
  std::string standardOutput;  // what the program printed (reports), also written to stdout
  std::function<void(std::string_view)> printHook;  // where printing goes; default: stdout
  // Why a start-up ended before the main loop, one line for standard error
  // once the terminal is back; also written to errorHook.
  std::string standardError;
  std::function<void(std::string_view)> errorHook;  // default: stderr
  // Called once start-up has drawn the main screen, just before the main
  // loop (tests plant a fault or change the command table here).
  std::function<void(Program&)> beforeMainLoop;
  // Restores the real terminal from a fatal-signal handler (async-signal-safe);
  // none on a scripted terminal.
  void (*emergencyRestore)() = nullptr;
};

// Prints to standard output: kept in standardOutput and passed to printHook.
void Print(Program& p, std::string_view text);
// The same for standard error: standardError and errorHook.
void PrintError(Program& p, std::string_view text);

// The start-up sequence, the main loop and the end: returns the exit code
// (ExitCode above, or 128 + n after signal n).
int RunProgram(Program& p, const std::vector<std::string>& args);

}  // namespace drx
