#pragma once
// The process's standard output and error, and its end: written whole with
// write(2), so that the fatal-signal path may use them too.
#include <cstddef>
#include <string_view>

namespace drx {

// Standard output, written whole with write(2); safe in a signal handler.
void WriteStandardOutput(const char* data, std::size_t bytes);
inline void WriteStandardOutput(std::string_view text) {
  WriteStandardOutput(text.data(), text.size());
}
// The same for standard error.
void WriteStandardError(std::string_view text);
// Ends the process at once with the code (no exit steps, no buffers).
[[noreturn]] void EndProcessNow(int code);

}  // namespace drx
