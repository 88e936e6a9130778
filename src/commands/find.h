#pragma once
// Find and find Again.
#include "commands/commands_state.h"

namespace drx {

void FindText(CommandsState& s);
void FindAgain(CommandsState& s);
void SearchFrom(CommandsState& s, int entry);

}  // namespace drx
