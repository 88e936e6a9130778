#pragma once
// The screen layer's context: the parts its functions read and draw on,
// referred to, never held. The program builds one; so does a test, on
// parts of its own.
#include "directory/directory_state.h"
#include "files/files_state.h"
#include "files/settings.h"
#include "platform/platform_state.h"
#include "platform/upcalls.h"
#include "screen/screen_state.h"

namespace drx {

struct Ui {
  PlatformState& platform;  // the text screen, the windows, the keys
  FilesState& files;        // IoErrorCode for the file messages
  ConfigSettings& config;
  ColourTable& colours;
  DirectoryState& dirs;  // the cursor
  ScreenState& screen;
  Upcalls& up;
};

}  // namespace drx
