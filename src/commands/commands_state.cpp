#include "commands/commands_state.h"

#include "commands/directories.h"
#include "commands/duplicate.h"
#include "commands/find.h"
#include "commands/sort.h"

namespace drx {

CommandsState::CommandsState(PlatformHost host) : EditorState(host) {}

void InstallDirectoryCommands(CommandsState& s) {
  CommandsState* p = &s;
  s.commandTable[24] = [p] { FindText(*p); };
  s.commandTable[26] = [p] { DuplicateFields(*p); };
  s.commandTable[27] = [p] { LoadNewDirectory(*p); };
  s.commandTable[30] = [p] { SortMarkedBlock(*p); };
  s.commandTable[31] = [p] { SwitchDirectory(*p); };
  s.commandTable[32] = [p] { ExitProgram(*p); };
  s.commandTable[34] = [p] { FindAgain(*p); };
  s.commandTable[36] = [p] { QuitDirectory(*p); };
}

}  // namespace drx
