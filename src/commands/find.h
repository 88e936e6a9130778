#pragma once
// Find and find Again.
#include "commands/commands_state.h"

namespace drx {

void FindText(CommandsContext& s);
void FindAgain(CommandsContext& s);
void SearchFrom(CommandsContext& s, int entry);

}  // namespace drx
