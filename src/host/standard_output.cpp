#include "host/standard_output.h"

#include <signal.h>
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
    data += n;
    bytes -= static_cast<std::size_t>(n);
  }
}

}  // namespace

void WriteStandardOutput(const char* data, std::size_t bytes) {
  WriteWhole(STDOUT_FILENO, data, bytes);
}

int WriteAndCloseStandardOutput(std::string_view text) {
  const char* data = text.data();
  std::size_t bytes = text.size();
  while (bytes > 0) {
    const ssize_t n = write(STDOUT_FILENO, data, bytes);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : ENOSPC;
    data += n;
    bytes -= static_cast<std::size_t>(n);
  }
  // A file system may report a failed write only at the close.
  if (close(STDOUT_FILENO) != 0 && errno != EINTR) return errno;
  return 0;
}

void EndAsBrokenPipe() {
  signal(SIGPIPE, SIG_DFL);
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  sigprocmask(SIG_UNBLOCK, &pipe, nullptr);
  raise(SIGPIPE);
  _exit(128 + SIGPIPE);
}

void WriteStandardError(std::string_view text) {
  WriteWhole(STDERR_FILENO, text.data(), text.size());
}

void EndProcessNow(int code) { _exit(code); }

}  // namespace drx
