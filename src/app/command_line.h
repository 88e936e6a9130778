#pragma once
// The command line: the switches and the first directory's name, and the
// options that print and end before the terminal is touched.
#include <optional>
#include <string>
#include <vector>

namespace drx {

// What the command line asks for, before the program touches the screen.
struct CommandLine {
  std::string fonFileName = "KOLTER.FON";        // as given, in the host's bytes
  std::optional<std::string> secondFonFileName;  // a second name: the second directory
  int names = 0;                                 // how many names were given
  bool blackAndWhite = false;                    // /B
  bool whiteOnBlue = false;                      // /C
  bool dump = false;                             // /D
  bool quiet = false;                            // /Q
  bool noRetrace = false;                        // /S (a terminal has no retrace to wait for)
  bool help = false;                             // --help, -h
  bool version = false;                          // --version, -V
  std::string unknownOption;                     // the first "--" option DRX does not know
};
CommandLine ParseCommandLine(const std::vector<std::string>& args);

extern const char kVersionLine[];     // "DRX 4.2" ...: the program's own
extern const char kPackageVersion[];  // "4.2.0": the release it is part of
std::string VersionText();            // what --version prints
std::string HelpText();               // what --help prints

// A run that ends before the terminal is touched: what it prints on each
// stream, and its exit code.
struct EarlyEnd {
  int exitCode = 0;
  std::string standardOutput;
  std::string standardError;
};
// An unknown "--" option is refused (exit 2, whatever else is given), and
// so are more than two names; else --help, then --version, print and end with 0; nothing: the
// editor runs.
std::optional<EarlyEnd> EndBeforeTerminal(const CommandLine& line);
// Prints what such a run prints and gives its exit code: 2, with a line on
// standard error, when standard output cannot be written or closed; a
// reader that has gone ends the process as SIGPIPE does.
int PrintEarlyEnd(const EarlyEnd& end);

}  // namespace drx
