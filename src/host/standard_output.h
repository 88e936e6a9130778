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
// Standard error, written whole; once an ending signal has come, as
// WriteStandardErrorWithin with kRestoreStallMs, so that the end never
// waits on a terminal (or a pipe) that does not read.
void WriteStandardError(std::string_view text);
// Standard error for as long as it takes the bytes, giving up once it has
// taken nothing for stallMs; never blocking on it, and without changing
// the descriptor the shell shares (a new description of the same file is
// opened for it where it is not a regular file). Safe in a signal handler.
void WriteStandardErrorWithin(const char* data, std::size_t bytes, int stallMs);
// Ends the process at once with the code (no exit steps, no buffers).
[[noreturn]] void EndProcessNow(int code);

}  // namespace drx
