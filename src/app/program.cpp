/*
 * Wires one program together: the constructor ties each layer's state to the contexts that refer
 * to it and registers the program as the heap's shortage handler, and the overrides pass calls
 * from lower layers on to the message box, help and undo code.
 */
#include "app/program.h"

#include "editor/undo.h"
#include "screen/messages.h"

namespace drx {

Program::Program(HostServices host, ProgramOutput& output_, void (*emergencyRestore_)())
    : term(*host.terminal, *host.clock),
      heap(*host.heap),
      toolkit(term, heap),
      files(*host.files),
      load{files, heap, config, colours, dirs, screen.helpTopic, *this},
      ui{term, toolkit, heap, files, config, colours, dirs, screen, *this, *this},
      edit(ui, editor),
      cmds(edit, commands, load),
      output(output_),
      emergencyRestore(emergencyRestore_) {
  heap.shortageHandler = this;
  // The command table's rows of the layers above, over their context.
  FillCommandRoutines(editor, cmds);
}

// The body runs before the members go, so help closes while ui and its parts still exist. The
// handler is cleared only if it is still this program.
Program::~Program() {
  CloseHelp(ui, help);
  if (heap.shortageHandler == this) heap.shortageHandler = nullptr;
}

void Program::ShowMessage(Message m) { ShowMessageBox(ui, m); }
void Program::ShowHelp() { drx::ShowHelp(ui, help); }
bool Program::FreeMemory(std::size_t bytes) { return HeapShortageHandler(edit, bytes); }

void Print(Program& p, std::string_view text) { p.output.Print(text); }

void PrintError(Program& p, std::string_view text) { p.output.PrintError(text); }

}  // namespace drx
