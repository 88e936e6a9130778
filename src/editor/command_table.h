#pragma once
// The command table, the only place that knows what a command is: a row per
// command with its keys, its help topic, whether it needs marks and its
// handler; the key lookup the main loop makes through it, and the one
// dispatcher.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "editor/editor_state.h"
#include "terminal/keycodes.h"

namespace drx {

// The modes a key binding holds in.
enum class KeyModes : std::uint8_t { None = 0, Command = 1, Edit = 2, Both = 3 };
constexpr bool HoldsIn(KeyModes modes, bool commandMode) {
  return (static_cast<int>(modes) & (commandMode ? 1 : 2)) != 0;
}

// A key as the translation gives it (keycodes.h), in the modes given; the
// second key of a two-key command as typed, before the translation, so
// that ^S after ^K is ^S and not the Left it stands for alone. In COMMAND
// mode, and for a second key, a letter is looked up as its capital, so a
// row names the capital only. kAnyCharacter stands for every character key
// from 32 to 255 (the text typed in EDIT mode).
struct KeyBinding {
  KeyModes modes = KeyModes::None;  // None: an unused place in the row
  KeyCode key = 0;
};
constexpr KeyCode kAnyCharacter = 0xFFFF;  // no key translates to it

// The key of a capital letter, as typed.
constexpr KeyCode LetterKey(char capital) {
  return static_cast<KeyCode>(LetterScanCode(capital) << 8 | static_cast<std::uint8_t>(capital));
}
// The key of Alt and a letter.
constexpr KeyCode AltKey(char letter) { return Extended(LetterScanCode(letter)); }
// The key of Ctrl and a letter, as the translation gives it where it keeps
// the character (^U).
constexpr KeyCode CtrlKey(char capital) {
  const auto ch = static_cast<std::uint8_t>(capital - '@');
  return static_cast<KeyCode>(AsciiScanCode(ch) << 8 | ch);
}

// The editor's own commands take the context and the character typed
// (TypeCharacter's; 0 for any other).
using CommandHandler = void (*)(EditorContext& s, std::uint8_t ch);

struct CommandRow {
  Command command;
  std::string_view name;
  // Up to three bindings; for a two-key command, those of its second key.
  std::array<KeyBinding, 3> keys{};
  // The first key of a two-key command (in the modes of its bindings); 0
  // for a command of one key.
  KeyCode prefix = 0;
  // Set before the command runs (and so before the marks guard, so that
  // F1 in its message shows the command's help); none leaves the main
  // screen's.
  std::optional<Topic> topic;
  // Refused with NoMarks while no entries are marked.
  bool needsMarks = false;
  // The editor's own commands; none for a command of a layer above, whose
  // routine the program fills in (EditorState::commandRoutines).
  CommandHandler handler = nullptr;
};

// The rows, indexed by command number.
std::span<const CommandRow> CommandRows();
const CommandRow& RowOf(Command c);

// The command the key means in the mode given, after the prefix given (0:
// none); none when the key is bound to nothing there.
std::optional<Command> CommandOfKey(std::span<const CommandRow> rows, bool commandMode,
                                    KeyCode prefix, KeyCode key);
// Whether the key is the first of a two-key command in that mode.
bool IsPrefixKey(std::span<const CommandRow> rows, bool commandMode, KeyCode key);

// The first command that has neither a handler of its own nor a routine
// filled in, or one that has both; none when every row is complete. The
// start-up checks it (CheckCommandTable).
std::optional<Command> IncompleteCommand(const EditorState& editor);
// An internal failure when a row is incomplete.
void CheckCommandTable(const EditorState& editor);

// Carries out a command: sets its help topic, refuses it without marks
// when it needs them, runs its handler, then closes the undo history's
// step (FinishCommand). The character is TypeCharacter's; any other
// command takes 0. A number that is no command beeps.
void DispatchCommand(EditorContext& s, Command command, std::uint8_t ch);

}  // namespace drx
