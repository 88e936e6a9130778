#include "host/signals.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <semaphore.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <iterator>

#include "host/standard_output.h"
#include "host/tty.h"

namespace drx {

namespace {

// Everything a signal handler may touch lives here, prepared in advance.
volatile sig_atomic_t gResized = 0;
// The first ending signal; the later ones are only counted. Two may be
// handled at once on two threads: the one that sets it first is the first.
std::atomic<int> gSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);
volatile sig_atomic_t gDroppedSignals = 0;
// The first ending signal, kept past the release for the way out.
volatile sig_atomic_t gEndingSignal = 0;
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
// gOutFd is the tty's own descriptor (non-blocking) when one could be
// opened, else the output descriptor given; gOwnFd is that descriptor of
// our own, to be closed at the release.
int gOutFd = -1, gInFd = -1, gOwnFd = -1;
struct termios gSaved, gRaw;
char gStartSequence[128];
std::size_t gStartLength = 0;
char gEndSequence[160];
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

// The watchdog: a thread of its own (SIGALRM would be an ending signal
// itself) that the first ending signal starts; it ends the process when
// the end has not come within the limit (a rescue stuck on a network disk).
sem_t gWatchStart, gWatchCancel;
pthread_t gWatchThread;
bool gWatchRunning = false;
volatile sig_atomic_t gWatchQuit = 0;
int gEndTimeLimitMs = kEndTimeLimitMs;

void Wake() {
  if (gWakeWrite >= 0) {
    const int saved = errno;
    const char b = 0;
    [[maybe_unused]] ssize_t n = write(gWakeWrite, &b, 1);
    errno = saved;
  }
}

bool IsEnding(int sig) {
  if (sig >= SIGRTMIN && sig <= SIGRTMAX) return true;
  return std::find(std::begin(kEnding), std::end(kEnding), sig) != std::end(kEnding);
}

extern "C" void OnSignal(int sig) {
  if (sig == SIGWINCH) {
    gResized = 1;
  } else if (int none = 0; gSignal.compare_exchange_strong(none, sig)) {
    gEndingSignal = sig;
    const int saved = errno;
    sem_post(&gWatchStart);
    errno = saved;
  } else {
    // The end is under way, and the first signal decides it.
    gDroppedSignals = gDroppedSignals + 1;
  }
  Wake();
}

// Writes a decimal number into text; returns its length.
std::size_t Decimal(char* text, int value) {
  char digits[12];
  std::size_t n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0 && n < sizeof digits);
  for (std::size_t i = 0; i < n; ++i) text[i] = digits[n - 1 - i];
  return n;
}

// What the watchdog says before it ends the process, built without taking
// memory: the rescue's own lines never came.
void SayEndTookTooLong(int sig) {
  char line[200];
  std::size_t n = 0;
  const auto add = [&](const char* text) {
    const std::size_t len = std::min(std::strlen(text), sizeof line - n);
    std::memcpy(line + n, text, len);
    n += len;
  };
  add("drx: the end after signal ");
  n += Decimal(line + n, sig);
  add(" did not finish within ");
  n += Decimal(line + n, gEndTimeLimitMs / 1000 > 0 ? gEndTimeLimitMs / 1000 : 1);
  add(" s; unsaved changes may not have been kept\n");
  WriteStandardErrorWithin(line, n, kRestoreStallMs);
}

timespec AfterMs(int ms) {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  t.tv_sec += ms / 1000;
  t.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
  if (t.tv_nsec >= 1000000000L) {
    t.tv_sec += 1;
    t.tv_nsec -= 1000000000L;
  }
  return t;
}

void* WatchdogMain(void*) {
  while (sem_wait(&gWatchStart) != 0 && errno == EINTR) {
  }
  if (gWatchQuit) return nullptr;
  const timespec deadline = AfterMs(gEndTimeLimitMs);
  while (sem_clockwait(&gWatchCancel, CLOCK_MONOTONIC, &deadline) != 0) {
    if (errno != EINTR) break;  // the time is up
  }
  if (gWatchQuit) return nullptr;
  const int sig = gSignal.load() != 0 ? gSignal.load() : static_cast<int>(gEndingSignal);
  RestoreTtyNow();
  SayEndTookTooLong(sig);
  _exit(128 + sig);
}

// The ending signals, the real-time ones included.
sigset_t EndingSet() {
  sigset_t set;
  sigemptyset(&set);
  for (const int sig : kEnding) sigaddset(&set, sig);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) sigaddset(&set, sig);
  return set;
}

// The signal mask of the thread that took the tty, as it was before.
sigset_t gCallerMask;
bool gCallerMaskChanged = false;

