#pragma once
// A stack of the program's own, so that the stack report measures what a
// run really used and a stack overflow is told apart from other faults.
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

}  // namespace drx
