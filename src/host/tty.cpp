#include "host/tty.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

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

namespace {

// fd2 is a descriptor of the same device as fd, or it is closed.
int KeepIfSameDevice(int fd, int fd2) {
  struct stat a, b;
  if (fd2 < 0) return -1;
  if (fstat(fd, &a) == 0 && fstat(fd2, &b) == 0 && S_ISCHR(b.st_mode) && a.st_rdev == b.st_rdev)
    return fd2;
  close(fd2);
  return -1;
}

}  // namespace

int OpenOwnTtyDescriptor(int fd) {
  constexpr int kFlags = O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
  if (const char* name = ttyname(fd)) {
    const int own = KeepIfSameDevice(fd, open(name, kFlags));
    if (own >= 0) return own;
  }
  return KeepIfSameDevice(fd, open("/dev/tty", kFlags));
}

bool WriteWithin(int fd, const char* data, std::size_t size, int stallMs) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n > 0) {
      data += n;
      size -= static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // poll's own limit is the stall: a signal that cuts it short starts
      // it again, which only a stream of signals could stretch.
      pollfd p{fd, POLLOUT, 0};
      const int ready = poll(&p, 1, stallMs);
      if (ready == 0) return false;
      if (ready < 0 && errno != EINTR) return false;
      if (ready > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL))) return false;
      continue;
    }
    return false;  // the terminal is gone
  }
  return true;
}

namespace {

struct StatLine {
  long ppid = 0, pgrp = 0;
};

// The parent and the group of a process, from its stat line (the name in
// brackets may hold anything, so the fields are counted after the last ')').
bool ReadStat(const char* pid, StatLine& out) {
  std::ifstream in(std::string("/proc/") + pid + "/stat");
  std::string line;
  if (!std::getline(in, line)) return false;
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos) return false;
  char state = 0;
  return std::sscanf(line.c_str() + close + 1, " %c %ld %ld", &state, &out.ppid, &out.pgrp) == 3;
}

}  // namespace

bool ProcessGroupOrphaned() {
  const pid_t group = getpgrp(), session = getsid(0);
  DIR* proc = opendir("/proc");
  if (!proc) return false;  // cannot tell: let the stop be tried
  bool orphaned = true;
  while (const dirent* e = readdir(proc)) {
    if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
    StatLine st;
    if (!ReadStat(e->d_name, st) || st.pgrp != group) continue;
    const pid_t parent = static_cast<pid_t>(st.ppid);
    if (parent > 0 && getpgid(parent) != group && getsid(parent) == session) {
      orphaned = false;
      break;
    }
  }
  closedir(proc);
  return orphaned;
}

}  // namespace drx
