#pragma once
// Process services the exit handler stands on: a stack of the program's own
// (so the stack report measures real use), the fatal signals, and writes to
// standard output that are safe inside a signal handler.
#include <cstddef>
#include <cstdint>
#include <functional>

namespace drx {

// Mapped memory with an inaccessible guard page below it, its top filled
// with 0xAA when made. The program runs on it on a thread of its own.
class ProgramStack {
 public:
  explicit ProgramStack(std::size_t bytes);
  ~ProgramStack();
  ProgramStack(const ProgramStack&) = delete;
  ProgramStack& operator=(const ProgramStack&) = delete;

  bool Valid() const { return base_ != nullptr; }
  std::size_t Size() const { return size_; }
  // Runs body on this stack and waits for it to end. False when no thread
  // could be started (body has not run). body must not let anything escape.
  bool Run(const std::function<void()>& body);
  // Bytes from the lowest address upward that still hold 0xAA.
  std::size_t Untouched() const;
  // Whether a faulting address lies in the guard page (the stack ran out).
  bool InGuard(std::uintptr_t address) const;

 private:
  std::uint8_t* mapping_ = nullptr;
  std::size_t mappingSize_ = 0;
  std::uint8_t* base_ = nullptr;
  std::size_t size_ = 0;
};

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

// Standard output, written whole with write(2); safe in a signal handler.
void WriteStandardOutput(const char* data, std::size_t bytes);
// Ends the process at once with the code (no exit steps, no buffers).
[[noreturn]] void EndProcessNow(int code);
// The address relative to the start of the loaded image holding it, so the
// figure is the same on every run.
std::uintptr_t ImageOffset(std::uintptr_t address);

}  // namespace drx
