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

class Terminal {
 public:
  static constexpr int kTimeout = -1;  // ReadByte: nothing arrived in time
  static constexpr int kEnd = -2;      // ReadByte: the input is gone (EOF, EIO, hang-up)
  virtual ~Terminal() = default;
  virtual void Write(std::string_view bytes) = 0;
  // The next input byte; waits at most timeoutMs (< 0: no limit).
  virtual int ReadByte(int timeoutMs) = 0;
  virtual int Rows() = 0;
  virtual int Columns() = 0;
  // True once after the window size changed (SIGWINCH).
  virtual bool TakeResized() = 0;
  // The speaker: BEL for a real terminal.
  virtual void Bell() = 0;
};

// Parses the key scripts of the tests: plain text is typed as UTF-8 (bytes
// 0x80-0xFF of the script are taken as code page 437 and sent as UTF-8);
// braces name keys: {F1}..{F10}, {Up} {Down} {Left} {Right} {Home} {End}
// {PgUp} {PgDn} {Ins} {Del} {Tab} {S-Tab} {Enter} {Bksp} {Esc} {C-Left}
// {C-Right} {C-Home} {C-End} {C-PgUp} {C-PgDn} {S-F1} {A-F1}, {Alt-x} for a
// letter x, {^x} for Ctrl-x, {Wait} for a pause longer than the Esc timeout,
// {{} for a literal brace. {Esc} is always followed by a pause, so it never
// joins the next key into an Alt key.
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
  bool resized = false;
  std::deque<ScriptItem> input;
  // Called when the input runs dry, before reporting kEnd; may Type() more.
  std::function<void()> onInputEmpty;

  void Write(std::string_view bytes) override { output.append(bytes); }
  int ReadByte(int timeoutMs) override;
  int Rows() override { return rows; }
  int Columns() override { return columns; }
  bool TakeResized() override;
  void Bell() override { ++bells; }
};

class AnsiTerminal : public Terminal {
 public:
  // Takes over the tty on in/out: raw mode, alternate screen, autowrap off,
  // Alt sends ESC; installs the handlers that put it all back on SIGTERM,
  // SIGHUP and the fatal signals. Fails (returns false) when in or out is not
  // a terminal.
  bool Start(int inFd = 0, int outFd = 1);
  // Puts the terminal back: cursor shape and visibility, attributes, main
  // screen, termios. Safe to call more than once and from a signal handler
  // path (it only uses write and tcsetattr).
  void Stop();
  ~AnsiTerminal() override;

  void Write(std::string_view bytes) override;
  int ReadByte(int timeoutMs) override;
  int Rows() override;
  int Columns() override;
  bool TakeResized() override;
  void Bell() override;

  // A termination signal has arrived (SIGTERM, SIGHUP): the key reader ends
  // the program as at a hang-up.
  static bool HangupPending();
};

}  // namespace drx
