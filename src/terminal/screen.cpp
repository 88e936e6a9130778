/*
 * Keeps the cell grid in one row-major vector and changes it through absolute and window-relative
 * operations. The window-relative ones add the window's top left minus 1 to their coordinates,
 * drop what falls outside the window, and write through the absolute ones, which check against the
 * screen again. SetWindow, FullScreenWindow and Resize leave the window inside the screen, and the
 * two scrolls depend on that.
 */
#include "terminal/screen.h"

#include <algorithm>
#include <string>

namespace drx {

TextScreen::TextScreen(int rows)
    : window{1, 1, kColumns, std::max(rows, 1)},
      rows_(std::max(rows, 1)),
      cells_(static_cast<std::size_t>(kColumns) * static_cast<std::size_t>(rows_)) {}

// The width is fixed, so resizing the vector adds or drops rows at the bottom and leaves the
// others in place; added cells are default blanks.
void TextScreen::Resize(int rows) {
  rows = std::max(rows, 1);
  // Must be taken before rows_ changes: from 25 to 50 rows, a window of rows 1 to 25 grows to 50,
  // while one of rows 1 to 24 stays.
  const bool wholeScreen = window == Rect{1, 1, kColumns, rows_};
  cells_.resize(static_cast<std::size_t>(kColumns) * static_cast<std::size_t>(rows));
  rows_ = rows;
  // A full-screen text window follows the screen; any other is clipped.
  if (wholeScreen)
    FullScreenWindow();
  else
    SetWindow(window);
  cursorRow = std::clamp(cursorRow, 1, rows_);
}

namespace {
// Out-of-range reads see a blank cell, writes land in a scratch cell that
// nothing reads, so a caller's off-by-one can never touch memory.
Cell gScratch;
}  // namespace

const Cell& TextScreen::At(int col, int row) const {
  static const Cell kBlank;
  if (col < 1 || col > kColumns || row < 1 || row > rows_) return kBlank;
  // Column 3 of row 2 is index 80 + 2 = 82.
  return cells_[static_cast<std::size_t>((row - 1) * kColumns + (col - 1))];
}

Cell& TextScreen::At(int col, int row) {
  if (col < 1 || col > kColumns || row < 1 || row > rows_) {
    // Reset on each call, so a read through this overload also finds a blank, not what an earlier
    // stray write left.
    gScratch = Cell{};
    return gScratch;
  }
  return cells_[static_cast<std::size_t>((row - 1) * kColumns + (col - 1))];
}

void TextScreen::Put(int col, int row, std::uint8_t ch, std::uint8_t attr) {
  if (col < 1 || col > kColumns || row < 1 || row > rows_) return;
  At(col, row) = Cell{ch, attr};
}

// There is no wrapping: Put drops the bytes that run past column 80.
void TextScreen::WriteText(int col, int row, std::string_view text, std::uint8_t attr) {
  for (std::size_t i = 0; i < text.size(); ++i)
    Put(col + static_cast<int>(i), row, static_cast<std::uint8_t>(text[i]), attr);
}

void TextScreen::WriteChars(int col, int row, std::string_view text) {
  if (row < 1 || row > rows_) return;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int c = col + static_cast<int>(i);
    if (c >= 1 && c <= kColumns) At(c, row).ch = static_cast<std::uint8_t>(text[i]);
  }
}

void TextScreen::SetAttrs(int col, int row, int count, std::uint8_t attr) {
  if (row < 1 || row > rows_) return;
  for (int c = std::max(col, 1); c < col + count && c <= kColumns; ++c) At(c, row).attr = attr;
}

void TextScreen::Fill(int col, int row, int count, std::uint8_t ch, std::uint8_t attr) {
  if (row < 1 || row > rows_) return;
  // The end counts from the unclipped col, so col -1 with count 5 writes only columns 1 to 3.
  for (int c = std::max(col, 1); c < col + count && c <= kColumns; ++c) At(c, row) = Cell{ch, attr};
}

std::string TextScreen::RowText(int row, int col, int count) const {
  std::string text;
  if (row < 1 || row > rows_) return text;
  for (int c = std::max(col, 1); c < col + count && c <= kColumns; ++c)
    text.push_back(static_cast<char>(At(c, row).ch));
  return text;
}

