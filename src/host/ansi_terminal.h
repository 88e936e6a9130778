#pragma once
// The terminal over the tty's descriptors: raw mode, alternate screen,
// everything put back on every way out.
#include <string>
#include <string_view>

#include "terminal/terminal.h"
#include "terminal/terminal_features.h"

namespace drx {

// What gives the screen back at the end (and for a stop): the renderer's
// end sequence, and on a terminal without an alternate screen the screen
// cleared with the cursor at home.
std::string TtyEndSequence(const TerminalFeatures& f);

class AnsiTerminal : public Terminal {
 public:
  // Takes over the tty on in/out: raw mode, alternate screen, autowrap off,
  // Alt sends ESC (the terminal's own Alt mode saved first). Every signal
  // whose default ends the process, other than the faults, only sets a flag
  // (SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGXCPU, SIGRTMIN.. and the rest: the
  // key reader then ends the program and its unwinding puts the terminal
  // back); SIGXFSZ is ignored, so that a write past the file size limit
  // fails instead; SIGWINCH sets the resize flag. SIGTSTP, SIGTTIN and SIGTTOU put the
  // terminal back and stop the process; SIGCONT in the foreground takes it
  // again and sets the resize flag (nothing is written while it is given
  // back). Fails (returns false, StartError says why) when in or out is
  // not a terminal or its settings cannot be read or changed, and, with
  // nothing sent and the tty untouched, when TERM names no terminal that
  // can move its cursor. The features come from TERM's terminfo entry
  // (within tmux, from what tmux does) and the locale; REP only once the
  // terminal has shown that it repeats.
  bool Start(int inFd = 0, int outFd = 1);
  // The line (with its newline) saying why Start failed.
  const std::string& StartError() const { return startError_; }
  // Puts the terminal back: cursor shape and visibility, attributes, Alt
  // mode, main screen (or a cleared one), termios, signal handlers; never
  // waiting on a terminal that does not read. Safe to call more than once.
  void Stop();
  // The part of Stop that a fatal-signal handler may run: only write(2) of
  // the prepared end sequence and tcsetattr of the saved settings.
  static void EmergencyRestore();
  ~AnsiTerminal() override;

  void Write(std::string_view bytes) override;
  int ReadByte(int timeoutMs) override;
  int Rows() override;
  int Columns() override;
  bool TakeResized() override;
  void Bell() override;
  bool InputWaiting() override;
  TerminalFeatures Features() override { return features_; }
  // The Esc timeout from ESCDELAY, read at Start.
  KeyTiming InputTiming() override { return timing_; }
  void TakeRepeatAnswers(const RepeatAnswers& answers) override;

  // The first terminating signal that arrived (SIGTERM, SIGHUP and the
  // others that Start takes over): its number, 0 for none. Later ones are
  // dropped: the first decides.
  int PendingSignal() override;
  // ^Z: the terminal put back, the process group stopped; on going on in
  // the foreground the terminal is taken again and the next read cut short
  // for a repaint. False, with the screen kept, in an orphaned group.
  bool Suspend() override;

 private:
  bool started_ = false;
  int in_ = -1, out_ = -1;
  TerminfoAnswers terminfo_;
  bool utf8_ = true;
  std::shared_ptr<const EightBitCharset> eightBit_;  // the locale's own set, without UTF-8
  TerminalFeatures features_;
  KeyTiming timing_;
  std::string startError_;
  std::string inBuf_;
  std::size_t inPos_ = 0;
};

}  // namespace drx
