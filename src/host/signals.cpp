#include "host/signals.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <iterator>

#include "host/tty.h"

namespace drx {

namespace {

// Everything a signal handler may touch lives here, prepared in advance.
volatile sig_atomic_t gResized = 0;
volatile sig_atomic_t gSignal = 0;
int gWakeRead = -1, gWakeWrite = -1;  // the self-pipe that ends a poll
volatile sig_atomic_t gActive = 0;    // the tty is in our hands
// Given back for a stop (job control); taken again when the process goes on
// in the foreground. Whoever clears it takes the tty back, exactly once.
std::atomic<bool> gSuspended{false};
static_assert(std::atomic<bool>::is_always_lock_free);
// Counts the stops, so that a frame cut by one is not finished afterwards.
volatile sig_atomic_t gStops = 0;
// The stop itself is over (the process went on): until then the tty must
// not be taken back, however it looks.
volatile sig_atomic_t gStopOver = 1;
int gOutFd = -1, gInFd = -1;
struct termios gSaved, gRaw;
char gStartSequence[128];
std::size_t gStartLength = 0;
char gEndSequence[128];
std::size_t gEndLength = 0;

// Every signal whose default is to end the process (with a core or
// without) and that nothing else here handles ends the program as SIGTERM
// does: the handler only notes it, and the key reader then ends with
// 128 + n, the unwinding putting the terminal back; left to the default,
// any of them would leave the tty raw, without echo, on the alternate
// screen. SIGINT and SIGQUIT too: ^C and ^\ are keys here, so these come
// from outside. The faults (SIGSEGV and the like) end through the failure
// report instead, and the stops are job control. The real-time signals
// SIGRTMIN..SIGRTMAX join these when the terminal is taken.
constexpr int kEnding[] = {
    SIGTERM,   SIGHUP,  SIGINT, SIGQUIT, SIGUSR1,   SIGUSR2, SIGALRM,
    SIGPIPE,   SIGXCPU, SIGSYS, SIGTRAP, SIGVTALRM, SIGPROF, SIGIO,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};
// The signals taken over at Start and what was there before, given back by
// Stop: SIGWINCH, the ending ones, and SIGXFSZ, which is ignored so that a
// write past the file size limit fails (the save reports it) instead of
// ending the program in the middle of a save.
int gTaken[NSIG];
struct sigaction gPrevious[NSIG];
std::size_t gTakenCount = 0;
constexpr int kJobControl[] = {SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT};
struct sigaction gPreviousJob[sizeof kJobControl / sizeof kJobControl[0]];

void Wake() {
  if (gWakeWrite >= 0) {
    const int saved = errno;
    const char b = 0;
    [[maybe_unused]] ssize_t n = write(gWakeWrite, &b, 1);
    errno = saved;
  }
}

// Set while the program writes its rescue files on the way out: a further
// ending signal then ends the process at once. A hang-up after a hang-up or
// the end of input is the same loss of the terminal (the kernel and the
// shell each send one) and lets the rescue go on.
volatile sig_atomic_t gEndAtOnce = 0;
volatile sig_atomic_t gHangupIsSame = 0;
// An ending signal that came after the first, before the rescue began.
volatile sig_atomic_t gLaterSignal = 0;

bool EndsAtOnce(int sig) { return !(sig == SIGHUP && gHangupIsSame); }

[[noreturn]] void EndNow(int sig) {
  RestoreTtyNow();
  _exit(128 + sig);
}

extern "C" void OnSignal(int sig) {
  if (sig == SIGWINCH) {
    gResized = 1;
  } else if (gEndAtOnce && EndsAtOnce(sig)) {
    EndNow(sig);
  } else if (gSignal == 0) {
    gSignal = sig;
  } else if (gLaterSignal == 0 && sig != gSignal) {
    gLaterSignal = sig;
  }
  Wake();
}

// Writes everything, looping over short writes and EINTR. A frame (stops
// set) is abandoned when the tty is given back in the middle of it: the rest
// would land on the shell's screen, and the terminal is repainted anyway.
void WriteAll(int fd, const char* data, std::size_t size, const sig_atomic_t* stops = nullptr) {
  while (size > 0) {
    if (stops && (!gActive || gStops != *stops)) return;
    const ssize_t n = write(fd, data, size);
    if (n > 0) {
      data += n;
      size -= static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{fd, POLLOUT, 0};
      poll(&p, 1, 100);
    } else {
      return;  // the terminal is gone; nothing more can be shown
    }
  }
}

// Takes the tty again after a stop, when the process is in the foreground:
// raw mode, the alternate screen, and a repaint from the cells. In the
// background (continued with bg) it stays off the tty until it is in the
// foreground again.
void Resume() {
  // Still away while in the background: the flag never drops meanwhile,
  // for the reader watches it.
  if (!gSuspended || !InForeground(gInFd)) return;
  if (!gSuspended.exchange(false)) return;
  ApplyTtySettings(gInFd, TCSAFLUSH, gRaw);
  WriteAll(gOutFd, gStartSequence, gStartLength);
  gActive = 1;
  gResized = 1;
  Wake();
}

// A stop from outside (^Z is a key here, so it is kill, or a read or a
// write from the background): the terminal is put back as at the end, the
// process stops with the default action, and goes on where it was.
extern "C" void OnStop(int sig) {
  const int savedErrno = errno;
  if (gActive) {
    gStopOver = 0;
    gActive = 0;
    gStops = gStops + 1;
    gSuspended = true;
    WriteAll(gOutFd, gEndSequence, gEndLength);
    ApplyTtySettings(gInFd, TCSADRAIN, gSaved);
    Wake();  // a reader waiting on the tty looks again: it is not ours now
  }
  struct sigaction stop, ours;
  std::memset(&stop, 0, sizeof stop);
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  sigaction(sig, &stop, &ours);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  raise(sig);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);  // the process stops here
  sigaction(sig, &ours, nullptr);
  // Going on. An orphaned process group is never stopped by these signals,
  // so this may come at once, with no SIGCONT.
  gStopOver = 1;
  Resume();
  errno = savedErrno;
}

extern "C" void OnContinue(int) {
  const int savedErrno = errno;
  gStopOver = 1;
  if (gSuspended) {
    Resume();
  } else if (gActive && InForeground(gInFd)) {
    // Stopped by a signal that cannot be caught: the shell may have changed
    // the settings and written over the screen meanwhile.
    ApplyTtySettings(gInFd, TCSADRAIN, gRaw);
    gResized = 1;
    Wake();
  }
  errno = savedErrno;
}

void DrainWakePipe() {
  char buf[64];
  while (gWakeRead >= 0 && read(gWakeRead, buf, sizeof buf) > 0) {
  }
}

void Take(int sig, const struct sigaction& action) {
  if (gTakenCount >= std::size(gTaken)) return;
  // A number the C library keeps for itself is refused; it stays as it is.
  if (sigaction(sig, &action, &gPrevious[gTakenCount]) == 0) gTaken[gTakenCount++] = sig;
}

void TakeSignals() {
  gTakenCount = 0;
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  Take(SIGWINCH, sa);
  for (const int sig : kEnding) Take(sig, sa);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) Take(sig, sa);
  struct sigaction ignore = sa;
  ignore.sa_handler = SIG_IGN;
  Take(SIGXFSZ, ignore);
}

