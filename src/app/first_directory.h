#pragma once
// The first directory: its name from the command line, its load, and the
// line on standard error that says why it could not be loaded.
#include <string>
#include <string_view>

#include "app/command_line.h"
#include "app/program.h"

namespace drx {

// A name without a file-name part gets KOLTER.FON ("C:" -> "C:\KOLTER.FON").
std::string CompleteFonName(std::string name);
// The name made a .FON name and, when it is bare and not in the current
// folder, joined to KolterDir (which gets its trailing separator here).
void ResolveFirstFonName(Program& p);
// Loads the directory givenName names into the slot named, as the start-up
// and Load new .FON do. What a save cut short left beside the file is told
// first, in a window, before anything can save over it. A directory that
// exists nowhere DRX looks, with nothing of it left by an earlier run, is
// offered as a new, empty one named newName (the given name relative to
// the current folder); No keeps the load's own message. Once a directory
// is loaded, a rescue file newer than it is told of, and offered as the
// second directory when `mayOfferRescue` holds and the other slot is free.
// True when a directory was loaded or made; CurrentFon is the loaded one.
bool LoadWithNotices(Program& p, const LoadContext& l, std::string_view givenName,
                     std::string_view newName, bool intoFirstSlot, bool mayOfferRescue);
// Loads the first directory. When that fails: the load's own message, then
// FirstFonNotLoaded; once that is acknowledged the reason is kept for
// standard error and the start-up ends (false). A second name on the
// command line is then loaded into the second slot as Load new .FON would,
// the first staying current; when it cannot be, the first goes on alone.
bool LoadFirstDirectory(Program& p, const CommandLine& line);

}  // namespace drx
