#pragma once
// The undo history: whole pages saved before a command changes them.
#include <cstddef>

#include "editor/editor_state.h"

namespace drx {

// Saves the pages holding first..last; false (and no backup) without memory.
bool PushUndoBackup(EditorContext& s, int first, int last);
void UndoLast(EditorContext& s);
void DropOldestBackup(EditorContext& s);
// The heap's shortage handler (the program's FreeMemory): gives up the
// current directory's oldest backups (during a load, then the kept
// directory's), and only when giving up all of them would meet the request;
// otherwise it keeps them and the request fails.
bool HeapShortageHandler(EditorContext& s, std::size_t size);
// Sets Changed for a change that typing, Del, Backspace or ^Y is about to
// make to the cursor's entry. The first such change since the cursor came
// to the entry backs up the entry's page first, so that one Undo takes back
// the whole run of typing; without memory for it the typing goes on with no
// undo step, as a block command does.
void ChangeByTyping(EditorContext& s);
// Called by the main loop after every command: closes the newest backup's
// change count (see UndoBackup), ends the run of typing when the cursor has
// left its entry or anything else changed, and shows the changed mark.
void FinishCommand(EditorContext& s);
// For the save: the file now holds the entries as they are, so undoing any
// backup taken before leaves the directory differing from its file.
void NoteDirectorySaved(FonBuffer& fon);

}  // namespace drx
