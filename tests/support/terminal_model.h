#pragma once
// A terminal for the tests to replay what the program sent: a grid of cells
// that applies the sequences the renderer and the terminal session use
// (cursor moves, SGR, erases, REP, the scroll region, line feeds and reverse
// index, the cursor's shape and visibility, the alternate screen and the
// modes DRX sets, the line-drawing set) and refuses anything else. Once a
// byte it does not know arrives, it stops and says why (error()).
//
//   TerminalModel t(25, 80);
//   t.Feed(Renderer::StartSequence());   // as the host's Start writes it
//   t.Feed(terminal.output);
//   std::string why = t.Differs(program.term.screen, features);
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/screen.h"
#include "terminal/terminal.h"

namespace drx {

class TerminalModel {
 public:
  // What a cell holds: a character (a line-drawing one as kLineDrawing | its
  // VT100 letter) and a PC attribute, as the SGR in force gave it.
  static constexpr char32_t kUnknown = 0xFFFFFFFF;  // a fresh or resized terminal
  static constexpr char32_t kLineDrawing = 0x40000000;
  struct Cell {
    char32_t ch = kUnknown;
    std::uint8_t attr = 0x07;
  };

  TerminalModel(int rows, int columns);
  // Applies the bytes; false once anything unknown or malformed has come
  // (then and after). A sequence cut at the end waits for the next bytes.
  bool Feed(std::string_view bytes);
  // The window changed size: what is outside the old size is unknown, the
  // cursor kept within it.
  void Resize(int rows, int columns);
  // Forgets every cell (what a terminal shows after it was given back).
  void Forget();

  // "" when the cells, the cursor, its shape and visibility are what a
  // terminal showing `screen` would show (the area the screen and the
  // window share); else the first difference.
  std::string Differs(const TextScreen& screen, const TerminalFeatures& features) const;

  const Cell& At(int col, int row) const;
  const std::string& error() const { return error_; }
  bool pending() const { return !pending_.empty(); }

  int rows, columns;
  int cursorCol = 1, cursorRow = 1;
  bool cursorVisible = true;
  int cursorStyle = 0;  // the parameter of the last CSI n SP q
  bool alternateScreen = false, autowrap = true, bracketedPaste = false, altSendsEsc = false,
       altModeSaved = false, lineDrawingOn = false;
  int cursorReports = 0;  // CSI 6n asked
  // A terminal without an alternate screen: the program draws on the main one.
  bool noAlternateScreen = false;
  // A terminal in a locale of one byte a character: the bytes above ASCII
  // are that set's characters, not UTF-8.
  std::shared_ptr<const EightBitCharset> eightBit;

 private:
  void Fail(std::string why);
  std::size_t Sequence(std::string_view b, std::size_t i);  // 0: incomplete
  void Csi(std::string_view params, std::string_view inter, char final);
  void Put(char32_t ch);
  void LineFeed();
  void ReverseIndex();
  void ScrollUp(int top, int bottom);
  void ScrollDown(int top, int bottom);
  void EraseCells(int row, int from, int to);
  Cell& CellAt(int col, int row);

  std::vector<Cell> cells_;
  std::uint8_t attr_ = 0x07;
  char32_t last_ = 0;         // the character REP repeats; 0: none
  int top_ = 1, bottom_ = 0;  // scroll region (bottom 0: the last row)
  bool pendingWrap_ = false;
  bool g0Graphics_ = false, g1Graphics_ = false, shifted_ = false;
  std::string pending_;
  std::string error_;
  std::size_t fed_ = 0;  // bytes taken, for the error's position
};

}  // namespace drx
