/*
 * Ties nine commands to plain functions over the commands context, then stores each as a closure
 * at its command's number in the editor's routine table, leaving other rows untouched.
 */
#include "commands/commands_state.h"

#include "commands/directories.h"
#include "commands/duplicate.h"
#include "commands/find.h"
#include "commands/save.h"
#include "commands/sort.h"

namespace drx {

namespace {

// The handlers of this layer's rows of the command table.
constexpr struct {
  Command command;
  void (*handler)(CommandsContext&);
} kHandlers[] = {
    {Command::FindText, FindText},
    {Command::DuplicateFields, DuplicateFields},
    {Command::LoadNewDirectory, LoadNewDirectory},
    {Command::SortMarkedBlock, SortMarkedBlock},
    {Command::SwitchDirectory, SwitchDirectory},
    {Command::ExitProgram, ExitProgram},
    {Command::FindAgain, FindAgain},
    {Command::QuitDirectory, QuitDirectory},
    {Command::SaveAndStay, SaveAndStay},
};

}  // namespace

void FillCommandRoutines(EditorState& editor, CommandsContext& s) {
  // The closure copies the function pointer but holds s by reference, so the context must outlive
  // the routines. FindText, for one, lands at index 24.
  for (const auto& [command, handler] : kHandlers)
    editor.commandRoutines[NumberOf(command)] = [&s, handler = handler] { handler(s); };
}

}  // namespace drx
