// The command line: switches and the name of the first directory.
#include <string>
#include <vector>

#include "app/startup.h"
#include "platform/cp437.h"

namespace drx {

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine c;
  for (const std::string& arg : args) {
    if (arg == "--help") {
      c.help = true;
      continue;
    }
    if (arg == "--version") {
      c.version = true;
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

}  // namespace drx
