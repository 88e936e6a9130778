/*
 * Wires the layers' state into the contexts that share it, and answers the lower layers' upcalls
 * by forwarding them to the message box, help, command and undo code.
 */
#include "app/program.h"

#include "editor/undo.h"
#include "screen/messages.h"

namespace drx {

// Members are initialised in the order the class declares them, so the parts must stay declared
// ahead of the contexts built over them.
Program::Program(PlatformHost host, ProgramOutput& output_, void (*emergencyRestore_)())
    : platform(*host.terminal, *host.clock, *host.heap),
      files(*host.files),
      load{files, platform.heap, config, colours, dirs, screen.helpTopic, *this},
      ui{platform, files, config, colours, dirs, screen, *this},
      edit(ui, editor),
      cmds(edit, commands, load),
      output(output_),
      emergencyRestore(emergencyRestore_) {
  platform.heap.shortageHandler = this;
}

Program::~Program() {
  CloseHelp(ui, help);
  // The host's heap can outlive this object and must not keep a pointer to it.
  if (platform.heap.shortageHandler == this) platform.heap.shortageHandler = nullptr;
}

void Program::ShowMessage(Message m) { ShowMessageBox(ui, m); }
void Program::ShowHelp() { drx::ShowHelp(ui, help); }
bool Program::RunCommand(Command c) { return RunDirectoryCommand(cmds, c); }
bool Program::FreeMemory(std::size_t bytes) { return HeapShortageHandler(edit, bytes); }

void Print(Program& p, std::string_view text) { p.output.Print(text); }

void PrintError(Program& p, std::string_view text) { p.output.PrintError(text); }

}  // namespace drx