void GiveBackSignals() {
  for (std::size_t i = 0; i < gTakenCount; ++i) sigaction(gTaken[i], &gPrevious[i], nullptr);
  gTakenCount = 0;
}

}  // namespace

bool PrepareTtySignals(int inFd, int outFd, const termios& saved, const termios& raw,
                       std::string_view start, std::string_view end) {
  int pipeFds[2];
  if (pipe2(pipeFds, O_NONBLOCK | O_CLOEXEC) != 0) return false;

  // Everything the emergency path needs is in place before the tty changes.
  gStartLength = std::min(start.size(), sizeof gStartSequence);
  std::memcpy(gStartSequence, start.data(), gStartLength);
  gEndLength = std::min(end.size(), sizeof gEndSequence);
  std::memcpy(gEndSequence, end.data(), gEndLength);
  gSaved = saved;
  gRaw = raw;
  gSuspended = false;
  gStopOver = 1;
  gInFd = inFd;
  gOutFd = outFd;
  gWakeRead = pipeFds[0];
  gWakeWrite = pipeFds[1];
  gResized = 0;
  gSignal = 0;
  gLaterSignal = 0;
  gEndAtOnce = 0;

  TakeSignals();
  return true;
}

void AbandonTtySignals() {
  GiveBackSignals();
  close(gWakeRead);
  close(gWakeWrite);
  gWakeRead = gWakeWrite = -1;
}

void TakeJobControl() {
  gActive = 1;
  // The other stop signals wait while one is handled, so that giving the
  // tty back from the background never stops half-way.
  struct sigaction job;
  std::memset(&job, 0, sizeof job);
  sigemptyset(&job.sa_mask);
  for (const int sig : kJobControl) sigaddset(&job.sa_mask, sig);
  // No SA_RESTART: a read cut by a stop must come back to the poll, where a
  // repaint can get through, instead of waiting on for the next key.
  job.sa_flags = 0;
  for (std::size_t i = 0; i < std::size(kJobControl); ++i) {
    job.sa_handler = kJobControl[i] == SIGCONT ? OnContinue : OnStop;
    sigaction(kJobControl[i], &job, &gPreviousJob[i]);
  }
}

void RestoreTtyNow() {
  if (!gActive) return;
  gActive = 0;
  WriteAll(gOutFd, gEndSequence, gEndLength);
  ApplyTtySettings(gInFd, TCSADRAIN, gSaved);
}

void EndOnNextSignal() {
  gHangupIsSame = gSignal == 0 || gSignal == SIGHUP;
  gEndAtOnce = 1;
  if (gLaterSignal != 0 && EndsAtOnce(gLaterSignal)) EndNow(gLaterSignal);
}

void ReleaseTtySignals() {
  for (std::size_t i = 0; i < std::size(kJobControl); ++i)
    sigaction(kJobControl[i], &gPreviousJob[i], nullptr);
  // Stopped and sent to the background, the tty was given back already.
  gSuspended = false;
  gStopOver = 1;
  RestoreTtyNow();
  GiveBackSignals();
  const int r = gWakeRead, w = gWakeWrite;
  gWakeRead = gWakeWrite = -1;
  close(r);
  close(w);
  // The signal has done its work (the program is ending); a later start
  // begins afresh.
  gSignal = 0;
  gLaterSignal = 0;
  gEndAtOnce = 0;
  gResized = 0;
}

bool TtyHeld() { return gActive != 0; }

bool TtyGivenBack() { return gSuspended; }

void ResumeIfContinued() {
  if (gSuspended && gStopOver) Resume();
}

void WriteTtyFrame(int fd, std::string_view bytes) {
  const sig_atomic_t stops = gStops;
  WriteAll(fd, bytes.data(), bytes.size(), &stops);
}

int WakeDescriptor() { return gWakeRead; }

void DrainWake() { DrainWakePipe(); }

int PendingEndSignal() { return gSignal; }

bool ResizePending() { return gResized != 0; }

bool TakeResizeFlag() {
  if (!gResized) return false;
  gResized = 0;
  return true;
}

}  // namespace drx
