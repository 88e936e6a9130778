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
// Called by the main loop after every command: closes the newest backup's
// change count (see UndoBackup).
void FinishCommand(EditorContext& s);
// For the save: the file now holds the entries as they are, so undoing any
// backup taken before leaves the directory differing from its file.
void NoteDirectorySaved(FonBuffer& fon);

}  // namespace drx
