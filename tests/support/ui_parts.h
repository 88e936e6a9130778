#pragma once
// The parts of the screen layer and of those below it, built on a host, with
// the screen layer's context over them: what the rigs of the screen layer,
// and of the layers above, start from.
#include "base/upcalls.h"
#include "directory/directory_state.h"
#include "files/files_state.h"
#include "files/settings.h"
#include "screen/screen_state.h"
#include "screen/ui.h"

namespace drx::test {

struct UiParts {
  UiParts(HostServices host, Upcalls& up)
      : term(*host.terminal, *host.clock),
        toolkit(term, *host.heap),
        files(*host.files),
        ui{term, toolkit, *host.heap, files, config, colours, dirs, screen, up} {}
  TerminalState term;
  ToolkitState toolkit;
  FilesState files;
  ConfigSettings config;
  ColourTable colours;
  DirectoryState dirs;
  ScreenState screen;
  Ui ui;
};

}  // namespace drx::test
