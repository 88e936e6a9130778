#pragma once
// Loading a directory from its .FON file.
#include <string>
#include <string_view>

#include "base/heap.h"
#include "base/numbers.h"
#include "directory/directory_state.h"
#include "files/files_state.h"
#include "files/message_upcall.h"
#include "files/settings.h"

namespace drx {

// What a load reads and sets: the file layer, the heap the directory comes
// from, the settings its entries and BlankLine are laid out by, the slots
// and the cursor, the help topic (Loading, while it runs) and where its
// messages go. Built once by whoever holds the parts.
struct LoadContext {
  FilesState& files;
  Heap& heap;
  const ConfigSettings& config;
  const ColourTable& colours;
  DirectoryState& dirs;
  Topic& helpTopic;
  MessageUpcall& up;
};

// LoadDirectory: finds, checks and reads a .FON into CurrentFon (a new
// FonBuffer when CurrentFon is none). Shows its own messages (FonNotFound,
// FonWrongSize, AlreadyLoaded, the memory ones, FonOpenFailed and
// FonReadFailed); true on success.
bool LoadDirectory(const LoadContext& s, std::string_view name, bool intoFirstSlot);

// The name a load of givenName looks for first: the extension forced to
// FON, and a bare name not found as it stands joined to KolterDir.
std::string NameToLoad(FilesState& files, std::string_view givenName);

// A directory that has no file yet, named `name` (its .FON name, in the
// host's bytes), into CurrentFon as LoadDirectory would load one: 200 empty
// entries, unchanged, no undo backups. Its first save makes the file, mode
// 0600. FonNotFound for a name too long to keep, AlreadyLoaded when the
// other slot holds a directory of that name, the memory messages as the
// load's; true on success.
bool LoadEmptyDirectory(const LoadContext& s, std::string_view name, bool intoFirstSlot);

}  // namespace drx
