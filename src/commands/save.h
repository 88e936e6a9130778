#pragma once
// Saving a directory through a temporary .DRX file, keeping a .BAQ backup.
#include "commands/commands_state.h"

namespace drx {

// Saves the current directory; false after a failure (its message shown).
// Changed is cleared once the new contents stand under the .FON's name.
// Esc at a question, or No at the read-only question, abandon the command
// (ReturnToMainLoop) before anything on disk changed.
bool SaveDirectory(CommandsContext& s);
// ^K S: saves the current directory and stays in it, cursor, marks, mode
// and undo steps as they were; the changed mark goes only when the new
// contents stand under the .FON's name.
void SaveAndStay(CommandsContext& s);

}  // namespace drx
