/*
 * Both functions leave by throwing, so destructors run on the way out.
 */
#include "base/control.h"

namespace drx {

void ReturnToMainLoop() { throw ReturnToMainLoopSignal{}; }

// Inlined, it would report its caller's return address.
__attribute__((noinline)) void FailCheck(int errorNumber, const char* what) {
  auto address = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
  throw InternalFailure{errorNumber, address, what ? what : ""};
}

}  // namespace drx