void TextScreen::SetWindow(Rect r) {
  r.x1 = std::clamp(r.x1, 1, kColumns);
  // x1 is clamped first because it is the lower bound here, so a reversed pair such as 10 and 5
  // becomes the single column 10.
  r.x2 = std::clamp(r.x2, r.x1, kColumns);
  r.y1 = std::clamp(r.y1, 1, rows_);
  r.y2 = std::clamp(r.y2, r.y1, rows_);
  window = r;
}

void TextScreen::FullScreenWindow() { window = Rect{1, 1, kColumns, rows_}; }

void TextScreen::WriteWin(int col, int row, std::string_view text, std::uint8_t attr) {
  // Row 1 is the window's top line: with y1 = 5, row 3 lands on screen row 7.
  const int y = window.y1 + row - 1;
  if (y < window.y1 || y > window.y2) return;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int x = window.x1 + col - 1 + static_cast<int>(i);
    if (x >= window.x1 && x <= window.x2) Put(x, y, static_cast<std::uint8_t>(text[i]), attr);
  }
}

void TextScreen::WriteWinChars(int col, int row, std::string_view text) {
  const int y = window.y1 + row - 1;
  if (y < window.y1 || y > window.y2) return;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int x = window.x1 + col - 1 + static_cast<int>(i);
    if (x >= window.x1 && x <= window.x2) At(x, y).ch = static_cast<std::uint8_t>(text[i]);
  }
}

void TextScreen::SetWinAttrs(int col, int row, int count, std::uint8_t attr) {
  const int y = window.y1 + row - 1;
  if (y < window.y1 || y > window.y2) return;
  for (int i = 0; i < count; ++i) {
    const int x = window.x1 + col - 1 + i;
    if (x >= window.x1 && x <= window.x2) At(x, y).attr = attr;
  }
}

void TextScreen::ClearWindow() {
  for (int y = window.y1; y <= window.y2; ++y)
    Fill(window.x1, y, window.x2 - window.x1 + 1, ' ', textAttr);
  // The cursor is kept in absolute coordinates, so home is the window's corner, not 1, 1.
  cursorCol = window.x1;
  cursorRow = window.y1;
}

void TextScreen::ClearWinRow(int row) {
  const int y = window.y1 + row - 1;
  if (y < window.y1 || y > window.y2) return;
  Fill(window.x1, y, window.x2 - window.x1 + 1, ' ', textAttr);
}

void TextScreen::ScrollWinUp(int top, int bottom) {
  const int y1 = std::max(window.y1 + top - 1, window.y1);
  const int y2 = std::min(window.y1 + bottom - 1, window.y2);
  if (y1 > y2) return;
  const int width = window.x2 - window.x1 + 1;
  // Goes from the top down, so that each row is copied before it is overwritten. The copy runs
  // along memory from the cell At returns, so the whole width must lie on the screen.
  for (int y = y1; y < y2; ++y) std::copy_n(&At(window.x1, y + 1), width, &At(window.x1, y));
  // With a single row in the range nothing is copied and the row is just cleared.
  Fill(window.x1, y2, width, ' ', textAttr);
}

void TextScreen::ScrollWinDown(int top, int bottom) {
  const int y1 = std::max(window.y1 + top - 1, window.y1);
  const int y2 = std::min(window.y1 + bottom - 1, window.y2);
  if (y1 > y2) return;
  const int width = window.x2 - window.x1 + 1;
  // Goes from the bottom up, the reverse of ScrollWinUp; the other order would repeat the top row
  // all the way down.
  for (int y = y2; y > y1; --y) std::copy_n(&At(window.x1, y - 1), width, &At(window.x1, y));
  Fill(window.x1, y1, width, ' ', textAttr);
}

void TextScreen::GotoWin(int col, int row) {
  // As on the PC toolkit, a position outside the text window is ignored.
  const int x = window.x1 + col - 1, y = window.y1 + row - 1;
  if (x < window.x1 || x > window.x2 || y < window.y1 || y > window.y2) return;
  cursorCol = x;
  cursorRow = y;
}

}  // namespace drx
