/*
 * One loop over write(2) serves both output streams; an error other than EINTR drops the remaining
 * bytes.
 */
#include "host/standard_output.h"

#include <unistd.h>

#include <cerrno>

namespace drx {

namespace {

void WriteWhole(int fd, const char* data, std::size_t bytes) {
  while (bytes > 0) {
    ssize_t n = write(fd, data, bytes);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // After a short write the rest follows: 4 of 10 bytes taken leaves 6.
    data += n;
    bytes -= static_cast<std::size_t>(n);
  }
}

}  // namespace

void WriteStandardOutput(const char* data, std::size_t bytes) {
  WriteWhole(STDOUT_FILENO, data, bytes);
}

void WriteStandardError(std::string_view text) {
  WriteWhole(STDERR_FILENO, text.data(), text.size());
}

void EndProcessNow(int code) { _exit(code); }

}  // namespace drx
