#pragma once
// State of the directory commands (the search text and the sort keys) and
// the commands layer's context.
#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

#include "base/short_string.h"
#include "directory/load.h"
#include "editor/editor_state.h"

namespace drx {

struct SortKey {
  int first = 0, last = 0;  // text positions
  bool descending = false;
};

struct CommandsState {
  ShortString<27> searchText;
  std::array<SortKey, 11> sortKeys{};
  int sortKeyCount = 0;
  // How Load new .FON loads the name typed into the slot named: the
  // program's own load, which also tells of what an earlier run left beside
  // the file and offers a new directory where there is none; LoadDirectory
  // itself while unset.
  std::function<bool(std::string_view name, bool intoFirstSlot)> loadNamed;
};

// The commands layer's context: the editor's, what a load reads and sets,
// and the commands' own state. The parts below that the save and the
// directory commands reach all the time are named here too, for short; the
// rest is reached through ui (and the editor's state through edit).
struct CommandsContext {
  CommandsContext(EditorContext& edit_, CommandsState& commands_, const LoadContext& load_)
      : edit(edit_),
        commands(commands_),
        load(load_),
        ui(edit_.ui),
        heap(edit_.ui.heap),
        files(edit_.ui.files),
        config(edit_.ui.config),
        dirs(edit_.dirs),
        screen(edit_.screen),
        up(edit_.up) {}

  EditorContext& edit;
  CommandsState& commands;
  const LoadContext& load;
  Ui& ui;
  Heap& heap;
  FilesState& files;
  ConfigSettings& config;
  DirectoryState& dirs;
  ScreenState& screen;
  MessageUpcall& up;
};

// Fills in the command table's routines of this layer's commands (Find,
// Duplicate, Load, Sort, sWitch, eXit, Again, Quit), each over the context
// given: the program does it at start-up.
void FillCommandRoutines(EditorState& editor, CommandsContext& s);

}  // namespace drx
