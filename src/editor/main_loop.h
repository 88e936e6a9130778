#pragma once
// The main loop and the command dispatcher.
#include <cstdint>

#include "editor/editor_state.h"

namespace drx {

// Runs until the eXit command returns.
void RunMainLoop(EditorState& s);
// The character is TypeCharacter's; any other command takes 0. A number
// that is no command beeps.
void DispatchCommand(EditorState& s, Command command, std::uint8_t ch);
// Fills the editor's own entries of the command table (block commands,
// undo); the commands layer adds its own.
void InstallEditorCommands(EditorState& s);

}  // namespace drx
