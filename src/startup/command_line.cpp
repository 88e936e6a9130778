// The command line: switches and the name of the first directory.
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "startup/startup.h"

namespace drx {

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine c;
  for (const std::string& raw : args) {
    if (raw == "--help") {
      c.help = true;
      continue;
    }
    if (raw == "--version") {
      c.version = true;
      continue;
    }
    std::optional<std::string> converted = Utf8ToCp437(raw);
    if (!converted) {
      // No DOS name can hold it, so no such file can be found.
      c.fonFileName = UpCase437(raw);
      c.nameUnusable = true;
      continue;
    }
    const std::string arg = UpCase437(*converted);
    // On this host an absolute path begins with "/", so only "/" and one
    // character is a switch there; "-" switches take any length.
    const bool isSwitch = (arg.size() == 2 && arg[0] == '/') || (arg.size() >= 2 && arg[0] == '-');
    if (!isSwitch) {
      c.fonFileName = arg;
      c.nameUnusable = false;
      continue;
    }
    switch (arg[1]) {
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
