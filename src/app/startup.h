#pragma once
// Start-up: the modules' own set-up, the settings, the command line, the
// screen, the help file and the first directory, then the main loop.
#include <string>
#include <vector>

#include "app/program.h"

namespace drx {

// Start-up from the exit handler's installation to the restored DOS screen;
// the exit code of a normal end.
int StartAndRun(Program& p, const std::vector<std::string>& args);

}  // namespace drx
