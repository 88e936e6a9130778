#pragma once
// The terminal: bytes out, bytes in. AnsiTerminal drives the real tty (raw
// mode, alternate screen, everything put back on every way out);
// ScriptedTerminal plays a key script and keeps what was sent, for tests.
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

namespace drx {

// What the terminal does beyond moving the cursor and writing characters.
// Erasing assumes the erased cells take the current background colour.
struct TerminalFeatures {
  enum Repeat : std::uint8_t { NoRepeat, RepeatAscii, RepeatAny };
  bool erase = true;             // EL, ED and ECH, in the current background
  Repeat repeat = RepeatAny;     // REP of the character just written
  bool operator==(const TerminalFeatures&) const = default;
};

class Terminal {
 public:
  static constexpr int kTimeout = -1;  // ReadByte: nothing arrived in time
  static constexpr int kEnd = -2;      // ReadByte: the input is gone (EOF, EIO, hang-up)
  // ReadByte: the wait was cut short (window size change or a signal);
  // look at TakeResized and the pending signals, then read again.
  static constexpr int kInterrupted = -3;
  virtual ~Terminal() = default;
  virtual void Write(std::string_view bytes) = 0;
  // The next input byte; waits at most timeoutMs (< 0: no limit).
  virtual int ReadByte(int timeoutMs) = 0;
  virtual int Rows() = 0;
  virtual int Columns() = 0;
  // True once after the window size changed (SIGWINCH) or the terminal was
  // taken back after a stop: what it shows must be painted afresh.
  virtual bool TakeResized() = 0;
  // The speaker: BEL for a real terminal.
  virtual void Bell() = 0;
  // Input has arrived that nobody has read yet (type-ahead).
  virtual bool InputWaiting() { return false; }
  virtual TerminalFeatures Features() { return {}; }
};

// Parses the key scripts of the tests: plain text is typed as UTF-8 (bytes
// 0x80-0xFF of the script are taken as code page 437 and sent as UTF-8);
// braces name keys: {F1}..{F10}, {Up} {Down} {Left} {Right} {Home} {End}
// {PgUp} {PgDn} {Ins} {Del} {Tab} {S-Tab} {Enter} {Bksp} {Esc} {C-Left}
// {C-Right} {C-Home} {C-End} {C-PgUp} {C-PgDn} {S-F1} {A-F1}, {Alt-x} for a
// letter x, {^x} for Ctrl-x, {Wait} for a pause longer than the Esc timeout,
// {{} for a literal brace. {Esc} is always followed by a pause, so it never
// joins the next key into an Alt key. A brace naming no key is typed as it
// stands.
struct ScriptItem {
  bool pause = false;
  std::uint8_t byte = 0;
};
std::deque<ScriptItem> ParseKeyScript(std::string_view script);

class ScriptedTerminal : public Terminal {
 public:
  explicit ScriptedTerminal(int rows = 25, int columns = 80);
  void Type(std::string_view script);  // appends to the input
  void TypeBytes(std::string_view bytes);  // raw bytes, no parsing
  std::string output;  // everything written
  int bells = 0;
  int rows, columns;
  bool resized = false;  // set: the next read is interrupted until TakeResized
  std::deque<ScriptItem> input;
  TerminalFeatures features;
  // Called when a read that would wait finds the input dry, once per dry
  // spell, before reporting kEnd; may Type() more. A read with a time limit
  // finds nothing instead (kTimeout), as a real terminal would.
  std::function<void()> onInputEmpty;

  void Write(std::string_view bytes) override { output.append(bytes); }
  int ReadByte(int timeoutMs) override;
  int Rows() override { return rows; }
  int Columns() override { return columns; }
  bool TakeResized() override;
  void Bell() override { ++bells; }
  bool InputWaiting() override { return !input.empty() && !input.front().pause; }
  TerminalFeatures Features() override { return features; }

 private:
  bool dryNotified_ = false;
};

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
  // back). Fails (returns false) when in or out is not a terminal or its
  // settings cannot be read or changed.
  bool Start(int inFd = 0, int outFd = 1);
  // Puts the terminal back: cursor shape and visibility, attributes, Alt
  // mode, main screen, termios, signal handlers. Safe to call more than once.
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
  // From TERM and TMUX, as the terminal's description would say.
  TerminalFeatures Features() override { return features_; }
  static TerminalFeatures FeaturesFor(std::string_view term, bool insideTmux);

  // A terminating signal has arrived (SIGTERM, SIGHUP and the others that
  // Start takes over): the key reader ends the program as at a hang-up.
  static bool HangupPending();
  static int PendingSignal();  // its number, 0 for none

 private:
  bool started_ = false;
  int in_ = -1, out_ = -1;
  TerminalFeatures features_;
  std::string inBuf_;
  std::size_t inPos_ = 0;
};

}  // namespace drx
