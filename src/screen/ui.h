#pragma once
// The screen layer's context: the parts its functions read and draw on,
// referred to, never held. The program builds one; so does a test, on
// parts of its own.
#include "base/heap.h"
#include "base/host_services.h"
#include "directory/directory_state.h"
#include "files/files_state.h"
#include "files/message_upcall.h"
#include "files/settings.h"
#include "screen/screen_state.h"
#include "terminal/terminal_state.h"
#include "toolkit/help_upcall.h"
#include "toolkit/toolkit_state.h"

namespace drx {

struct Ui {
  TerminalState& term;    // the text screen, the keys
  ToolkitState& toolkit;  // the windows, the line editor
  Heap& heap;
  FilesState& files;  // IoErrorCode for the file messages
  ConfigSettings& config;
  ColourTable& colours;
  DirectoryState& dirs;  // the cursor
  ScreenState& screen;
  MessageUpcall& up;  // the message box
  HelpUpcall& help;   // the help viewer
};

}  // namespace drx
