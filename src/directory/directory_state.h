#pragma once
// The loaded directories and the cursor: what the loader sets and every
// layer above reads.
#include <cstddef>
#include <cstdint>
#include <functional>

#include "directory/entry_line.h"
#include "directory/fon_buffer.h"
#include "files/files_state.h"
#include "files/settings.h"
#include "platform/numbers.h"
#include "platform/platform_state.h"
#include "platform/upcalls.h"

namespace drx {

struct DirectoryState : PlatformState, FilesState, Upcalls {
  explicit DirectoryState(PlatformHost host)
      : PlatformState(*host.terminal, *host.clock, *host.heap), FilesState(*host.files) {
    heap.shortageHandler = this;
  }
  ~DirectoryState() override {
    if (heap.shortageHandler == this) heap.shortageHandler = nullptr;
  }

  ConfigSettings config;
  ColourTable colours;

  // The topic the help viewer opens at; every command sets its own.
  Topic helpTopic = Topic::MainScreen;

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
  bool RunCommand(Command) override { return false; }
  bool FreeMemory(std::size_t bytes) override { return shortageHook && shortageHook(bytes); }

  FonBuffer* firstFon = nullptr;
  FonBuffer* secondFon = nullptr;
  FonBuffer* currentFon = nullptr;
  EntryLine blankLine{};
  // True while LoadDirectory takes memory: no directory may be current then,
  // so the heap-shortage handler may also give up the kept directory's
  // backups.
  bool loadingDirectory = false;

  // Cursor state (the loader resets page, row and column).
  int currentPage = 1;
  int cursorRow = 1;
  int cursorColumn = 1;
  int columnView = 0;  // 0 main view, 1 "Other info"
  int entriesPerPage = 10;
  int pageCount = 20;

  int EntryIndex(int page, int row) const { return row + entriesPerPage * (page - 1); }
  int CursorEntry() const { return EntryIndex(currentPage, cursorRow); }
  FonBuffer& Current() { return *currentFon; }
  // The other loaded directory, or nullptr.
  FonBuffer* OtherFon() { return currentFon == firstFon ? secondFon : firstFon; }
};

}  // namespace drx
