/*
 * Checks the window stack by comparing the screen with snapshots taken earlier in the same test.
 * The fixture fills the screen with a pattern, and a test creates windows, shows them, writes into
 * them, raises or resizes them, and then takes them off from the top down. After that the cells
 * must equal the first snapshot, and several tests ask the same of the active area, colour and
 * cursor. Shadow and explode options live in the shared toolkit state and are read when a window
 * is created, so a test sets them before it calls Make.
 */
#include "toolkit/windows.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/fake_host.h"
#include "toolkit/toolkit_state.h"

namespace drx {
namespace {

class WindowsTest : public ::testing::Test {
 protected:
  WindowsTest() : term(host.terminal, host.clock), s(term, host.heap) { Pattern(); }

  // Every cell different from its neighbours, so a misplaced restore shows.
  void Pattern() {
    // Columns and rows count from 1. Cell (1,1) gets '!' + 10, which is '+', with attribute 3; its
    // right neighbour gets '!' + 17, which is '2', with attribute 4.
    for (int row = 1; row <= term.screen.Rows(); ++row)
      for (int col = 1; col <= TextScreen::kColumns; ++col)
        term.screen.Put(col, row, static_cast<std::uint8_t>('!' + (col * 7 + row * 3) % 90),
                        static_cast<std::uint8_t>((col + row) % 15 + 1));
  }

  // What a window changes besides the cells. The defaulted comparison lets one EXPECT_EQ cover the
  // active area, the attribute and the cursor's place and shape.
  struct State {
    Rect window;
    std::uint8_t attr;
    int col, row;
    CursorShape shape;
    bool operator==(const State&) const = default;
  };
  State Now() const {
    const TextScreen& screen = term.screen;
    return {screen.window, screen.textAttr, screen.cursorCol, screen.cursorRow, screen.cursorShape};
  }

  // The three colours are those of the inside (0x1E), the frame (0x1F) and the title (0x1A); the
  // checks below repeat these numbers. A null result is reported but does not stop the test here.
  Window* Make(Rect frame, std::string_view title = " T ") {
    Window* w = CreateWindow(s, frame, 0x1E, 0x1F, 0x1A, title);
    EXPECT_NE(w, nullptr);
    return w;
  }

  // Copies the cells row by row, with both corners of the rectangle included, so two copies of the
  // same rectangle can be compared directly.
  std::vector<Cell> Region(const Rect& r) const {
    std::vector<Cell> cells;
    for (int row = r.y1; row <= r.y2; ++row)
      for (int col = r.x1; col <= r.x2; ++col) cells.push_back(term.screen.At(col, row));
    return cells;
  }

