#pragma once
// State of the directory commands: the search text and the sort keys.
#include <array>
#include <cstdint>

#include "editor/editor_state.h"
#include "platform/short_string.h"

namespace drx {

struct SortKey {
  int first = 0, last = 0;  // text positions
  bool descending = false;
};

struct CommandsState : EditorState {
  explicit CommandsState(PlatformHost host);
  ShortString<27> searchText;
  std::array<SortKey, 11> sortKeys{};
  int sortKeyCount = 0;
};

// Fills the commands layer's entries of the command table: Find,
// Duplicate, Load, Sort, sWitch, eXit, Again, Quit.
void InstallDirectoryCommands(CommandsState& s);

}  // namespace drx
