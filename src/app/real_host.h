#pragma once
// The program on the real host: the tty, the real clock, the host's files
// and as much heap as the host gives.
#include <string>
#include <vector>

namespace drx {

// Options that end at once print and exit; no terminal, or one that cannot
// move its cursor: a line on stderr and exit 2; otherwise the whole program
// on the tty.
int RunOnRealHost(const std::vector<std::string>& args);

}  // namespace drx
