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
// Standard output written whole and then closed, for a run that ends once
// it has printed: 0, or the errno of the write or the close that failed
// (EPIPE when nothing reads it any more and SIGPIPE is ignored).
int WriteAndCloseStandardOutput(std::string_view text);
// Ends the process as SIGPIPE's default action does, quietly: for a writer
// whose reader has gone while the signal was ignored.
[[noreturn]] void EndAsBrokenPipe();
// The same for standard error.
void WriteStandardError(std::string_view text);
// Ends the process at once with the code (no exit steps, no buffers).
[[noreturn]] void EndProcessNow(int code);

}  // namespace drx
