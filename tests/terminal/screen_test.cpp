/*
 * Draws on a text screen and reads rows and cells back to pin down its clipping, scrolling and
 * resizing. Columns and rows count from 1; plain writes are cut at the screen's edges,
 * window-relative ones at the current window. Within a test the steps build on the window,
 * textAttr and cells left by earlier ones, so reordering them changes the expected strings.
 */
#include "terminal/screen.h"

#include <gtest/gtest.h>

#include <string>

namespace drx {
namespace {

TEST(TextScreen, WritesAreClippedToTheScreen) {
  TextScreen s(25);
  const std::vector<Cell> blank = s.Cells();
  s.WriteText(78, 1, "abcdef", 0x1F);
  EXPECT_EQ(s.RowText(1, 76, 5), "  abc");
  EXPECT_EQ(s.RowText(2, 1, 1), " ");  // nothing wrapped onto the next row
  // Columns -2, -1 and 0 use up "xyz", so the '!' lands in column 1: clipping on the left drops
  // characters and does not shift the text.
  s.WriteText(-2, 3, "xyz!", 0x1F);
  EXPECT_EQ(s.RowText(3, 1, 2), "! ");
  s.Fill(79, 4, 10, '#', 0x70);
  EXPECT_EQ(s.RowText(4, 78, 3), " ##");
  s.SetAttrs(0, 5, 3, 0x4F);
  EXPECT_EQ(s.At(1, 5).attr, 0x4F);
  EXPECT_EQ(s.At(2, 5).attr, 0x4F);
  EXPECT_EQ(s.At(3, 5).attr, 0x07);

  // Nothing outside the screen is touched, and reading there sees a blank.
  TextScreen t(25);
  t.Put(0, 1, 'x', 0x1F);
  t.Put(81, 1, 'x', 0x1F);
  t.Put(1, 26, 'x', 0x1F);
  t.WriteText(1, 0, "xyz", 0x1F);
  t.Fill(1, 26, 80, 'x', 0x1F);
  // The writable At must give something to assign to even off the screen, yet the 'q' must not
  // show up in the later off-screen reads.
  t.At(1, 30).ch = 'q';
  EXPECT_EQ(t.Cells(), blank);
  EXPECT_EQ(t.At(81, 1), Cell{});
  EXPECT_EQ(std::as_const(t).At(0, 0), Cell{});
}

TEST(TextScreen, WindowRelativeWritesStayInTheTextWindow) {
  TextScreen s(25);
  s.SetWindow({11, 6, 20, 9});
  s.textAttr = 0x1E;
  s.ClearWindow();
  EXPECT_EQ(s.cursorCol, 11);
  EXPECT_EQ(s.cursorRow, 6);
  EXPECT_EQ(s.RowText(6, 10, 12), " " + std::string(10, ' ') + " ");
  EXPECT_EQ(s.At(10, 6).attr, 0x07);
  EXPECT_EQ(s.At(11, 6).attr, 0x1E);
  EXPECT_EQ(s.At(20, 9).attr, 0x1E);
  EXPECT_EQ(s.At(21, 9).attr, 0x07);
  EXPECT_EQ(s.At(11, 10).attr, 0x07);

  s.WriteWin(8, 1, "abcdef", 0x1F);  // cut at the window's right edge
  EXPECT_EQ(s.RowText(6, 18, 4), "abc ");
  s.WriteWin(1, 5, "below", 0x1F);  // below the window: nothing
  EXPECT_EQ(s.RowText(10, 11, 5), "     ");
  s.WriteWinChars(1, 2, "xy");
  EXPECT_EQ(s.At(11, 7), (Cell{'x', 0x1E}));
  // Window column 9 is screen column 11 + 9 - 1 = 19, so two of the five cells fit.
  s.SetWinAttrs(9, 3, 5, 0x70);
  EXPECT_EQ(s.At(19, 8).attr, 0x70);
  EXPECT_EQ(s.At(20, 8).attr, 0x70);
  EXPECT_EQ(s.At(21, 8).attr, 0x07);

  s.GotoWin(3, 2);
  EXPECT_EQ(s.cursorCol, 13);
  EXPECT_EQ(s.cursorRow, 7);
  EXPECT_EQ(s.WinCursorCol(), 3);
  EXPECT_EQ(s.WinCursorRow(), 2);
  s.GotoWin(11, 1);  // outside the window: ignored
  EXPECT_EQ(s.cursorCol, 13);

  s.SetWindow({70, 20, 95, 40});  // clipped to the screen
  EXPECT_EQ(s.window, (Rect{70, 20, 80, 25}));
}

TEST(TextScreen, ScrollingMovesOnlyTheRowsOfTheTextWindow) {
  TextScreen s(25);
  for (int row = 1; row <= 6; ++row) s.Fill(1, row, 80, static_cast<std::uint8_t>('0' + row), 0x07);
  s.SetWindow({5, 2, 10, 6});
  s.textAttr = 0x1F;
  // Rows 4 and 5 move up one and row 5 is blanked in textAttr; columns 4 and 11 lie outside the
  // window and keep their digits.
  s.ScrollWinUp(2, 4);  // screen rows 3..5
  EXPECT_EQ(s.RowText(2, 4, 8), "22222222");
  EXPECT_EQ(s.RowText(3, 4, 8), "34444443");
  EXPECT_EQ(s.RowText(4, 4, 8), "45555554");
  EXPECT_EQ(s.RowText(5, 4, 8), "5      5");
  EXPECT_EQ(s.At(5, 5).attr, 0x1F);
  EXPECT_EQ(s.RowText(6, 4, 8), "66666666");

  // Row 6 receives the blanks the scroll above left in row 5.
  s.ScrollWinDown(1, 5);  // the whole window
  EXPECT_EQ(s.RowText(2, 4, 8), "2      2");
  EXPECT_EQ(s.RowText(3, 4, 8), "32222223");
  EXPECT_EQ(s.RowText(4, 4, 8), "44444444");
  EXPECT_EQ(s.RowText(5, 4, 8), "55555555");
  EXPECT_EQ(s.RowText(6, 4, 8), "6      6");
}

TEST(TextScreen, ResizeKeepsWhatFitsAndAFullScreenWindowFollows) {
  TextScreen s(50);
  s.WriteText(1, 25, "kept", 0x1F);
  s.WriteText(1, 40, "lost", 0x1F);
  s.cursorRow = 45;
  s.Resize(25);
  EXPECT_EQ(s.Rows(), 25);
  EXPECT_EQ(s.RowText(25, 1, 4), "kept");
  EXPECT_EQ(s.window, (Rect{1, 1, 80, 25}));
  EXPECT_EQ(s.cursorRow, 25);
  s.Resize(30);
  EXPECT_EQ(s.RowText(30, 1, 4), "    ");
  EXPECT_EQ(s.window, (Rect{1, 1, 80, 30}));
}

}  // namespace
}  // namespace drx
