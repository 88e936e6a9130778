#pragma once
// The main loop: keys read and mapped through the command table, and the
// keys the loop keeps for itself.
#include <cstdint>
#include <span>

#include "editor/command_table.h"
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
// What a key means to the main loop in the mode given (after the first key
// of a two-key command, when prefix is that key): a command of the table to
// carry out (with the character typed, for TypeCharacter), the first key
// of a two-key command, one of the loop's own keys (R to EDIT mode, Esc to
// COMMAND mode, Ins or ^V for insert), a key refused (a beep) or one passed
// over (a control key in EDIT mode).
struct KeyMeaning {
  enum Kind : std::uint8_t {
    Run,
    Prefix,
    ToEditMode,
    ToCommandMode,
    ToggleInsert,
    Refused,
    Ignored
  };
  Kind kind = Refused;
  Command command = Command::TypeCharacter;
  std::uint8_t ch = 0;
};
// The rows are the command table's, or a test's.
KeyMeaning MeaningOfKey(KeyCode key, bool commandMode, KeyCode prefix = 0,
                        std::span<const CommandRow> rows = CommandRows());

}  // namespace drx
