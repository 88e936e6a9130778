#pragma once
// The terminal: bytes out, bytes in. The host's terminal drives the real tty
// (raw mode, alternate screen, everything put back on every way out).
#include <cstdint>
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
  // A signal that ends the program has arrived (SIGTERM, SIGHUP and the
  // others the terminal takes over): its number, 0 for none. The key reader
  // then ends the program as at a hang-up.
  virtual int PendingSignal() { return 0; }
};

}  // namespace drx
