#pragma once
// The first directory: its name from the command line, its load, and the
// line on standard error that says why it could not be loaded.
#include <string>

#include "app/command_line.h"
#include "app/program.h"

namespace drx {

// A name without a file-name part gets KOLTER.FON ("C:" -> "C:\KOLTER.FON").
std::string CompleteFonName(std::string name);
// The name made a .FON name and, when it is bare and not in the current
// folder, joined to KolterDir (which gets its trailing separator here).
void ResolveFirstFonName(Program& p);
// Loads the first directory. When that fails: the load's own message, then
// FirstFonNotLoaded; once that is acknowledged the reason is kept for
// standard error and the start-up ends (false).
bool LoadFirstDirectory(Program& p, const CommandLine& line);

}  // namespace drx
