/*
 * Maps keys to commands and commands to the code that carries them out, all driven by one constant
 * table. A key goes through CommandOfKey, which picks the first row whose prefix and binding fit
 * the mode; the resulting command goes to DispatchCommand, which runs the row's handler or, where
 * it has none, the routine stored in EditorState. Compile-time checks tie a row's position to its
 * command number, since RowOf indexes by that number. The routines have to be filled in before
 * such a command is dispatched, and CheckCommandTable verifies this for the whole table.
 */
#include "editor/command_table.h"

#include "base/control.h"
#include "editor/block_commands.h"
#include "editor/cursor.h"
#include "editor/field_editing.h"
#include "editor/marks.h"
#include "editor/undo.h"
#include "screen/keys.h"

namespace drx {

namespace {

// A handler that takes no character.
template <void (*F)(EditorContext&)>
void Run(EditorContext& s, std::uint8_t) {
  // The character is dropped here. With F as a template argument each command gets a plain
  // function of the CommandHandler shape, whose address the constant table can hold.
  F(s);
}

using C = Command;
using T = Topic;
constexpr KeyModes kBoth = KeyModes::Both, kCommand = KeyModes::Command, kEdit = KeyModes::Edit;

// A command letter: the letter in COMMAND mode, Alt and the letter in EDIT mode.
constexpr std::array<KeyBinding, 3> Letter(char capital) {
  // The third place stays KeyModes::None, which HoldsIn refuses in either mode. EDIT mode needs
  // the Alt form because there the bare letter is text for TypeCharacter.
  return {{{kCommand, LetterKey(capital)}, {kEdit, AltKey(capital)}}};
}
// A key that means the same in both modes.
constexpr std::array<KeyBinding, 3> Both(KeyCode key) { return {{{kBoth, key}}}; }
constexpr std::array<KeyBinding, 3> Edit(KeyCode key) { return {{{kEdit, key}}}; }

// One row per command, in command order. The columns: the command, its
// name, its keys, the first key of a two-key command (0: none), the help
// topic ({}: the main screen's stays), whether it needs marks, and the
// handler (nullptr: a command of a layer above, whose routine the program
// fills in).
// clang-format off
constexpr CommandRow kRows[] = {
  {C::TypeCharacter,     "TypeCharacter",     Edit(kAnyCharacter),        0, {},                    false, TypeCharacter},
  {C::ClearEntries,      "ClearEntries",      Letter('C'),                0, T::ClearEntries,       false, Run<ClearEntries>},
  {C::PreviousPage,      "PreviousPage",      Both(key::PgUp),            0, {},                    false, Run<PreviousPage>},
  {C::NextPage,          "NextPage",          Both(key::PgDn),            0, {},                    false, Run<NextPage>},
  {C::CursorRight,       "CursorRight",       Both(key::Right),           0, {},                    false, Run<CursorRight>},
  {C::CursorLeft,        "CursorLeft",        Both(key::Left),            0, {},                    false, Run<CursorLeft>},
  {C::CursorUp,          "CursorUp",          Both(key::Up),              0, {},                    false, Run<CursorUp>},
  {C::CursorDown,        "CursorDown",        Both(key::Down),            0, {},                    false, Run<CursorDown>},
  {C::PreviousField,     "PreviousField",     Both(key::ShiftTab),        0, {},                    false, Run<PreviousField>},
  {C::NextField,         "NextField",         Both(kTranslatedTab),       0, {},                    false, Run<NextField>},
  {C::CursorHome,        "CursorHome",        Both(key::Home),            0, {},                    false, Run<CursorHome>},
  {C::CursorEnd,         "CursorEnd",         Both(key::End),             0, {},                    false, Run<CursorEnd>},
  {C::SwitchView,        "SwitchView",        Letter('O'),                0, {},                    false, Run<SwitchView>},
  {C::CursorEnter,       "CursorEnter",       Both(key::Enter),           0, {},                    false, Run<CursorEnter>},
  {C::StartMark,         "StartMark",         Both(key::F3),              0, {},                    false, Run<SetStartMark>},
  {C::EndMark,           "EndMark",           Both(key::F4),              0, {},                    false, Run<SetEndMark>},
  {C::ClearMarks,        "ClearMarks",        Both(key::F2),              0, {},                    false, Run<ClearMarks>},
  {C::FirstPage,         "FirstPage",         Both(key::CtrlPgUp),        0, {},                    false, Run<FirstPage>},
  {C::LastPage,          "LastPage",          Both(key::CtrlPgDn),        0, {},                    false, Run<LastPage>},
  {C::DeleteUnderCursor, "DeleteUnderCursor", Edit(key::Del),             0, {},                    false, Run<DeleteUnderCursor>},
  {C::DeleteLeft,        "DeleteLeft",        Edit(kTranslatedBackspace), 0, {},                    false, Run<DeleteLeft>},
  {C::ClearToFieldEnd,   "ClearToFieldEnd",   Edit(kTranslatedCtrlY),     0, {},                    false, Run<ClearToFieldEnd>},
  {C::Undo,              "Undo",              {{{kBoth, CtrlKey('U')}, {kEdit, AltKey('U')}}},
                                                                          0, T::Undo,               false, Run<UndoLast>},
  {C::ExchangeBlock,     "ExchangeBlock",     Letter('E'),                0, T::ExchangeBlock,      true,  Run<ExchangeBlock>},
  {C::FindText,          "FindText",          Letter('F'),                0, T::FindText,           false, nullptr},
  {C::InsertLines,       "InsertLines",       Letter('I'),                0, T::InsertLines,        false, Run<InsertLines>},
  {C::DuplicateFields,   "DuplicateFields",   Letter('D'),                0, T::DuplicateFields,    true,  nullptr},
  {C::LoadNewDirectory,  "LoadNewDirectory",  Letter('L'),                0, T::LoadNewDirectory,   false, nullptr},
  {C::MoveBlock,         "MoveBlock",         Letter('M'),                0, T::MoveBlock,          true,  Run<MoveBlock>},
  {C::PackBlock,         "PackBlock",         Letter('P'),                0, T::PackBlock,          true,  Run<PackBlock>},
  {C::SortMarkedBlock,   "SortMarkedBlock",   Letter('S'),                0, {},                    true,  nullptr},
  {C::SwitchDirectory,   "SwitchDirectory",   Letter('W'),                0, T::SwitchDirectory,    false, nullptr},
  {C::ExitProgram,       "ExitProgram",       Letter('X'),                0, T::ExitProgram,        false, nullptr},
  {C::KopyOtherBlock,    "KopyOtherBlock",    Letter('K'),                0, T::KopyOtherBlock,     false, Run<KopyOtherBlock>},
  {C::FindAgain,         "FindAgain",         Letter('A'),                0, T::FindAgain,          false, nullptr},
  {C::MarkAll,           "MarkAll",           Both(key::F6),              0, {},                    false, Run<MarkAll>},
  {C::QuitDirectory,     "QuitDirectory",     Letter('Q'),                0, T::QuitDirectory,      false, nullptr},
  {C::WordRight,         "WordRight",         Both(key::CtrlRight),       0, {},                    false, Run<WordRight>},
  {C::WordLeft,          "WordLeft",          Both(key::CtrlLeft),        0, {},                    false, Run<WordLeft>},
  {C::SaveAndStay,       "SaveAndStay",       {{{kBoth, LetterKey('S')}, {kBoth, CtrlKey('S')}}},
                                                      CtrlKey('K'),           T::SaveAndStay,       false, nullptr},
};
// clang-format on

// The command number is the row's index.
constexpr bool RowsInCommandOrder() {
  // Evaluated by the compiler, so a row inserted in the wrong place stops the build instead of
  // running another command's handler.
  for (std::size_t i = 0; i < std::size(kRows); ++i)
    if (static_cast<std::size_t>(NumberOf(kRows[i].command)) != i) return false;
  return true;
}
static_assert(std::size(kRows) == kCommands, "one row per command");
// Together with the size check this lets RowOf use the command number as an index without
// searching.
static_assert(RowsInCommandOrder(), "the rows in command order, each command once");

// Subtracting 32 changes the character part and leaves the scan code alone: 'c' is 99 and becomes
// 67, 'C'. Extended keys have character 0 and pass through unchanged.
constexpr KeyCode CapitalOf(KeyCode key) {
  const std::uint8_t c = KeyChar(key);
  return c >= 'a' && c <= 'z' ? static_cast<KeyCode>(key - 32) : key;
}

// A character key is known by its character, an extended key by its scan
// code.
constexpr bool SameKey(KeyCode a, KeyCode b) {
  // Two keys that give the same character match even when their scan codes differ. If a has no
  // character, b must have none either, so Alt-C never matches the plain letter C.
  return KeyChar(a) != 0 ? KeyChar(a) == KeyChar(b) : KeyChar(b) == 0 && KeyScan(a) == KeyScan(b);
}

bool Binds(const KeyBinding& b, bool commandMode, KeyCode key) {
  if (!HoldsIn(b.modes, commandMode)) return false;
  // Tested before SameKey, which would compare the placeholder's own character part. Control
  // characters below 32 do not count as text, so ^U (21) in EDIT mode gets past TypeCharacter's
  // row to the one for Undo.
  if (b.key == kAnyCharacter) return KeyChar(key) >= 32;
  return SameKey(b.key, key);
}

}  // namespace

std::span<const CommandRow> CommandRows() { return kRows; }

// Does no range check of its own; DispatchCommand tests the number before it calls this.
const CommandRow& RowOf(Command c) { return kRows[static_cast<std::size_t>(NumberOf(c))]; }

std::optional<Command> CommandOfKey(std::span<const CommandRow> rows, bool commandMode,
                                    KeyCode prefix, KeyCode key) {
  // A command letter is either case in COMMAND mode; so is the second key
  // of a two-key command.
  if (commandMode || prefix != 0) key = CapitalOf(key);
  // The first match wins, so the order of the rows decides if two of them bind the same key in one
  // mode.
  for (const CommandRow& row : rows) {
    // Without a prefix the two-key rows are passed over; with one, only the rows that start with
    // it remain. In COMMAND mode S alone thus gives SortMarkedBlock, but after ^K it gives
    // SaveAndStay. In EDIT mode a lone s keeps its case and becomes typed text.
    if (prefix == 0 ? row.prefix != 0 : !SameKey(row.prefix, prefix)) continue;
    for (const KeyBinding& b : row.keys)
      if (Binds(b, commandMode, key)) return row.command;
  }
  return std::nullopt;
}

bool IsPrefixKey(std::span<const CommandRow> rows, bool commandMode, KeyCode key) {
  if (commandMode) key = CapitalOf(key);
  for (const CommandRow& row : rows) {
    // A prefix has no modes of its own: it counts in a mode as soon as one of the row's second
    // keys is bound there.
    if (row.prefix == 0 || !SameKey(row.prefix, key)) continue;
    for (const KeyBinding& b : row.keys)
      if (HoldsIn(b.modes, commandMode)) return true;
  }
  return false;
}

std::optional<Command> IncompleteCommand(const EditorState& editor) {
  for (const CommandRow& row : kRows) {
    const bool routine = static_cast<bool>(editor.commandRoutines[NumberOf(row.command)]);
    // Equal values mean both or neither, and either one is an error: FindText without a routine is
    // reported, and so is ClearEntries with one.
    if ((row.handler != nullptr) == routine) return row.command;
  }
  return std::nullopt;
}

// Stops at the start on a table that is not complete, rather than when the user first presses the
// key concerned.
void CheckCommandTable(const EditorState& editor) {
  DRX_CHECK(!IncompleteCommand(editor), kCheckState);
}

void DispatchCommand(EditorContext& s, Command command, std::uint8_t ch) {
  // The number is checked before RowOf, which would otherwise read past the table. This path
  // returns early and so has to call FinishCommand itself.
  if (static_cast<std::size_t>(NumberOf(command)) >= std::size(kRows)) {
    Beep(s.ui);
    FinishCommand(s);
    return;
  }
  const CommandRow& row = RowOf(command);
  if (row.topic) s.screen.helpTopic = *row.topic;
  // The marks looked at are those of the current directory. A refused command still goes on to
  // FinishCommand below.
  if (row.needsMarks && !s.dirs.Current().marksOn) {
    s.up.ShowMessage(Message::NoMarks);
  } else if (row.handler != nullptr) {
    row.handler(s, ch);
  } else {
    const std::function<void()>& routine = s.editor.commandRoutines[NumberOf(command)];
    // Calling an empty std::function would throw std::bad_function_call; the check reports the
    // state as an internal failure first.
    DRX_CHECK(routine, kCheckState);
    routine();
  }
  FinishCommand(s);
}

}  // namespace drx
