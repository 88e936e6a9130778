/*
 * Stateless tty calls: raw settings are computed as a copy and take effect only through
 * ApplyTtySettings.
 */
#include "host/tty.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

namespace drx {

termios RawSettings(const termios& saved) {
  struct termios raw = saved;
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | BRKINT | ISTRIP | IGNCR | PARMRK);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN | ECHONL);
  raw.c_cflag |= CS8;
  // A read blocks until at least one byte arrives, with no timeout.
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

bool ApplyTtySettings(int fd, int when, const termios& settings) {
  int set;
  while ((set = tcsetattr(fd, when, &settings)) != 0 && errno == EINTR) {
  }
  return set == 0;
}

TtySize WindowSize(int fd) {
  struct winsize ws;
  if (fd < 0 || ioctl(fd, TIOCGWINSZ, &ws) != 0) return {};
  return {ws.ws_row, ws.ws_col};
}

// On failure tcgetpgrp gives -1, which no group has, so a non-tty counts as background.
bool InForeground(int fd) { return tcgetpgrp(fd) == getpgrp(); }

}  // namespace drx
