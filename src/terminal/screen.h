#pragma once
// The video memory: 80 columns by Rows() rows of cells, each a code page 437
// byte and a PC colour attribute, plus the text window, the text colour and
// the cursor. Every drawing operation writes cells; only the renderer talks
// to the terminal. Coordinates are 1-based; absolute ones are screen columns
// and rows, window-relative ones count from the text window's top left.
#include <cstdint>
#include <string_view>
#include <vector>

namespace drx {

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0x07;
  bool operator==(const Cell&) const = default;
};

enum class CursorShape : std::uint8_t { Normal, Thick, Block, Hidden };

struct Rect {
  int x1 = 1, y1 = 1, x2 = 80, y2 = 25;  // inclusive
  bool operator==(const Rect&) const = default;
};

class TextScreen {
 public:
  static constexpr int kColumns = 80;
  explicit TextScreen(int rows = 25);
  int Rows() const { return rows_; }
  void Resize(int rows);  // keeps the cells that still fit

  // Absolute cells; writes outside the screen are clipped.
  const Cell& At(int col, int row) const;
  Cell& At(int col, int row);
  void Put(int col, int row, std::uint8_t ch, std::uint8_t attr);
  void WriteText(int col, int row, std::string_view text, std::uint8_t attr);
  void WriteChars(int col, int row, std::string_view text);       // colours stay
  void SetAttrs(int col, int row, int count, std::uint8_t attr);  // characters stay
  void Fill(int col, int row, int count, std::uint8_t ch, std::uint8_t attr);
  std::string RowText(int row, int col = 1, int count = kColumns) const;  // raw bytes

  // The current text window and colour.
  Rect window;
  std::uint8_t textAttr = 0x07;
  void SetWindow(Rect r);   // clipped to the screen
  void FullScreenWindow();  // the whole screen
  // Window-relative writes, clipped to the text window.
  void WriteWin(int col, int row, std::string_view text, std::uint8_t attr);
  void WriteWinChars(int col, int row, std::string_view text);
  void SetWinAttrs(int col, int row, int count, std::uint8_t attr);
  void ClearWindow();         // in textAttr
  void ClearWinRow(int row);  // in textAttr
  // Scroll rows top..bottom (window-relative) of the text window by one row;
  // the freed row is cleared in textAttr.
  void ScrollWinUp(int top, int bottom);
  void ScrollWinDown(int top, int bottom);

  // The cursor, in absolute coordinates.
  int cursorCol = 1, cursorRow = 1;
  CursorShape cursorShape = CursorShape::Normal;
  void GotoWin(int col, int row);  // window-relative
  int WinCursorCol() const { return cursorCol - window.x1 + 1; }
  int WinCursorRow() const { return cursorRow - window.y1 + 1; }

  const std::vector<Cell>& Cells() const { return cells_; }

 private:
  int rows_;
  std::vector<Cell> cells_;
};

}  // namespace drx
