#include "app/program.h"

#include "editor/undo.h"
#include "screen/messages.h"

namespace drx {

Program::Program(PlatformHost host, ProgramOutput& output_, void (*emergencyRestore_)())
    : PlatformState(*host.terminal, *host.clock, *host.heap),
      FilesState(*host.files),
      output(output_),
      emergencyRestore(emergencyRestore_) {
  heap.shortageHandler = this;
}

Program::~Program() {
  if (heap.shortageHandler == this) heap.shortageHandler = nullptr;
  CloseHelp(ui, help);
}

void Program::ShowMessage(Message m) { ShowMessageBox(ui, m); }
void Program::ShowHelp() { drx::ShowHelp(ui, help); }
bool Program::RunCommand(Command c) { return RunDirectoryCommand(cmds, c); }
bool Program::FreeMemory(std::size_t bytes) { return HeapShortageHandler(edit, bytes); }

void Print(Program& p, std::string_view text) { p.output.Print(text); }

void PrintError(Program& p, std::string_view text) { p.output.PrintError(text); }

}  // namespace drx
