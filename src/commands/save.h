#pragma once
// Saving a directory through a temporary .DRX file, keeping a .BAQ backup.
#include "commands/commands_state.h"

namespace drx {

// Saves the current directory; false after a failure (its message shown).
// Esc at a question, or No at the read-only question, abandon the command
// (ReturnToMainLoop) before anything on disk changed.
bool SaveDirectory(CommandsContext& s);

}  // namespace drx
