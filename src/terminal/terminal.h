#pragma once
// The terminal: bytes out, bytes in. The host's terminal drives the real tty
// (raw mode, alternate screen, everything put back on every way out).
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace drx {

// The terminal's line-drawing set, as its terminfo entry gives it: the
// pairs of acsc (a VT100 line-drawing character, then what this terminal
// takes for it) and the strings that switch the set on (smacs), off
// (rmacs) and make it available (enacs). Empty: the terminal has none.
struct LineDrawing {
  std::string pairs, enter, exit, enable;
  // What to send, inside enter and exit, for a VT100 line-drawing
  // character; 0 when this terminal cannot draw it.
  char Map(char vt100) const;
  bool Usable() const { return !pairs.empty() && !enter.empty() && !exit.empty(); }
  bool operator==(const LineDrawing&) const = default;
};

// A locale of one byte a character (Latin-1 and its kin): what its bytes
// 0x80-0xFF are in Unicode, 0 where a byte is no character. Made once at
// start-up by the host.
struct EightBitCharset {
  std::array<char32_t, 128> upper{};
  // The byte of the locale for a character, 0 when it has none.
  std::uint8_t ByteFor(char32_t ch) const;
};

// What the terminal does beyond moving the cursor and writing characters.
// Erasing assumes the erased cells take the current background colour.
// The defaults are what an xterm does.
struct TerminalFeatures {
  enum Repeat : std::uint8_t { NoRepeat, RepeatAscii, RepeatAny };
  bool erase = true;            // EL and ED, in the current background
  Repeat repeat = RepeatAny;    // REP of the character just written
  bool eraseChars = true;       // ECH, in the current background
  bool cursorShapes = true;     // CSI n SP q
  bool alternateScreen = true;  // CSI ? 1049 h and l
  // Cursor motions beyond cup, cuf, cub, cuu, cud, CR and LF, which every
  // terminal DRX runs on has: column and row addressing (hpa, vpa), the
  // backspace as one step left (cub1), the reverse index (ri) and a scroll
  // region (csr).
  bool columnAddress = true, rowAddress = true, backspace = true, reverseIndex = true,
       scrollRegion = true;
  // false: the locale is not UTF-8 and only 7-bit bytes are sent, the frames
  // through lineDrawing (when usable), every other glyph as an ASCII
  // stand-in.
  bool utf8 = true;
  LineDrawing lineDrawing{};
  // No colours (the entry has none, or NO_COLOR asks for none): every
  // attribute is shown as a monochrome adapter shows it (MonochromeCell),
  // with bold, underline and reverse, and no colour SGR is sent.
  bool monochrome = false;
  // The terminal's description offers REP, but it is used only once the
  // terminal has shown that it repeats: ask it (the sign-on does).
  bool askRepeat = false;
  // Without UTF-8, the locale's own 8-bit character set when it has one:
  // characters of code page 437 that it holds are shown in it, and typed
  // bytes are read through it.
  std::shared_ptr<const EightBitCharset> eightBit;
  bool operator==(const TerminalFeatures&) const = default;
};

// What the terminal answered when asked whether it repeats, for a plain
// ASCII character and for another one.
struct RepeatAnswers {
  enum Answer : std::uint8_t { NotAsked, Asked, Repeated, NotRepeated };
  Answer ascii = NotAsked, other = NotAsked;
  bool operator==(const RepeatAnswers&) const = default;
};

// How long the key reader waits for more bytes, in milliseconds: after a
// lone ESC (nothing more: the Esc key), once a sequence is under way
// (ESC [, ESC O: nothing more: it is dropped, or Alt-O), and between two
// bytes of a paste (nothing more: the paste has ended without its closing
// bracket).
constexpr int kEscTimeoutMs = 30;
constexpr int kSequenceTimeoutMs = 500;
constexpr int kPasteTimeoutMs = 1000;
struct KeyTiming {
  int escMs = kEscTimeoutMs, sequenceMs = kSequenceTimeoutMs, pasteMs = kPasteTimeoutMs;
  bool operator==(const KeyTiming&) const = default;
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
  virtual KeyTiming InputTiming() { return {}; }
  // The answers so far to the question whether the terminal repeats (asked
  // when Features().askRepeat); Features() follow them from then on.
  virtual void TakeRepeatAnswers(const RepeatAnswers&) {}
  // A signal that ends the program has arrived (SIGTERM, SIGHUP and the
  // others the terminal takes over): the first one's number, 0 for none.
  // The key reader then ends the program as at a hang-up; signals after
  // the first change nothing.
  virtual int PendingSignal() { return 0; }
  // ^Z: gives the terminal back and stops the job, as at a shell; true when
  // the stop is made (the terminal is taken again when the job goes on in
  // the foreground, and a read is then cut short so that everything is
  // painted afresh), false when the job cannot be stopped (an orphaned
  // process group, or a terminal without job control): the screen stays as
  // it is.
  virtual bool Suspend() { return false; }
};

}  // namespace drx
