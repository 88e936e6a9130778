#pragma once
// State of the directory commands: the search text and the sort keys.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "directory/directory.h"
#include "editor/editor_state.h"
#include "help/help.h"
#include "platform/short_string.h"

namespace drx {

struct SortKey {
  int first = 0, last = 0;  // text positions
  bool descending = false;
};

struct CommandsState : PlatformState,
                       FilesState,
                       DirectoryState,
                       ScreenState,
                       HelpState,
                       EditorState,
                       Upcalls {
  explicit CommandsState(PlatformHost host);
  ~CommandsState() override;

  ConfigSettings config;
  ColourTable colours;

  // Hooks filled by the layers above (the wiring).
  std::function<void(Message)> showMessage;       // the message box
  std::function<void()> showHelp;                 // the help viewer
  std::function<bool(std::size_t)> shortageHook;  // the heap's shortage handler

  Upcalls& up{*this};
  void ShowMessage(Message m) override {
    if (showMessage) showMessage(m);
  }
  void ShowHelp() override {
    if (showHelp) showHelp();
  }
  bool RunCommand(Command c) override;
  bool FreeMemory(std::size_t bytes) override { return shortageHook && shortageHook(bytes); }

  // What a load reads and sets, for the commands that load.
  LoadContext load{*this, heap, config, colours, *this, helpTopic, *this};
  Ui ui{*this, *this, config, colours, *this, *this, *this};
  HelpState& help{*this};
  EditorContext edit{ui, *this};

  ShortString<27> searchText;
  std::array<SortKey, 11> sortKeys{};
  int sortKeyCount = 0;
};

// Carries out a command of this layer: Find, Duplicate, Load, Sort, sWitch,
// eXit, Again, Quit. False for any other.
bool RunDirectoryCommand(CommandsState& s, Command c);

}  // namespace drx
