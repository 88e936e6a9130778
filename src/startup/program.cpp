#include "startup/program.h"

namespace drx {

Program::Program(PlatformHost host) : CommandsState(host) {}

}  // namespace drx
