/*
 * Routes a command to its directory handler; true means only that the command belongs here, even
 * when the handler gave up or failed.
 */
#include "commands/commands_state.h"

#include "commands/directories.h"
#include "commands/duplicate.h"
#include "commands/find.h"
#include "commands/sort.h"

namespace drx {

bool RunDirectoryCommand(CommandsContext& s, Command c) {
  switch (c) {
    case Command::FindText: FindText(s); return true;
    case Command::DuplicateFields: DuplicateFields(s); return true;
    case Command::LoadNewDirectory: LoadNewDirectory(s); return true;
    case Command::SortMarkedBlock: SortMarkedBlock(s); return true;
    case Command::SwitchDirectory: SwitchDirectory(s); return true;
    // A refused exit or failed save leaves through ReturnToMainLoop, so this true is reached only
    // when the program is to end.
    case Command::ExitProgram: ExitProgram(s); return true;
    case Command::FindAgain: FindAgain(s); return true;
    case Command::QuitDirectory: QuitDirectory(s); return true;
    default: return false;
  }
}

}  // namespace drx
