#pragma once
// State of the directory commands (the search text and the sort keys) and
// the commands layer's context.
#include <array>
#include <cstdint>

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
};

// The commands layer's context: the editor's, what a load reads and sets,
// and the commands' own state; the parts below are named here too, for
// short.
struct CommandsContext {
  CommandsContext(EditorContext& edit_, CommandsState& commands_, const LoadContext& load_)
      : edit(edit_),
        commands(commands_),
        load(load_),
        ui(edit_.ui),
        term(edit_.term),
        toolkit(edit_.toolkit),
        heap(edit_.heap),
        files(edit_.ui.files),
        config(edit_.config),
        colours(edit_.colours),
        dirs(edit_.dirs),
        screen(edit_.screen),
        editor(edit_.editor),
        up(edit_.up) {}

  EditorContext& edit;
  CommandsState& commands;
  const LoadContext& load;
  Ui& ui;
  TerminalState& term;
  ToolkitState& toolkit;
  Heap& heap;
  FilesState& files;
  ConfigSettings& config;
  ColourTable& colours;
  DirectoryState& dirs;
  ScreenState& screen;
  EditorState& editor;
  Upcalls& up;
};

// Carries out a command of this layer: Find, Duplicate, Load, Sort, sWitch,
// eXit, Again, Quit. False for any other.
bool RunDirectoryCommand(CommandsContext& s, Command c);

}  // namespace drx
