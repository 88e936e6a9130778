#pragma once
// Two directories: Load new .FON, sWitch, Quit .FON, eXit.
#include "commands/commands_state.h"

namespace drx {

void SwitchDirectory(CommandsContext& s);
void QuitDirectory(CommandsContext& s);
void LoadNewDirectory(CommandsContext& s);
// Returns only when the program is to end.
void ExitProgram(CommandsContext& s);
bool AskSave(CommandsContext& s);
bool AskKeep(CommandsContext& s);
// Asks to save a changed current directory and saves on Yes; false only when
// the save failed.
bool SaveStep(CommandsContext& s);

}  // namespace drx
