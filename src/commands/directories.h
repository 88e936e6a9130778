#pragma once
// Two directories: Load new .FON, sWitch, Quit .FON, eXit.
#include "commands/commands_state.h"

namespace drx {

void SwitchDirectory(CommandsState& s);
void QuitDirectory(CommandsState& s);
void LoadNewDirectory(CommandsState& s);
// Returns only when the program is to end.
void ExitProgram(CommandsState& s);
bool AskSave(CommandsState& s);
bool AskKeep(CommandsState& s);
// Asks to save a changed current directory and saves on Yes; false only when
// the save failed.
bool SaveStep(CommandsState& s);

}  // namespace drx
