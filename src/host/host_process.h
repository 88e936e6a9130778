#pragma once
// What the file layer takes from the process it runs in: the folder
// relative names start from, the environment, and the folder of the running
// program, all in the host's bytes.
#include <functional>
#include <map>
#include <string>

namespace drx {

struct HostProcess {
  std::string currentDir;  // host path; empty: the process's working directory
  std::map<std::string, std::string, std::less<>> environment;
  std::string programDir;  // the folder of the running binary; empty when unknown
};

// This process's: its working directory, its environment, and the folder of
// /proc/self/exe.
HostProcess ThisProcess();

}  // namespace drx
