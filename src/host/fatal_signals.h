#pragma once
// The fatal signals (a fault, an overflowed stack, an abort): caught on an
// alternate stack so that the exit handler can still put the terminal back
// and write its report.
#include <cstdint>
#include <string_view>

namespace drx {

class ProgramStack;

enum class FatalKind { Fault, StackExhausted, Arithmetic, IllegalInstruction, Bus, Abort };
struct FatalSignal {
  FatalKind kind = FatalKind::Fault;
  std::uintptr_t codeAddress = 0;  // the instruction that failed, when known
};
// Called on the failing thread, on an alternate signal stack; must only do
// what is safe there and must not return (it ends the process).
using FatalHandler = void (*)(const FatalSignal&);

// Catches SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT for handler, with
// guard (when given) telling a stack overflow from another fault. Remove
// puts back the handlers that were there before.
void InstallFatalHandlers(FatalHandler handler, const ProgramStack* guard);
void RemoveFatalHandlers();
// What to write to standard error should the handler fault again before
// it has written its own report (a look at damaged memory): text that
// stays valid until it is replaced; none: nothing.
void SetFatalFallback(std::string_view text);

// The address relative to the start of the loaded image holding it, so the
// figure is the same on every run.
std::uintptr_t ImageOffset(std::uintptr_t address);

}  // namespace drx