  // The constructor hands parts of host to term, and term to s, so this order of declaration must
  // stay.
  test::FakeHost host;
  TerminalState term;
  ToolkitState s;
};

TEST_F(WindowsTest, ShowDrawsFrameAndInsideAndRemoveRestoresEverything) {
  // The area, colour and cursor shape set here differ from those that the shown window brings, so
  // a restore that leaves one out fails the last check.
  term.screen.SetWindow({5, 3, 70, 20});
  term.screen.textAttr = 0x4E;
  term.screen.cursorCol = 12;
  term.screen.cursorRow = 7;
  term.screen.cursorShape = CursorShape::Block;
  const std::vector<Cell> before = term.screen.Cells();
  const State stateBefore = Now();

  Window* w = Make({10, 5, 30, 12});
  ShowWindow(s, *w);
  EXPECT_TRUE(WindowShown(*w));
  EXPECT_EQ(TopWindow(s), w);
  const TextScreen& t = term.screen;
  EXPECT_EQ(t.At(10, 5), (Cell{0xD5, 0x1F}));
  EXPECT_EQ(t.At(12, 5).ch, 0xCD);
  EXPECT_EQ(t.At(30, 5), (Cell{0xB8, 0x1F}));
  EXPECT_EQ(t.At(10, 8), (Cell{0xB3, 0x1F}));
  EXPECT_EQ(t.At(30, 8), (Cell{0xB3, 0x1F}));
  EXPECT_EQ(t.At(10, 12), (Cell{0xD4, 0x1F}));
  EXPECT_EQ(t.At(20, 12), (Cell{0xCD, 0x1F}));
  EXPECT_EQ(t.At(30, 12), (Cell{0xBE, 0x1F}));
  // The inside is the frame less one cell on each side: rows 6 to 11 and columns 11 to 29.
  for (int row = 6; row <= 11; ++row)
    for (int col = 11; col <= 29; ++col) ASSERT_EQ(t.At(col, row), (Cell{' ', 0x1E}));
  EXPECT_EQ(t.window, (Rect{11, 6, 29, 11}));
  EXPECT_EQ(t.textAttr, 0x1E);
  EXPECT_EQ(t.cursorShape, CursorShape::Hidden);
  // The shadow is off by default: the cells beside the window are untouched.
  EXPECT_EQ(t.At(31, 8), before[(8 - 1) * 80 + 31 - 1]);

  RemoveTopWindow(s);
  EXPECT_FALSE(WindowShown(*w));
  EXPECT_EQ(TopWindow(s), nullptr);
  EXPECT_EQ(term.screen.Cells(), before);
  EXPECT_EQ(Now(), stateBefore);
}

// The frame from column 13 to 68 has 54 cells inside, and the first title has 29 characters. Half
// of the 25 cells left over, rounded down, is 12, so the title starts at 14 + 12 = 26.
TEST_F(WindowsTest, TitleIsCentredInTheTopLineAndCutToTheInside) {
  struct Case {
    Rect frame;
    std::string title;
    int start;
    std::string shown;
  } cases[] = {
      {{13, 6, 68, 21}, " Oops--press Esc to continue ", 26, " Oops--press Esc to continue "},
      {{16, 14, 64, 18}, " Find Text ", 35, " Find Text "},
      {{10, 2, 17, 6}, " Too long a title ", 11, " Too l"},
  };
  for (const Case& c : cases) {
    Window* w = Make(c.frame, c.title);
    ShowWindow(s, *w);
    const int len = static_cast<int>(c.shown.size());
    EXPECT_EQ(term.screen.RowText(c.frame.y1, c.start, len), c.shown) << c.title;
    EXPECT_EQ(term.screen.At(c.start, c.frame.y1).attr, 0x1A) << c.title;
    // A title cut to the inside touches the corners, so its neighbours are corner characters and
    // not the line. The third case is such a title: six characters from column 11 to 16 in a frame
    // from 10 to 17.
    EXPECT_EQ(term.screen.At(c.start - 1, c.frame.y1).ch, c.start - 1 == c.frame.x1 ? 0xD5 : 0xCD)
        << c.title;
    EXPECT_EQ(term.screen.At(c.start + len, c.frame.y1).ch,
              c.start + len == c.frame.x2 ? 0xB8 : 0xCD)
        << c.title;
    RemoveTopWindow(s);
  }
}

TEST_F(WindowsTest, ShadowChangesOnlyAttributesBesideAndBelow) {
  s.windowOptions.shadow = true;
  s.windowOptions.shadowAttr = 0x07;
  const std::vector<Cell> before = term.screen.Cells();
  // The snapshot is one row of 80 cells after another, counted from 0, while the screen counts
  // from 1. Cell (31, 8) is therefore element 7 * 80 + 30 = 590.
  auto old = [&](int col, int row) { return before[(row - 1) * 80 + col - 1]; };
  Window* w = Make({10, 5, 30, 12});
  ShowWindow(s, *w);
  // The scan goes one column to the left and a few cells beyond the shadow, so a shadow that is
  // too large or misplaced is caught as well.
  for (int row = 5; row <= 14; ++row)
    for (int col = 9; col <= 34; ++col) {
      if (col >= 10 && col <= 30 && row <= 12) continue;  // the window itself
      // The shadow starts one row below the top and two columns in from the left: columns 31 and
      // 32 beside the window, and row 13 from column 12 to 32 below it.
      const bool beside = (col == 31 || col == 32) && row >= 6 && row <= 12;
      const bool below = row == 13 && col >= 12 && col <= 32;
      Cell expected = old(col, row);
      if (beside || below) expected.attr = 0x07;
      ASSERT_EQ(term.screen.At(col, row), expected) << col << "," << row;
    }
  RemoveTopWindow(s);
  EXPECT_EQ(term.screen.Cells(), before);
}

TEST_F(WindowsTest, NoShadowWhereItWouldNotFit) {
  s.windowOptions.shadow = true;
  const std::vector<Cell> before = term.screen.Cells();
  // The first frame leaves one column at its right where the shadow takes two, the second ends on
  // the last row, and the third fills the full width. In each case the whole shadow is left out,
  // also on the side where there is room.
  const Rect frames[] = {{60, 5, 79, 10}, {10, 18, 30, 25}, {1, 1, 80, 24}};
  for (const Rect& f : frames) {
    Window* w = Make(f);
    ShowWindow(s, *w);
    for (int row = 1; row <= 25; ++row)
      for (int col = 1; col <= 80; ++col) {
        if (col >= f.x1 && col <= f.x2 && row >= f.y1 && row <= f.y2) continue;
        ASSERT_EQ(term.screen.At(col, row), before[(row - 1) * 80 + col - 1]) << col << "," << row;
      }
    RemoveTopWindow(s);
    EXPECT_EQ(term.screen.Cells(), before);
  }
}

TEST_F(WindowsTest, ShadowAndExplodeAreTakenFromTheOptionsAtCreation) {
  s.windowOptions.shadow = true;
  s.windowOptions.explode = true;
  // The first window keeps both flags although the options are cleared right after it is made, so
  // later changes of the options do not reach existing windows.
  Window* first = Make({10, 5, 30, 12});
  s.windowOptions.shadow = false;
  s.windowOptions.explode = false;
  Window* second = Make({10, 5, 30, 12});
  EXPECT_TRUE(first->shadow);
  EXPECT_TRUE(first->explode);
  EXPECT_FALSE(second->shadow);
  EXPECT_FALSE(second->explode);
}

TEST_F(WindowsTest, ExplodingWaitsBetweenStepsAndEndsAsAPlainShow) {
  Window* plain = Make({10, 5, 50, 15});
  ShowWindow(s, *plain);
  // The same frame shown without exploding gives the picture that the exploding one must end with.
  const std::vector<Cell> plainScreen = term.screen.Cells();
  RemoveTopWindow(s);
  EXPECT_TRUE(host.clock.sleeps.empty());

  s.windowOptions.explode = true;
  s.windowOptions.explodeDelayMs = 10;
  Window* exploding = Make({10, 5, 50, 15});
  const std::size_t sentBefore = host.terminal.output.size();
  ShowWindow(s, *exploding);
  // At least two pauses are asked for, which leaves the number of steps open; each pause must be
  // the delay set in the options.
  ASSERT_GE(host.clock.sleeps.size(), 2u);
  for (int ms : host.clock.sleeps) EXPECT_EQ(ms, 10);
  // Each step is on the terminal before its delay.
  EXPECT_GT(host.terminal.output.size(), sentBefore);
  EXPECT_EQ(term.screen.Cells(), plainScreen);
}

TEST_F(WindowsTest, NestedWindowsComeOffInOrder) {
  s.windowOptions.shadow = true;
  const std::vector<Cell> before = term.screen.Cells();
  const State stateBefore = Now();
  Window* a = Make({5, 3, 40, 15});
  Window* b = Make({20, 8, 60, 20});
  ShowWindow(s, *a);
  // Written after A is shown, so removing B has to bring back what was on the screen and not a
  // freshly drawn window.
  term.screen.WriteWin(2, 2, "inside A", 0x1E);
  const std::vector<Cell> withA = term.screen.Cells();
  const State stateA = Now();
  ShowWindow(s, *b);
  EXPECT_EQ(TopWindow(s), b);
  RemoveTopWindow(s);
  EXPECT_EQ(term.screen.Cells(), withA);
  EXPECT_EQ(Now(), stateA);
  RemoveTopWindow(s);
  EXPECT_EQ(term.screen.Cells(), before);
  EXPECT_EQ(Now(), stateBefore);
}

TEST_F(WindowsTest, BringToTopKeepsEveryWindowsContentAndUndoesCleanly) {
  s.windowOptions.shadow = true;
  const std::vector<Cell> before = term.screen.Cells();
  const State stateBefore = Now();
  Window* a = Make({5, 3, 40, 15}, " A ");
  Window* b = Make({20, 8, 60, 20}, " B ");
  Window* c = Make({30, 2, 70, 10}, " C ");
  ShowWindow(s, *a);
  term.screen.WriteWin(1, 1, "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", 0x1E);
  // Taken after the text is written. When A is raised later, its area, colour and cursor must come
  // back as they were at this moment.
  const State stateA = Now();
  const std::vector<Cell> onlyA = Region(a->frame);
  ShowWindow(s, *b);
  term.screen.WriteWin(1, 11, "BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB", 0x1E);
  const std::vector<Cell> bAlone = Region(b->frame);
  ShowWindow(s, *c);
  term.screen.WriteWin(1, 7, "CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC", 0x1E);
  const std::vector<Cell> withAll = term.screen.Cells();
  const State stateC = Now();

  BringToTop(s, *a);
  // The stack is listed from the bottom up, so the window just raised stands last.
  ASSERT_EQ(s.windowStack, (std::vector<Window*>{b, c, a}));
  EXPECT_EQ(Region(a->frame), onlyA);
  EXPECT_EQ(Now(), stateA);
  // C is drawn over B again, and outside A's area nothing else moved.
  const Rect aArea{5, 3, 42, 16};
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) {
      const bool underA = col >= aArea.x1 && col <= aArea.x2 && row >= aArea.y1 && row <= aArea.y2;
      if (underA) continue;
      ASSERT_EQ(term.screen.At(col, row), withAll[(row - 1) * 80 + col - 1]) << col << "," << row;
    }

