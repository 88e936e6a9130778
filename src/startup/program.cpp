/*
 * Points a new program's hooks at stdout and stderr; printing appends to the kept string first,
 * then calls the hook.
 */
#include "startup/program.h"

#include <cstdio>

namespace drx {

Program::Program(PlatformHost host) : CommandsState(host) {
  printHook = [](std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
  };
  errorHook = [](std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
  };
}

void Print(Program& p, std::string_view text) {
  p.standardOutput.append(text);
  // Calling an empty std::function throws, so without a hook the text is only kept.
  if (p.printHook) p.printHook(text);
}

void PrintError(Program& p, std::string_view text) {
  p.standardError.append(text);
  if (p.errorHook) p.errorHook(text);
}

}  // namespace drx
