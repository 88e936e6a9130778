#include "commands/commands_state.h"

#include "commands/directories.h"
#include "commands/duplicate.h"
#include "commands/find.h"
#include "commands/sort.h"

namespace drx {

CommandsState::CommandsState(PlatformHost host) : EditorState(host) {}

void InstallDirectoryCommands(CommandsState& s) {
  CommandsState* p = &s;
  s.commandTable[Command::FindText] = [p] { FindText(*p); };
  s.commandTable[Command::DuplicateFields] = [p] { DuplicateFields(*p); };
  s.commandTable[Command::LoadNewDirectory] = [p] { LoadNewDirectory(*p); };
  s.commandTable[Command::SortMarkedBlock] = [p] { SortMarkedBlock(*p); };
  s.commandTable[Command::SwitchDirectory] = [p] { SwitchDirectory(*p); };
  s.commandTable[Command::ExitProgram] = [p] { ExitProgram(*p); };
  s.commandTable[Command::FindAgain] = [p] { FindAgain(*p); };
  s.commandTable[Command::QuitDirectory] = [p] { QuitDirectory(*p); };
}

}  // namespace drx
