#pragma once
// Duplicate chosen fields of the cursor entry over the marked block.
#include "commands/commands_state.h"

namespace drx {

void DuplicateFields(CommandsContext& s);

}  // namespace drx
