#pragma once
// Sends the terminal what changed on the TextScreen since the last present:
// the fewest cursor moves and SGR changes, 16-colour SGR in DOS colour order,
// every code page 437 byte as its glyph (never a control character).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/screen.h"
#include "platform/terminal.h"

namespace drx {

class Renderer {
 public:
  // The bytes that bring a terminal showing `before` (or nothing known, after
  // Invalidate) to `screen`, cursor position and shape included.
  void Present(const TextScreen& screen, Terminal& terminal);
  std::string Render(const TextScreen& screen);  // the same, returned instead of sent
  // Forget what the terminal shows: the next present repaints everything.
  void Invalidate();
  std::size_t bytesSent = 0;
  // What Render may use; Present takes them from the terminal.
  TerminalFeatures features;

  // Start and end sequences of the terminal session.
  static std::string StartSequence();
  static std::string EndSequence();

 private:
  std::string Draw(const TextScreen& screen, int rows, int cols);
  void Repaint(const TextScreen& screen, std::string& out);
  void DrawRow(const TextScreen& screen, int row, std::string& out);
  void Scroll(const TextScreen& screen, std::string& out);

  bool valid_ = false;
  std::vector<Cell> shown_;
  std::vector<bool> known_;  // false: the terminal may show anything there
  int rows_ = 0, cols_ = 0;  // the area drawn
  int termCols_ = TextScreen::kColumns;
  int ttyCol_ = 0, ttyRow_ = 0;  // where the tty cursor is (0: unknown)
  int attr_ = -1;                // SGR in force (-1: unknown)
  int shape_ = -1;
  bool visible_ = true;
  bool visibleKnown_ = false;
};

// The SGR parameters for a PC attribute ("0;37;40" style, without CSI and m).
std::string SgrForAttr(std::uint8_t attr);

}  // namespace drx
