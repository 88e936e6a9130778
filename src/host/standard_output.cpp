#include "host/standard_output.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "host/signals.h"
#include "host/tty.h"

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
  if (EndingSignal() != 0) {
    WriteStandardErrorWithin(text.data(), text.size(), kRestoreStallMs);
    return;
  }
  WriteWhole(STDERR_FILENO, text.data(), text.size());
}

void WriteStandardErrorWithin(const char* data, std::size_t bytes, int stallMs) {
  struct stat st;
  if (fstat(STDERR_FILENO, &st) != 0) return;
  // A file on a disk never holds a write back for a reader (and a
  // description of its own would write at its own offset).
  if (S_ISREG(st.st_mode) || S_ISBLK(st.st_mode)) {
    WriteWhole(STDERR_FILENO, data, bytes);
    return;
  }
  const int flags = fcntl(STDERR_FILENO, F_GETFL);
  if (flags >= 0 && (flags & O_NONBLOCK)) {
    WriteWithin(STDERR_FILENO, data, bytes, stallMs);
    return;
  }
  // A tty, a pipe, a FIFO: opened again, non-blocking.
  const int own = open("/proc/self/fd/2", O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (own >= 0) {
    WriteWithin(own, data, bytes, stallMs);
    close(own);
    return;
  }
  // Nothing else to be had (a socket): what it takes while it says it has
  // room, a little at a time.
  while (bytes > 0) {
    pollfd p{STDERR_FILENO, POLLOUT, 0};
    if (poll(&p, 1, stallMs) <= 0 || !(p.revents & POLLOUT)) return;
    const ssize_t n = write(STDERR_FILENO, data, std::min<std::size_t>(bytes, 512));
    if (n <= 0 && errno != EINTR) return;
    if (n > 0) {
      data += n;
      bytes -= static_cast<std::size_t>(n);
    }
  }
}

void EndProcessNow(int code) { _exit(code); }

}  // namespace drx