// The watchdog's thread is the one that takes the ending signals: every
// other thread of the program (the one that takes the tty, and those it
// starts afterwards) blocks them. Handled one after another on one thread,
// the first one taken is the first one noted; on several threads at once,
// a later one could be noted first.
void StartWatchdog() {
  gWatchQuit = 0;
  if (sem_init(&gWatchStart, 0, 0) != 0) return;
  if (sem_init(&gWatchCancel, 0, 0) != 0) {
    sem_destroy(&gWatchStart);
    return;
  }
  const sigset_t ending = EndingSet();
  sigset_t watch, before;
  sigfillset(&watch);
  for (int sig = 1; sig < NSIG; ++sig)
    if (sigismember(&ending, sig) == 1) sigdelset(&watch, sig);
  pthread_sigmask(SIG_SETMASK, &watch, &before);
  gWatchRunning = pthread_create(&gWatchThread, nullptr, WatchdogMain, nullptr) == 0;
  sigset_t mine = before;
  if (gWatchRunning)
    for (int sig = 1; sig < NSIG; ++sig)
      if (sigismember(&ending, sig) == 1) sigaddset(&mine, sig);
  pthread_sigmask(SIG_SETMASK, &mine, nullptr);
  gCallerMask = before;
  gCallerMaskChanged = gWatchRunning;
  if (!gWatchRunning) {
    sem_destroy(&gWatchStart);
    sem_destroy(&gWatchCancel);
  }
}

// After the handlers are given back (or the ending signals left ignored,
// which drops any still pending).
void RestoreCallerMask() {
  if (gCallerMaskChanged) pthread_sigmask(SIG_SETMASK, &gCallerMask, nullptr);
  gCallerMaskChanged = false;
}

void StopWatchdog() {
  if (!gWatchRunning) return;
  gWatchQuit = 1;
  sem_post(&gWatchStart);
  sem_post(&gWatchCancel);
  pthread_join(gWatchThread, nullptr);
  gWatchRunning = false;
  sem_destroy(&gWatchStart);
  sem_destroy(&gWatchCancel);
}

// Writes everything, looping over short writes and EINTR, waiting on the
// tty and the self-pipe together while the tty takes nothing. A frame
// (stops set) is abandoned when the tty is given back in the middle of it:
// the rest would land on the shell's screen, and the terminal is repainted
// anyway. Any write is abandoned once an ending signal has come.
void WriteAll(const char* data, std::size_t size, const sig_atomic_t* stops) {
  const bool own = gOutFd >= 0 && gOutFd == gOwnFd;
  while (size > 0) {
    if (gSignal != 0) return;
    if (stops && (!gActive || gStops != *stops)) return;
    if (own) {
      const ssize_t n = write(gOutFd, data, size);
      if (n > 0) {
        data += n;
        size -= static_cast<std::size_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
        return;  // the terminal is gone; nothing more can be shown
    }
    // Waits for room, or for a signal: the descriptor given cannot be made
    // non-blocking (the shell shares it), so only what it takes at once is
    // written to it.
    pollfd p[2] = {{gOutFd, POLLOUT, 0}, {gWakeRead, POLLIN, 0}};
    const int ready = poll(p, gWakeRead >= 0 ? 2 : 1, -1);
    if (ready < 0 && errno != EINTR) return;
    if (ready <= 0) continue;
    if (p[0].revents & (POLLERR | POLLHUP | POLLNVAL)) return;
    if (p[1].revents & POLLIN) {
      // The flags it stands for are looked at above, and by the reader.
      char buf[64];
      while (read(gWakeRead, buf, sizeof buf) > 0) {
      }
    }
    if (!own && (p[0].revents & POLLOUT)) {
      const ssize_t n = write(gOutFd, data, std::min<std::size_t>(size, 256));
      if (n > 0) {
        data += n;
        size -= static_cast<std::size_t>(n);
      } else if (n < 0 && errno != EINTR && errno != EAGAIN) {
        return;
      }
    }
  }
}

// The bytes that give the tty back or take it: written for as long as the
// terminal takes them, never waiting on one that takes nothing.
void WriteSequence(const char* data, std::size_t size) {
  if (gOutFd < 0) return;
  if (gOutFd == gOwnFd) {
    WriteWithin(gOutFd, data, size, kRestoreStallMs);
    return;
  }
  pollfd p{gOutFd, POLLOUT, 0};
  if (poll(&p, 1, kRestoreStallMs) > 0 && (p.revents & POLLOUT)) [[maybe_unused]]
    ssize_t n = write(gOutFd, data, size);
}

// Puts the tty back for a stop: the end sequence, the saved settings at
// once. The caller has made sure the tty is ours.
void GiveBackForStop() {
  gStopOver = 0;
  gActive = 0;
  gStops = gStops + 1;
  gSuspended = true;
  WriteSequence(gEndSequence, gEndLength);
  ApplyTtySettings(gInFd, TCSANOW, gSaved);
  Wake();  // a reader waiting on the tty looks again: it is not ours now
}

// Takes the tty again after a stop, when the process is in the foreground:
// raw mode (the keys typed meanwhile were the shell's), the alternate
// screen, and a repaint from the cells. In the background (continued with
// bg) it stays off the tty until it is in the foreground again.
void Resume() {
  // Still away while in the background: the flag never drops meanwhile,
  // for the reader watches it.
  if (!gSuspended || !InForeground(gInFd)) return;
  if (!gSuspended.exchange(false)) return;
  ApplyTtySettings(gInFd, TCSANOW, gRaw);
  tcflush(gInFd, TCIFLUSH);
  WriteSequence(gStartSequence, gStartLength);
  gActive = 1;
  gResized = 1;
  Wake();
}

// A stop from outside (kill, a read or a write from the background) or
// the program's own after ^Z: the terminal is put back as at the end (when
// it is still ours), the process stops with the default action, and goes
// on where it was.
extern "C" void OnStop(int sig) {
  const int savedErrno = errno;
  if (gActive) GiveBackForStop();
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
    ApplyTtySettings(gInFd, TCSANOW, gRaw);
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
  // While one ending signal is noted the others wait: the kernel sets up
  // the handlers of all the signals pending at once before any of them
  // runs, so that the last one set up would run (and be noted) first.
  sa.sa_mask = EndingSet();
  Take(SIGWINCH, sa);
  for (const int sig : kEnding) Take(sig, sa);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) Take(sig, sa);
  struct sigaction ignore = sa;
  ignore.sa_handler = SIG_IGN;
  Take(SIGXFSZ, ignore);
}

