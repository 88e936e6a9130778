#include "host/program_stack.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

namespace drx {
namespace {

// Writes kBytes of stack below the caller with `value`.
template <std::size_t kBytes>
__attribute__((noinline)) std::uint8_t WriteStack(std::uint8_t value) {
  volatile std::uint8_t buffer[kBytes];
  for (std::size_t i = 0; i < kBytes; ++i) buffer[i] = value;
  return buffer[0];
}

std::size_t UsedBy(std::size_t stackBytes, const std::function<void()>& body) {
  ProgramStack stack(stackBytes);
  EXPECT_TRUE(stack.Valid());
  EXPECT_TRUE(stack.Run(body));
  return stack.Size() - stack.Untouched();
}

// The figure counts what the body wrote, near the top where the stack is
// marked, far below it, and on a stack smaller than the marked part; zeros
// written near the top count as well.
TEST(ProgramStack, UnusedIsWhatTheRunNeverWrote) {
  constexpr std::size_t kSlack = 32 * 1024;  // the thread's own frames
  struct Case {
    const char* what;
    std::size_t stack, wrote;
    std::function<void()> body;
  } cases[] = {
      {"48 KiB of 0x55", 8u << 20, 48 * 1024, [] { WriteStack<48 * 1024>(0x55); }},
      {"48 KiB of zeros", 8u << 20, 48 * 1024, [] { WriteStack<48 * 1024>(0); }},
      {"1 MiB of 0x55", 8u << 20, 1u << 20, [] { WriteStack<(1u << 20)>(0x55); }},
      {"16 KiB on a small stack", 64 * 1024, 16 * 1024, [] { WriteStack<16 * 1024>(0x55); }},
  };
  for (const Case& c : cases) {
    const std::size_t used = UsedBy(c.stack, c.body);
    EXPECT_GE(used, c.wrote) << c.what;
    EXPECT_LE(used, c.wrote + kSlack) << c.what;
  }
  // A run that writes little reports little.
  EXPECT_LE(UsedBy(8u << 20, [] {}), kSlack);
}

}  // namespace
}  // namespace drx
