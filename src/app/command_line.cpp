// The command line: switches and the name of the first directory, and what
// the options that end the run before the terminal is touched print.
#include <optional>
#include <string>
#include <vector>

#include "app/program.h"
#include "app/startup.h"
#include "base/cp437.h"

#ifndef DRX_PACKAGE_VERSION
#error "the build gives the package version (DRX_PACKAGE_VERSION)"
#endif

namespace drx {

const char kPackageVersion[] = DRX_PACKAGE_VERSION;

namespace {

// A byte the user typed, shown on standard error (often a terminal): a
// control character is written as \xNN so that it cannot act there.
std::string Shown(std::string_view arg) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : arg) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) {
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 0x0F];
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine c;
  bool optionsEnded = false;
  for (const std::string& arg : args) {
    if (optionsEnded) {
      c.fonFileName = arg;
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
      // A name stays as the user spelt it, in the host's bytes: the file
      // spelt so is the one meant, and any folder the host has can be named.
      c.fonFileName = arg;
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
  return "drx " + std::string(kPackageVersion) + " (" + kVersionLine + ")\n";
}

std::string HelpText() {
  return "Usage: drx [FILE] [/B] [/C] [/D] [/Q] [/S]\n"
         "       drx --help | --version\n"
         "Full-screen editor for Kolter dialing directories (.FON files).\n"
         "\n"
         "  FILE  the directory to load first (default KOLTER.FON; .FON is added)\n"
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
                    "drx: unknown option '" + Shown(line.unknownOption) + "'; try 'drx --help'\n"};
  if (line.help) return EarlyEnd{kExitNormal, HelpText(), ""};
  if (line.version) return EarlyEnd{kExitNormal, VersionText(), ""};
  return std::nullopt;
}

}  // namespace drx
