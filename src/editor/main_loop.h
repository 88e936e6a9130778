#pragma once
// The main loop, the key map and the command dispatcher.
#include <cstdint>

#include "editor/editor_state.h"
#include "terminal/keycodes.h"

namespace drx {

// Runs until the eXit command returns. A change of the terminal's size is
// taken between keys (RelayOutScreen).
void RunMainLoop(EditorContext& s);
// Lays the main screen out for the terminal's size now, as the start-up
// does: 20 entries a page from 35 rows, the cursor's entry kept, the page,
// status lines and command list drawn where the new rows put them. A
// terminal smaller than 80 x 24 shows only a notice of the size it needs
// until it is large enough.
void RelayOutScreen(EditorContext& s);
// What a key means to the main loop in the mode given: a command to carry
// out (with the character typed, for TypeCharacter), a change of mode or of
// the insert flag, a key refused (a beep) or one passed over.
struct KeyMeaning {
  enum Kind : std::uint8_t { Run, ToEditMode, ToCommandMode, ToggleInsert, Refused, Ignored };
  Kind kind = Refused;
  Command command = Command::TypeCharacter;
  std::uint8_t ch = 0;
};
KeyMeaning MeaningOfKey(KeyCode key, bool commandMode);
// The character is TypeCharacter's; any other command takes 0. The editor's
// own commands run here; those of the layers above go up (Upcalls), and beep
// when there is none. A number that is no command beeps.
void DispatchCommand(EditorContext& s, Command command, std::uint8_t ch);

}  // namespace drx
