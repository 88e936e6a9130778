#pragma once
// The tty itself: the raw settings DRX runs under, putting settings in
// force, the window size, and whether this process is in its foreground.
#include <termios.h>

namespace drx {

// The tty's own settings made raw: no line editing, echo, signals from keys,
// flow control or output processing; 8 bits, one byte at a time.
termios RawSettings(const termios& saved);
// tcsetattr, tried again after EINTR; false when it fails. Safe in a signal
// handler.
bool ApplyTtySettings(int fd, int when, const termios& settings);

struct TtySize {
  int rows = 0, columns = 0;  // 0: the tty cannot tell
};
TtySize WindowSize(int fd);

// This process's group is the tty's foreground group. Safe in a signal
// handler.
bool InForeground(int fd);

}  // namespace drx
