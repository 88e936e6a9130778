/*
 * Builds a snapshot of the running process: the environment is copied into a map, the program's
 * folder is cut from the /proc/self/exe link, and currentDir stays empty.
 */
#include "host/host_process.h"

#include <unistd.h>

#include <string_view>

extern char** environ;

namespace drx {

namespace {

std::string ProgramFolder() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  // readlink writes no terminating null, so n gives the length.
  std::string path(buf, static_cast<std::size_t>(n));
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  // The root keeps its slash: "/drx" gives "/", "/opt/drx" gives "/opt".
  path.resize(slash == 0 ? 1 : slash);
  return path;
}

}  // namespace

HostProcess ThisProcess() {
  HostProcess p;
  for (char** e = environ; e && *e; ++e) {
    const std::string_view entry = *e;
    const std::size_t equals = entry.find('=');
    if (equals == std::string_view::npos) continue;
    // The first of two entries of one name is the one getenv finds.
    p.environment.emplace(std::string(entry.substr(0, equals)),
                          std::string(entry.substr(equals + 1)));
  }
  p.programDir = ProgramFolder();
  return p;
}

}  // namespace drx
