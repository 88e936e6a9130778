// Wires the real host layer to the program and returns its exit code.
#include <string>
#include <vector>

#include "app/real_host.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return drx::RunOnRealHost(args);
}
