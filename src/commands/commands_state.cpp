#include "commands/commands_state.h"

#include "commands/directories.h"
#include "commands/duplicate.h"
#include "commands/find.h"
#include "commands/sort.h"
#include "editor/undo.h"
#include "screen/messages.h"

namespace drx {

CommandsState::CommandsState(PlatformHost host)
    : PlatformState(*host.terminal, *host.clock, *host.heap), FilesState(*host.files) {
  heap.shortageHandler = this;
  showMessage = [this](Message m) { ShowMessageBox(ui, m); };
  showHelp = [this] { drx::ShowHelp(ui, *this); };
  shortageHook = [this](std::size_t size) { return HeapShortageHandler(edit, size); };
}

CommandsState::~CommandsState() {
  if (heap.shortageHandler == this) heap.shortageHandler = nullptr;
  CloseHelp(ui, *this);
}

bool CommandsState::RunCommand(Command c) { return RunDirectoryCommand(*this, c); }

bool RunDirectoryCommand(CommandsState& s, Command c) {
  switch (c) {
    case Command::FindText: FindText(s); return true;
    case Command::DuplicateFields: DuplicateFields(s); return true;
    case Command::LoadNewDirectory: LoadNewDirectory(s); return true;
    case Command::SortMarkedBlock: SortMarkedBlock(s); return true;
    case Command::SwitchDirectory: SwitchDirectory(s); return true;
    case Command::ExitProgram: ExitProgram(s); return true;
    case Command::FindAgain: FindAgain(s); return true;
    case Command::QuitDirectory: QuitDirectory(s); return true;
    default: return false;
  }
}

}  // namespace drx
