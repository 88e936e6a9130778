#pragma once
// The signals while the terminal holds the tty. The first signal that would
// end the process only notes itself (the key reader then ends the program,
// whose end writes the rescue files, puts the terminal back and says what
// became of them); every later one is noted and dropped, so that the first
// decides the exit code and nothing cuts the rescue short. A watchdog
// thread ends the process if that end has not come within its time.
// SIGWINCH sets the resize flag; SIGXFSZ is ignored; the stops give the tty
// back and going on in the foreground takes it again. A self-pipe wakes a
// reader or writer waiting on the tty. Only this file touches what the
// handlers see.
#include <termios.h>

#include <string_view>

namespace drx {

// Prepares what the handlers need before the tty changes: its descriptors
// (output goes through a descriptor of the tty's own, opened non-blocking,
// so that a terminal that does not read never holds the program up), its
// own settings and the raw ones, the sequences that give the screen back
// (end) and take it again (start); makes the self-pipe, starts the
// watchdog and takes the ending signals, SIGWINCH and SIGXFSZ. False, with
// nothing taken, when the pipe cannot be made.
bool PrepareTtySignals(int inFd, int outFd, const termios& saved, const termios& raw,
                       std::string_view start, std::string_view end);
// The raw settings could not be put in force: the signals back, the pipe
// and the descriptor closed, the watchdog gone.
void AbandonTtySignals();
// The tty is raw now: it is ours, and SIGTSTP, SIGTTIN, SIGTTOU and SIGCONT
// give it back and take it again.
void TakeJobControl();
// Puts everything back: job control, the tty (as RestoreTtyNow), the
// signals, the pipe, the watchdog; the flags cleared, so that a later start
// begins afresh. After an ending signal the ending signals are left
// ignored instead of given back: the process is on its way out, and one
// arriving now must not end it with another code.
void ReleaseTtySignals();
// The part of the release that a signal handler may run: the end sequence
// written for as long as the terminal takes it (a terminal that takes
// nothing for kRestoreStallMs is given up on), then the saved settings put
// in force at once, without waiting for the output to drain.
void RestoreTtyNow();
constexpr int kRestoreStallMs = 200;

// Gives the tty back and stops the whole process group, as the terminal's
// own ^Z does at a shell; going on in the foreground takes the tty again
// and sets the resize flag. False, with the tty kept, when the group is
// orphaned (nothing would ever continue it, so the stop does not happen).
bool SuspendJob();

// The tty is in our hands (taken, and not given back for a stop).
bool TtyHeld();
// Given back for a stop and not yet taken again.
bool TtyGivenBack();
// Takes the tty again when the stop is over and the process is in the
// foreground.
void ResumeIfContinued();
// Writes everything through the tty's own descriptor, waiting for the
// terminal (and the self-pipe) while it takes nothing; abandoned when the
// tty is given back in the middle of it (the rest would land on the shell's
// screen, and the terminal is repainted anyway) or an ending signal has
// come (the end must not wait for the terminal).
void WriteTtyFrame(std::string_view bytes);

// The read end of the self-pipe (readable after a signal), and emptying it.
int WakeDescriptor();
void DrainWake();
// The first ending signal that arrived, 0 for none.
int PendingEndSignal();
// The first ending signal of the run that ended last, or of this one: it
// stays known after the release, for what is written on the way out.
int EndingSignal();
bool ResizePending();
// True once after a resize (or the tty taken again after a stop).
bool TakeResizeFlag();

// How long the end after an ending signal may take before the watchdog
// ends the process with 128 + n: kEndTimeLimitMs unless a test sets less.
constexpr int kEndTimeLimitMs = 10000;
void SetEndTimeLimit(int ms);

}  // namespace drx
