#pragma once
// The signals while the terminal holds the tty. Every signal that would end
// the process only sets a flag (the key reader then ends the program, and
// its unwinding puts the terminal back); SIGWINCH sets the resize flag;
// SIGXFSZ is ignored; the stops give the tty back and going on in the
// foreground takes it again. A self-pipe wakes a reader waiting on the tty.
// Only this file touches what the handlers see.
#include <termios.h>

#include <string_view>

namespace drx {

// Prepares what the handlers need before the tty changes: its descriptors,
// its own settings and the raw ones, the sequences that give the screen
// back (end) and take it again (start); makes the self-pipe and takes the
// ending signals, SIGWINCH and SIGXFSZ. False, with nothing taken, when the
// pipe cannot be made.
bool PrepareTtySignals(int inFd, int outFd, const termios& saved, const termios& raw,
                       std::string_view start, std::string_view end);
// The raw settings could not be put in force: the signals back, the pipe
// closed.
void AbandonTtySignals();
// The tty is raw now: it is ours, and SIGTSTP, SIGTTIN, SIGTTOU and SIGCONT
// give it back and take it again.
void TakeJobControl();
// Puts everything back: job control, the tty (as RestoreTtyNow), the
// signals, the pipe; the flags cleared, so that a later start begins afresh.
void ReleaseTtySignals();
// The program is writing its rescue files on the way out: from now on an
// ending signal puts the tty back and ends the process at once with
// 128 + n (at once, too, when one came already after the first). A hang-up
// after a hang-up or after the end of input is the same event and does not.
void EndOnNextSignal();
// The part of the release that a fatal-signal handler may run: only
// write(2) of the end sequence and tcsetattr of the saved settings.
void RestoreTtyNow();

// The tty is in our hands (taken, and not given back for a stop).
bool TtyHeld();
// Given back for a stop and not yet taken again.
bool TtyGivenBack();
// Takes the tty again when the stop is over and the process is in the
// foreground.
void ResumeIfContinued();
// Writes everything, looping over short writes and EINTR; abandoned when
// the tty is given back in the middle of it (the rest would land on the
// shell's screen, and the terminal is repainted anyway).
void WriteTtyFrame(int fd, std::string_view bytes);

// The read end of the self-pipe (readable after a signal), and emptying it.
int WakeDescriptor();
void DrainWake();
// The first ending signal that arrived, 0 for none.
int PendingEndSignal();
bool ResizePending();
// True once after a resize (or the tty taken again after a stop).
bool TakeResizeFlag();

}  // namespace drx
