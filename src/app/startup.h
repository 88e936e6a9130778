#pragma once
// Start-up: the command line, the start-up sequence and the real host.
#include <string>
#include <vector>

#include "app/program.h"

namespace drx {

// What the command line asks for, before the program touches the screen.
struct CommandLine {
  std::string fonFileName = "KOLTER.FON";  // as given, in the host's bytes
  bool blackAndWhite = false;  // /B
  bool whiteOnBlue = false;    // /C
  bool dump = false;           // /D
  bool quiet = false;          // /Q
  bool noRetrace = false;      // /S
  bool help = false;           // --help
  bool version = false;        // --version
};
CommandLine ParseCommandLine(const std::vector<std::string>& args);

extern const char kVersionLine[];  // "DRX 4.2" ...
// --help and --version print and exit 0; no terminal, or one that cannot
// move its cursor: a line on stderr and exit 2; otherwise the whole program
// on the tty.
int RunOnRealHost(const std::vector<std::string>& args);

}  // namespace drx