  BringToTop(s, *b);
  ASSERT_EQ(s.windowStack, (std::vector<Window*>{c, a, b}));
  EXPECT_EQ(Region(b->frame), bAlone);

  RemoveTopWindow(s);
  RemoveTopWindow(s);
  // With B and A gone, C is on top again. It must have the state it had before the others were
  // raised above it.
  EXPECT_EQ(Now(), stateC);
  RemoveTopWindow(s);
  EXPECT_EQ(term.screen.Cells(), before);
  EXPECT_EQ(Now(), stateBefore);
}

TEST_F(WindowsTest, BringToTopOfTheTopWindowOrAHiddenOneChangesNothing) {
  Window* a = Make({5, 3, 40, 15});
  Window* hidden = Make({20, 8, 60, 20});
  ShowWindow(s, *a);
  const std::vector<Cell> shown = term.screen.Cells();
  BringToTop(s, *a);
  // A window that was never shown is not put on the screen by raising it.
  BringToTop(s, *hidden);
  EXPECT_EQ(term.screen.Cells(), shown);
  EXPECT_EQ(s.windowStack, (std::vector<Window*>{a}));
  EXPECT_FALSE(WindowShown(*hidden));
}

TEST_F(WindowsTest, ResizeOfAShownWindowMovesTheBottomAndKeepsTheRest) {
  s.windowOptions.shadow = true;
  const std::vector<Cell> before = term.screen.Cells();
  Window* w = Make({13, 6, 68, 10});
  ShowWindow(s, *w);
  term.screen.WriteWin(2, 2, "kept text", 0x1E);

  ASSERT_TRUE(ResizeWindow(s, *w, 3));
  EXPECT_EQ(w->frame, (Rect{13, 6, 68, 13}));
  EXPECT_EQ(term.screen.window, w->Inside());
  EXPECT_EQ(term.screen.RowText(8, 15, 9), "kept text");
  // Row 10 held the bottom line before the window grew. It must now look like the inside, as the
  // new rows 11 and 12 do.
  for (int row = 10; row <= 12; ++row) {
    EXPECT_EQ(term.screen.At(13, row).ch, 0xB3);
    EXPECT_EQ(term.screen.At(68, row).ch, 0xB3);
    EXPECT_EQ(term.screen.RowText(row, 14, 54), std::string(54, ' '));
    EXPECT_EQ(term.screen.At(40, row).attr, 0x1E);
  }
  EXPECT_EQ(term.screen.At(13, 13).ch, 0xD4);
  EXPECT_EQ(term.screen.At(40, 13).ch, 0xCD);
  EXPECT_EQ(term.screen.At(68, 13).ch, 0xBE);
  // The shadow followed the bottom row.
  EXPECT_EQ(term.screen.At(40, 14), (Cell{before[13 * 80 + 39].ch, 0x07}));
  // The bottom row is now 13, so the shadow at the right must reach down to it.
  EXPECT_EQ(term.screen.At(69, 13).attr, 0x07);

  ASSERT_TRUE(ResizeWindow(s, *w, -5));
  EXPECT_EQ(w->frame, (Rect{13, 6, 68, 8}));
  EXPECT_EQ(term.screen.At(13, 8).ch, 0xD4);
  // The bottom is at row 13 - 5 = 8 and the shadow below it at row 9, so everything from row 10 on
  // must show the old screen again.
  for (int row = 10; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col)
      ASSERT_EQ(term.screen.At(col, row), before[(row - 1) * 80 + col - 1]) << col << "," << row;

  RemoveTopWindow(s);
  EXPECT_EQ(term.screen.Cells(), before);
}

// The lower window grows to row 14, partly beneath the upper one. The hidden new rows must appear
// in what the upper window puts back, or the final comparison with the first snapshot fails.
TEST_F(WindowsTest, ResizeUnderAnotherWindowLeavesTheUpperOneIntact) {
  s.windowOptions.shadow = true;
  const std::vector<Cell> before = term.screen.Cells();
  Window* lower = Make({5, 3, 40, 10});
  Window* upper = Make({20, 8, 60, 20});
  ShowWindow(s, *lower);
  ShowWindow(s, *upper);
  term.screen.WriteWin(1, 1, "upper", 0x1E);
  const std::vector<Cell> upperCells = Region(upper->frame);
  ASSERT_TRUE(ResizeWindow(s, *lower, 4));
  EXPECT_EQ(Region(upper->frame), upperCells);
  EXPECT_EQ(term.screen.window, upper->Inside());
  // Column 5 lies to the left of the upper window, so the new corner of the lower one can be seen
  // there.
  EXPECT_EQ(term.screen.At(5, 14).ch, 0xD4);
  RemoveTopWindow(s);
  EXPECT_EQ(term.screen.window, lower->Inside());
  RemoveTopWindow(s);
  EXPECT_EQ(term.screen.Cells(), before);
}

TEST_F(WindowsTest, ResizeOfAHiddenWindowOnlyTakesTheNewSize) {
  Window* w = Make({13, 6, 68, 21});
  const std::vector<Cell> before = term.screen.Cells();
  ASSERT_TRUE(ResizeWindow(s, *w, -11));
  EXPECT_EQ(w->frame, (Rect{13, 6, 68, 10}));
  EXPECT_EQ(term.screen.Cells(), before);
  ShowWindow(s, *w);
  EXPECT_EQ(term.screen.At(13, 10).ch, 0xD4);
  // Row 11 was inside the frame as created. It keeps the pattern because the window was shortened
  // to row 21 - 11 = 10 before it was shown.
  EXPECT_EQ(term.screen.At(13, 11), before[10 * 80 + 12]);
  RemoveTopWindow(s);
  EXPECT_EQ(term.screen.Cells(), before);
}

// Stands outside the fixture because it needs a host with a small heap: 2048 is too little for a
// window that covers 80 * 24 = 1,920 cells.
TEST(WindowsHeapTest, CreationAndGrowthFailWhenTheHeapIsShort) {
  test::FakeHost host(25, 2048);
  TerminalState term(host.terminal, host.clock);
  ToolkitState s(term, host.heap);
  EXPECT_EQ(CreateWindow(s, {1, 1, 80, 24}, 7, 7, 7, " DRX Help "), nullptr);
  EXPECT_TRUE(s.windowPool.empty());

  Window* small = CreateWindow(s, {10, 5, 20, 8}, 7, 7, 7, "");
  ASSERT_NE(small, nullptr);
  // Uses up the heap in small pieces, so that growing the window finds nothing left.
  while (host.heap.Allocate(32)) {
  }
  ShowWindow(s, *small);
  const std::vector<Cell> shown = term.screen.Cells();
  // The new bottom would be row 8 + 15 = 23, which fits a screen of 25 rows, so the refusal comes
  // from the heap alone. Frame and screen must stay as they were.
  EXPECT_FALSE(ResizeWindow(s, *small, 15));
  EXPECT_EQ(small->frame, (Rect{10, 5, 20, 8}));
  EXPECT_EQ(term.screen.Cells(), shown);
}

}  // namespace
}  // namespace drx
