#pragma once
// The whole program: every layer's state, and the run from start-up to the
// exit code. main() builds it on the real host; tests build it on a
// terminal, a clock and a folder of their own.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "commands/commands_state.h"
#include "help/help.h"

namespace drx {

// The exit codes of the ways a run ends (signals end with 128 + n).
enum ExitCode : int {
  kExitNormal = 0,
  kExitFailure = 1,           // an internal failure, after the failure report
  kExitNoTerminal = 2,        // no terminal to run on
  kExitBadOption = 2,         // an option DRX does not know
  kExitNoFirstDirectory = 3,  // the first directory could not be loaded
  kExitNoMemory = 4,          // not enough memory to start
};

// Where the program's reports go: standard output (the heap report asked
// for with /D) and standard error (the failure report after an internal
// failure, and why a start-up ended before the main loop).
class ProgramOutput {
 public:
  virtual ~ProgramOutput() = default;
  virtual void Print(std::string_view text) = 0;
  virtual void PrintError(std::string_view text) = 0;
};

// Reports kept, to be written once the terminal is back on the main screen.
class KeptOutput : public ProgramOutput {
 public:
  std::string standardOutput;
  std::string standardError;
  void Print(std::string_view text) override { standardOutput.append(text); }
  void PrintError(std::string_view text) override { standardError.append(text); }
};

// The whole program: one part per layer that holds state, the contexts
// over them, and the calls up the layers, which only the program can answer
// since it alone knows every layer.
struct Program : MessageUpcall, HelpUpcall, ShortageHandler {
  // emergencyRestore puts the real terminal back from a fatal-signal
  // handler (async-signal-safe); none for a terminal that needs nothing put
  // back.
  Program(HostServices host, ProgramOutput& output, void (*emergencyRestore)() = nullptr);
  ~Program() override;
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  TerminalState term;
  Heap& heap;
  ToolkitState toolkit;
  FilesState files;
  ConfigSettings config;
  ColourTable colours;
  DirectoryState dirs;
  ScreenState screen;
  HelpState help;
  EditorState editor;
  CommandsState commands;

  // The contexts, built once over the parts.
  LoadContext load;
  Ui ui;
  EditorContext edit;
  CommandsContext cmds;

  std::string fonFileName = "KOLTER.FON";
  bool dumpAtExit = false;
  ProgramOutput& output;
  void (*const emergencyRestore)();

  // The calls up the layers, each its own small interface: the message box,
  // the help viewer, the undo history's shortage handler.
  void ShowMessage(Message m) override;
  void ShowHelp() override;
  bool FreeMemory(std::size_t bytes) override;
};

// Prints to standard output, through the program's output.
void Print(Program& p, std::string_view text);
// The same for standard error.
void PrintError(Program& p, std::string_view text);

// The start-up sequence, the main loop and the end: returns the exit code
// (ExitCode above, or 128 + n after signal n).
int RunProgram(Program& p, const std::vector<std::string>& args);

}  // namespace drx