// After an ending signal the ending ones stay ignored: a later one must not
// end the process with its own code on the way out.
void GiveBackSignals(bool ending) {
  struct sigaction ignore;
  std::memset(&ignore, 0, sizeof ignore);
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  for (std::size_t i = 0; i < gTakenCount; ++i) {
    const bool drop = ending && IsEnding(gTaken[i]);
    sigaction(gTaken[i], drop ? &ignore : &gPrevious[i], nullptr);
  }
  gTakenCount = 0;
}

void CloseOwn() {
  if (gOwnFd >= 0) close(gOwnFd);
  gOwnFd = gOutFd = -1;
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
  gOwnFd = OpenOwnTtyDescriptor(outFd);
  gOutFd = gOwnFd >= 0 ? gOwnFd : outFd;
  gWakeRead = pipeFds[0];
  gWakeWrite = pipeFds[1];
  gResized = 0;
  gSignal = 0;
  gDroppedSignals = 0;
  gEndingSignal = 0;

  StartWatchdog();
  TakeSignals();
  return true;
}

void AbandonTtySignals() {
  GiveBackSignals(false);
  StopWatchdog();
  RestoreCallerMask();
  close(gWakeRead);
  close(gWakeWrite);
  gWakeRead = gWakeWrite = -1;
  CloseOwn();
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
  WriteSequence(gEndSequence, gEndLength);
  ApplyTtySettings(gInFd, TCSANOW, gSaved);
}

bool SuspendJob() {
  if (!gActive || gSignal != 0 || ProcessGroupOrphaned()) return false;
  // A stop from outside meanwhile would give the tty back twice.
  sigset_t job, before;
  sigemptyset(&job);
  for (const int sig : kJobControl) sigaddset(&job, sig);
  pthread_sigmask(SIG_BLOCK, &job, &before);
  if (gActive) GiveBackForStop();
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  // The whole group, as the terminal's ^Z stops it: a wrapper that started
  // DRX (make, a script) stops with it. The stop itself happens in OnStop.
  kill(0, SIGTSTP);
  return true;
}

void ReleaseTtySignals() {
  for (std::size_t i = 0; i < std::size(kJobControl); ++i)
    sigaction(kJobControl[i], &gPreviousJob[i], nullptr);
  // Stopped and sent to the background, the tty was given back already.
  gSuspended = false;
  gStopOver = 1;
  RestoreTtyNow();
  StopWatchdog();
  GiveBackSignals(gSignal != 0);
  RestoreCallerMask();
  const int r = gWakeRead, w = gWakeWrite;
  gWakeRead = gWakeWrite = -1;
  close(r);
  close(w);
  CloseOwn();
  // The signal has done its work (the program is ending); a later start
  // begins afresh.
  gSignal = 0;
  gDroppedSignals = 0;
  gResized = 0;
}

bool TtyHeld() { return gActive != 0; }

bool TtyGivenBack() { return gSuspended; }

void ResumeIfContinued() {
  if (gSuspended && gStopOver) Resume();
}

void WriteTtyFrame(std::string_view bytes) {
  const sig_atomic_t stops = gStops;
  WriteAll(bytes.data(), bytes.size(), &stops);
}

int WakeDescriptor() { return gWakeRead; }

void DrainWake() { DrainWakePipe(); }

int PendingEndSignal() { return gSignal; }

int EndingSignal() { return gEndingSignal; }

bool ResizePending() { return gResized != 0; }

bool TakeResizeFlag() {
  if (!gResized) return false;
  gResized = 0;
  return true;
}

void SetEndTimeLimit(int ms) { gEndTimeLimitMs = ms > 0 ? ms : kEndTimeLimitMs; }

}  // namespace drx
