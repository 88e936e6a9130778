// The command line: switches and the name of the first directory, and what
// the options that end the run before the terminal is touched print.
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/exit_handler.h"
#include "app/program.h"
#include "base/cp437.h"
#include "base/display_escape.h"
#include "host/standard_output.h"

#ifndef DRX_PACKAGE_VERSION
#error "the build gives the package version (DRX_PACKAGE_VERSION)"
#endif
#ifndef DRX_COPYRIGHT
#error "the build gives the copyright line of LICENSE (DRX_COPYRIGHT)"
#endif

namespace drx {

// The character 0xE1 of the PC character set, as its UTF-8 glyph.
const char kVersionLine[] = "DRX 4.2\xC3\x9F 5-13-90";
const char kPackageVersion[] = DRX_PACKAGE_VERSION;

namespace {

// The lines of --version under the first, as GNU tools print them: the
// holder LICENSE names and the licence it grants.
constexpr const char kVersionTail[] = DRX_COPYRIGHT
    "\n"
    "License MIT: <https://opensource.org/licenses/MIT>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

constexpr int kExitCannotPrint = 2;

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine c;
  bool optionsEnded = false;
  for (const std::string& arg : args) {
    // A name stays as the user spelt it, in the host's bytes: the file
    // spelt so is the one meant, and any folder the host has can be named.
    // The first is the directory shown; a second is loaded beside it.
    const auto name = [&c](const std::string& given) {
      if (c.names == 0) c.fonFileName = given;
      if (c.names == 1) c.secondFonFileName = given;
      ++c.names;
    };
    if (optionsEnded) {
      name(arg);
      continue;
    }
    if (arg == "--") {  // what follows is a name, even "-q" or "/B"
      optionsEnded = true;
      continue;
    }
    if (arg == "--help" || arg == "-h") {
      c.help = true;
      continue;
    }
    if (arg == "--version" || arg == "-V") {
      c.version = true;
      continue;
    }
    // A long option DRX does not know is a mistake to be told of, not a
    // switch named "-": "--colour" must not start the editor in black and
    // white or not at all.
    if (arg.size() > 2 && arg[0] == '-' && arg[1] == '-') {
      if (c.unknownOption.empty()) c.unknownOption = arg;
      continue;
    }
    // On this host an absolute path begins with "/", so only "/" and one
    // character is a switch there; "-" switches take any length.
    const bool isSwitch = (arg.size() == 2 && arg[0] == '/') || (arg.size() >= 2 && arg[0] == '-');
    if (!isSwitch) {
      name(arg);
      continue;
    }
    switch (UpCase437(static_cast<std::uint8_t>(arg[1]))) {
      case 'B': c.blackAndWhite = true; break;
      case 'C': c.whiteOnBlue = true; break;
      case 'D': c.dump = true; break;
      case 'Q': c.quiet = true; break;
      case 'S': c.noRetrace = true; break;
      default: break;  // other letters mean nothing
    }
  }
  return c;
}

std::string VersionText() {
  return "drx " + std::string(kPackageVersion) + " (" + std::string(ShownVersionLine()) + ")\n" +
         kVersionTail;
}

std::string HelpText() {
  return "Usage: drx [FILE [FILE2]] [/B] [/C] [/D] [/Q] [/S]\n"
         "       drx --help | --version\n"
         "Full-screen editor for Kolter dialing directories (.FON files).\n"
         "\n"
         "  FILE  the directory to load first (default KOLTER.FON; .FON is added);\n"
         "        one that does not exist is made anew if you answer Y\n"
         "  FILE2 a second directory, loaded beside it (sWitch shows it)\n"
         "  /B    white on black          /C  white on blue\n"
         "  /D    print the heap figures at the end\n"
         "  /Q    quiet: no beeps         /S  no retrace wait\n"
         "  Switches may also be written with \"-\" (-q, -b ...).\n"
         "  -h, --help     print this help and exit\n"
         "  -V, --version  print the version and exit\n"
         "  --             end of the switches: a FILE after it may begin with - or /\n"
         "\n"
         "KOLTER names the directory of Kolter's files; KOLTER.CNF and DRX.HLP are\n"
         "looked for there, then in the current directory, beside drx and along PATH.\n"
         "DRX reads FILE.FON, KOLTER.CNF and DRX.HLP; a save writes FILE.FON through a\n"
         "temporary FILE.DRX and keeps the previous file as FILE.BAQ.\n"
         "\n"
         "The keys, the files and the exit codes: drx(1), \"man drx\".\n";
}

std::optional<EarlyEnd> EndBeforeTerminal(const CommandLine& line) {
  // A mistyped option is told of whatever else is asked for, so that it
  // is never taken for something it is not.
  if (!line.unknownOption.empty())
    return EarlyEnd{kExitBadOption, "",
                    "drx: unknown option '" + EscapeForDisplay(line.unknownOption, OutputIsUtf8()) +
                        "'; try 'drx --help'\n"};
  if (line.names > 2)
    return EarlyEnd{kExitBadOption, "",
                    "drx: too many names: DRX holds two directories at most; try 'drx --help'\n"};
  if (line.help) return EarlyEnd{kExitNormal, HelpText(), ""};
  if (line.version) return EarlyEnd{kExitNormal, VersionText(), ""};
  return std::nullopt;
}

int PrintEarlyEnd(const EarlyEnd& end) {
  if (!end.standardOutput.empty()) {
    const int error = WriteAndCloseStandardOutput(end.standardOutput);
    // A reader that has gone (`drx --help | true`) ends the run as SIGPIPE
    // would have, without a word; any other failure is one.
    if (error == EPIPE) EndAsBrokenPipe();
    if (error != 0) {
      WriteStandardError("drx: standard output: cannot be written (" +
                         std::string(std::strerror(error)) + ")\n");
      return kExitCannotPrint;
    }
  }
  WriteStandardError(end.standardError);
  return end.exitCode;
}

}  // namespace drx
