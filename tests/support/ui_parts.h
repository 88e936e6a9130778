#pragma once
// The parts of the screen layer and of those below it, built on a host, with
// the screen layer's context over them: what the rigs of the screen layer,
// and of the layers above, start from.
#include "directory/directory_state.h"
#include "files/files_state.h"
#include "files/settings.h"
#include "platform/platform_state.h"
#include "platform/upcalls.h"
#include "screen/screen_state.h"
#include "screen/ui.h"

namespace drx::test {

struct UiParts {
  UiParts(PlatformHost host, Upcalls& up)
      : platform(*host.terminal, *host.clock, *host.heap), files(*host.files), ui{platform, files,
                                                                                  config,   colours,
                                                                                  dirs,     screen,
                                                                                  up} {}
  PlatformState platform;
  FilesState files;
  ConfigSettings config;
  ColourTable colours;
  DirectoryState dirs;
  ScreenState screen;
  Ui ui;
};

}  // namespace drx::test
