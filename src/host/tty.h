#pragma once
// The tty itself: the raw settings DRX runs under, putting settings in
// force, the window size, whether this process is in its foreground, a
// descriptor of its own, and writes that give up on a terminal that does
// not read.
#include <termios.h>

#include <cstddef>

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

// A descriptor of the same tty as fd, opened anew (from its name, else
// /dev/tty when that is the same device) non-blocking, close-on-exec and
// without making it the controlling tty; -1 when there is none. Being a
// file description of its own, its O_NONBLOCK never reaches the shell's.
int OpenOwnTtyDescriptor(int fd);

// Writes what fd takes, looping over short writes and EINTR; on a
// non-blocking descriptor that takes nothing, waits for it to take more,
// giving up once it has taken nothing for stallMs. True when all was
// written. Safe in a signal handler.
bool WriteWithin(int fd, const char* data, std::size_t size, int stallMs);

// The group of this process is orphaned: no member has a parent in another
// group of the same session, so that a stop signal to it is dropped (there
// would be nobody to continue it).
bool ProcessGroupOrphaned();

}  // namespace drx
