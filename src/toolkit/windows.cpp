#include "toolkit/windows.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "toolkit/toolkit_state.h"

namespace drx {

namespace {

// A window's save area is the bounding box of the window and the place its
// shadow would take (two columns to the right, one row below), clipped to the
// screen. Saving the two corner cells the shadow never touches costs nothing
// and keeps the stride the same whether the shadow is drawn or not, so a
// resize only adds or drops whole rows.
Rect SaveRectFor(const TextScreen& screen, const Rect& frame) {
  return {std::max(frame.x1, 1), std::max(frame.y1, 1),
          std::min(frame.x2 + 2, TextScreen::kColumns), std::min(frame.y2 + 1, screen.Rows())};
}

// Cells for the largest save area a window of this frame can need.
std::size_t CapacityFor(const Rect& frame) {
  const int w = frame.x2 - frame.x1 + 1 + 2;
  const int h = frame.y2 - frame.y1 + 1 + 1;
  if (w <= 0 || h <= 0) return 1;
  return static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
}

bool ShadowFits(const TextScreen& screen, const Rect& frame) {
  return frame.x2 + 2 <= TextScreen::kColumns && frame.y2 + 1 <= screen.Rows() && frame.x1 >= 1 &&
         frame.y1 >= 1;
}

bool InRect(const Rect& r, int col, int row) {
  return col >= r.x1 && col <= r.x2 && row >= r.y1 && row <= r.y2;
}

bool OnScreen(const TextScreen& screen, int col, int row) {
  return col >= 1 && col <= TextScreen::kColumns && row >= 1 && row <= screen.Rows();
}

Cell* AllocateCells(Heap& heap, std::size_t count) {
  void* block = heap.Allocate(count * sizeof(Cell));
  if (!block) return nullptr;
  Cell* cells = static_cast<Cell*>(block);
  std::uninitialized_value_construct_n(cells, count);
  return cells;
}

// What a window takes over from the screen state when it is shown and gives
// back when it is removed.
struct ScreenStateCopy {
  Rect window;
  std::uint8_t attr;
  int col, row;
  CursorShape shape;
};

ScreenStateCopy TakeState(const TextScreen& screen) {
  return {screen.window, screen.textAttr, screen.cursorCol, screen.cursorRow, screen.cursorShape};
}

void GiveState(TextScreen& screen, const ScreenStateCopy& st) {
  screen.SetWindow(st.window);
  screen.textAttr = st.attr;
  screen.cursorCol = st.col;
  screen.cursorRow = st.row;
  screen.cursorShape = st.shape;
}

ScreenStateCopy PrevOf(const Window& w) {
  return {w.prevWindow, w.prevAttr, w.prevCursorCol, w.prevCursorRow, w.prevShape};
}

void SetPrev(Window& w, const ScreenStateCopy& st) {
  w.prevWindow = st.window;
  w.prevAttr = st.attr;
  w.prevCursorCol = st.col;
  w.prevCursorRow = st.row;
  w.prevShape = st.shape;
}

// Draws a framed box over r: cleared inside in the body colour, frame in the
// frame colour (blank in the body colour for a frameless window).
void DrawBox(TextScreen& screen, const Window& w, const Rect& r, const FrameChars& fc) {
  const int width = r.x2 - r.x1 + 1;
  if (width <= 0 || r.y2 < r.y1) return;
  for (int row = r.y1; row <= r.y2; ++row) screen.Fill(r.x1, row, width, ' ', w.bodyAttr);
  if (w.framed) DrawFrameLines(screen, r, fc, w.frameAttr);
}

void DrawTitle(TextScreen& screen, const Window& w) {
  if (!w.framed || w.title.empty()) return;
  const Rect in = w.Inside();
  const int insideWidth = in.x2 - in.x1 + 1;
  if (insideWidth <= 0) return;
  const std::string_view title =
      std::string_view(w.title).substr(0, static_cast<std::size_t>(insideWidth));
  const int start = in.x1 + (insideWidth - static_cast<int>(title.size())) / 2;
  screen.WriteText(start, w.frame.y1, title, w.titleAttr);
}

void DrawShadow(TextScreen& screen, const Window& w, std::uint8_t attr) {
  if (!w.savedShadow) return;
  const Rect& f = w.frame;
  for (int row = f.y1 + 1; row <= f.y2; ++row) screen.SetAttrs(f.x2 + 1, row, 2, attr);
  screen.SetAttrs(f.x1 + 2, f.y2 + 1, f.x2 - f.x1 + 1, attr);
}

// Grows the window from its centre in a few steps, each one left on the
// screen for the explode delay.
void Explode(ToolkitState& s, const Window& w) {
  constexpr int kMaxSteps = 6;
  const Rect& f = w.frame;
  const int halfW = (f.x2 - f.x1) / 2;
  const int halfH = (f.y2 - f.y1) / 2;
  const int steps = std::min(kMaxSteps, std::max(halfW, halfH));
  const int cx = f.x1 + halfW, cy = f.y1 + halfH;
  for (int i = 1; i < steps; ++i) {
    const Rect r{cx - (cx - f.x1) * i / steps, cy - (cy - f.y1) * i / steps,
                 cx + (f.x2 - cx) * i / steps, cy + (f.y2 - cy) * i / steps};
    DrawBox(s.terminal.screen, w, r, s.windowOptions.frame);
    s.terminal.Delay(s.windowOptions.explodeDelayMs);
  }
}

// Saves what lies under the window's save area, row by row into its block.
void SaveUnder(const TextScreen& screen, Window& w) {
  const Rect& r = w.savedRect;
  const int stride = r.x2 - r.x1 + 1;
  for (int row = r.y1; row <= r.y2; ++row)
    for (int col = r.x1; col <= r.x2; ++col)
      w.saved[(row - r.y1) * stride + (col - r.x1)] = screen.At(col, row);
}

// Takes a shown window off the screen without losing it: the covered cells
// go back and the block keeps the window's own cells in their place, so
// SwapIn can put it back unchanged.
void SwapOut(TextScreen& screen, Window& w) {
  const Rect& r = w.savedRect;
  const int stride = r.x2 - r.x1 + 1;
  for (int row = r.y1; row <= r.y2; ++row)
    for (int col = r.x1; col <= r.x2; ++col) {
      if (!OnScreen(screen, col, row)) continue;
      std::swap(w.saved[(row - r.y1) * stride + (col - r.x1)], screen.At(col, row));
    }
}

// The reverse of SwapOut over whatever now lies beneath: the window's own
// cells come back from the block, every other cell of the area (where the
// shadow goes) is saved from the screen; the caller then lays the shadow.
void SwapIn(TextScreen& screen, Window& w) {
  const Rect& r = w.savedRect;
  const int stride = r.x2 - r.x1 + 1;
  for (int row = r.y1; row <= r.y2; ++row)
    for (int col = r.x1; col <= r.x2; ++col) {
      if (!OnScreen(screen, col, row)) continue;
      Cell& kept = w.saved[(row - r.y1) * stride + (col - r.x1)];
      if (InRect(w.frame, col, row))
        std::swap(kept, screen.At(col, row));
      else
        kept = screen.At(col, row);
    }
}

// Takes the windows from index `from` to the top off the screen, top first,
// and off the stack; returns them bottom first.
std::vector<Window*> Lift(ToolkitState& s, std::size_t from) {
  std::vector<Window*> lifted(s.windowStack.begin() + static_cast<std::ptrdiff_t>(from),
                              s.windowStack.end());
  for (auto it = lifted.rbegin(); it != lifted.rend(); ++it) SwapOut(s.terminal.screen, **it);
  s.windowStack.resize(from);
  return lifted;
}

void Drop(ToolkitState& s, const std::vector<Window*>& windows) {
  for (Window* w : windows) {
    SwapIn(s.terminal.screen, *w);
    DrawShadow(s.terminal.screen, *w, s.windowOptions.shadowAttr);
    s.windowStack.push_back(w);
  }
}

std::size_t StackIndex(const ToolkitState& s, const Window& w) {
  const auto it = std::find(s.windowStack.begin(), s.windowStack.end(), &w);
  return static_cast<std::size_t>(it - s.windowStack.begin());
}

// Makes sure the window's block holds `cells`; the contents are kept.
bool EnsureCapacity(ToolkitState& s, Window& w, std::size_t cells) {
  if (cells <= w.savedCapacity) return true;
  Cell* block = AllocateCells(s.heap, cells);
  if (!block) return false;
  if (w.saved) {
    std::copy_n(w.saved, w.savedCapacity, block);
    s.heap.Release(w.saved);
  }
  w.saved = block;
  w.savedCapacity = cells;
  return true;
}

}  // namespace

void DrawFrameLines(TextScreen& screen, const Rect& r, const FrameChars& fc, std::uint8_t attr) {
  for (int col = r.x1 + 1; col < r.x2; ++col) {
    screen.Put(col, r.y1, fc.horizontal, attr);
    screen.Put(col, r.y2, fc.horizontal, attr);
  }
  for (int row = r.y1 + 1; row < r.y2; ++row) {
    screen.Put(r.x1, row, fc.vertical, attr);
    screen.Put(r.x2, row, fc.vertical, attr);
  }
  screen.Put(r.x1, r.y1, fc.upperLeft, attr);
  screen.Put(r.x2, r.y1, fc.upperRight, attr);
  screen.Put(r.x1, r.y2, fc.lowerLeft, attr);
  screen.Put(r.x2, r.y2, fc.lowerRight, attr);
}

Window* CreateWindow(ToolkitState& s, Rect frame, std::uint8_t bodyAttr, std::uint8_t frameAttr,
                     std::uint8_t titleAttr, std::string_view title) {
  const std::size_t capacity = CapacityFor(frame);
  Cell* block = AllocateCells(s.heap, capacity);
  if (!block) return nullptr;
  Window& w = s.windowPool.emplace_back();
  w.frame = frame;
  w.bodyAttr = bodyAttr;
  w.frameAttr = frameAttr;
  w.titleAttr = titleAttr;
  w.title = std::string(title);
  w.shadow = s.windowOptions.shadow;
  w.explode = s.windowOptions.explode;
  w.saved = block;
  w.savedCapacity = capacity;
  return &w;
}

void ShowWindow(ToolkitState& s, Window& w) {
  if (w.shown) {
    // Showing a shown window shows it afresh on top.
    BringToTop(s, w);
    RemoveTopWindow(s);
  }
  TextScreen& screen = s.terminal.screen;
  // A frame changed directly since creation may need a larger block; without
  // one the window cannot be shown safely and stays hidden.
  if (!EnsureCapacity(s, w, CapacityFor(w.frame))) return;

  SetPrev(w, TakeState(screen));
  screen.cursorShape = CursorShape::Hidden;

  w.savedRect = SaveRectFor(screen, w.frame);
  w.savedShadow = w.shadow && ShadowFits(screen, w.frame);
  SaveUnder(screen, w);

  if (w.explode) Explode(s, w);
  DrawBox(screen, w, w.frame, s.windowOptions.frame);
  DrawTitle(screen, w);
  DrawShadow(screen, w, s.windowOptions.shadowAttr);

  screen.SetWindow(w.Inside());
  screen.textAttr = w.bodyAttr;
  screen.GotoWin(1, 1);
  w.shown = true;
  s.windowStack.push_back(&w);
}

bool WindowShown(const Window& w) { return w.shown; }

void BringToTop(ToolkitState& s, Window& w) {
  if (!w.shown) return;
  const std::size_t i = StackIndex(s, w);
  if (i + 1 >= s.windowStack.size()) return;

  // The state each window hands on changes with the order: the one that was
  // above w now starts from what w started from, and w from the current
  // state; the current state becomes the one w had when it was covered.
  Window& above = *s.windowStack[i + 1];
  const ScreenStateCopy current = TakeState(s.terminal.screen);
  const ScreenStateCopy whenCovered = PrevOf(above);
  SetPrev(above, PrevOf(w));
  SetPrev(w, current);

  std::vector<Window*> lifted = Lift(s, i);
  std::rotate(lifted.begin(), lifted.begin() + 1, lifted.end());
  Drop(s, lifted);
  GiveState(s.terminal.screen, whenCovered);
}

void RemoveTopWindow(ToolkitState& s) {
  if (s.windowStack.empty()) return;
  Window& w = *s.windowStack.back();
  s.windowStack.pop_back();
  TextScreen& screen = s.terminal.screen;
  const Rect& r = w.savedRect;
  const int stride = r.x2 - r.x1 + 1;
  for (int row = r.y1; row <= r.y2; ++row)
    for (int col = r.x1; col <= r.x2; ++col)
      if (OnScreen(screen, col, row))
        screen.At(col, row) = w.saved[(row - r.y1) * stride + (col - r.x1)];
  GiveState(screen, PrevOf(w));
  w.shown = false;
}

Window* TopWindow(ToolkitState& s) {
  return s.windowStack.empty() ? nullptr : s.windowStack.back();
}

bool ResizeWindow(ToolkitState& s, Window& w, int deltaRows) {
  Rect frame = w.frame;
  frame.y2 += deltaRows;
  if (frame.y2 < frame.y1 + (w.framed ? 1 : 0)) return false;
  if (!EnsureCapacity(s, w, CapacityFor(frame))) return false;
  if (!w.shown) {
    w.frame = frame;
    return true;
  }

  TextScreen& screen = s.terminal.screen;
  const Rect oldInside = w.Inside();
  const std::size_t i = StackIndex(s, w);
  std::vector<Window*> above = Lift(s, i + 1);
  SwapOut(screen, w);
  s.windowStack.pop_back();

  // The block keeps its stride, so the rows above both the old and the new
  // bottom frame row come back as the window showed them; the rows from
  // there down are drawn anew.
  const int keepBelow = std::min(w.frame.y2, frame.y2);
  w.frame = frame;
  w.savedRect = SaveRectFor(screen, frame);
  w.savedShadow = w.shadow && ShadowFits(screen, frame);
  SwapIn(screen, w);
  const FrameChars& fc = s.windowOptions.frame;
  const int width = frame.x2 - frame.x1 + 1;
  for (int row = keepBelow; row < frame.y2; ++row) {
    screen.Fill(frame.x1, row, width, ' ', w.bodyAttr);
    if (w.framed) {
      screen.Put(frame.x1, row, fc.vertical, w.frameAttr);
      screen.Put(frame.x2, row, fc.vertical, w.frameAttr);
    }
  }
  if (w.framed) {
    screen.Put(frame.x1, frame.y2, fc.lowerLeft, w.frameAttr);
    screen.Fill(frame.x1 + 1, frame.y2, width - 2, fc.horizontal, w.frameAttr);
    screen.Put(frame.x2, frame.y2, fc.lowerRight, w.frameAttr);
  } else {
    screen.Fill(frame.x1, frame.y2, width, ' ', w.bodyAttr);
  }
  DrawShadow(screen, w, s.windowOptions.shadowAttr);
  s.windowStack.push_back(&w);

  // Whoever took the inside as the text window now has the new inside.
  if (above.empty()) {
    if (screen.window == oldInside) screen.SetWindow(w.Inside());
  } else if (above.front()->prevWindow == oldInside) {
    above.front()->prevWindow = w.Inside();
  }
  Drop(s, above);
  return true;
}

void SetWindowTitle(Window& w, std::string_view title) { w.title = std::string(title); }

}  // namespace drx
