#pragma once
// Framed pop-up windows over the TextScreen: each saves what it covers (and
// its shadow) when shown and puts it back when removed, together with the
// text window, colour, cursor position and shape in force before it.
// Windows are shown as a stack; only the top one is removed.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "terminal/screen.h"

namespace drx {

struct ToolkitState;

struct FrameChars {
  std::uint8_t upperLeft = 0xD5, horizontal = 0xCD, upperRight = 0xB8, vertical = 0xB3,
               lowerLeft = 0xD4, lowerRight = 0xBE;
};

// The toolkit's global options; a window takes shadow and explode from them
// when it is created (and whenever the program sets them on it again).
struct WindowOptions {
  FrameChars frame;
  bool shadow = false;
  bool explode = false;
  int explodeDelayMs = 10;
  bool explodeSound = false;
  std::uint8_t shadowAttr = 0x07;
};

struct Window {
  Rect frame;  // frame rectangle, absolute; the inside is one cell in from it
  std::uint8_t bodyAttr = 0x07, frameAttr = 0x07, titleAttr = 0x07;
  std::string title;
  bool framed = true;
  bool shadow = false;
  bool explode = false;

  // Kept by the toolkit while shown.
  bool shown = false;
  Cell* saved = nullptr;          // heap block: the covered cells and the shadow's
  std::size_t savedCapacity = 0;  // cells the block can hold
  Rect savedRect;                 // the area saved (window plus shadow)
  bool savedShadow = false;
  Rect prevWindow;
  std::uint8_t prevAttr = 0x07;
  int prevCursorCol = 1, prevCursorRow = 1;
  CursorShape prevShape = CursorShape::Normal;

  Rect Inside() const { return {frame.x1 + 1, frame.y1 + 1, frame.x2 - 1, frame.y2 - 1}; }
};

// Draws the outline of a box over r in the frame characters; the inside is
// left as it is.
void DrawFrameLines(TextScreen& screen, const Rect& r, const FrameChars& fc, std::uint8_t attr);

// Creates a window (not shown). Its save area comes from the heap; nullptr
// when the heap cannot give it.
Window* CreateWindow(ToolkitState& s, Rect frame, std::uint8_t bodyAttr, std::uint8_t frameAttr,
                     std::uint8_t titleAttr, std::string_view title);
// Shows it on top: saves the covered area, hides the cursor, draws the frame
// (exploding when enabled), the centred title and the cleared inside, and
// makes the inside the text window in the body colour.
void ShowWindow(ToolkitState& s, Window& w);
bool WindowShown(const Window& w);
// Moves a shown window to the top of the stack, redrawing the stack so that
// what each one covers stays right.
void BringToTop(ToolkitState& s, Window& w);
// Removes the top window, restoring what it covered and the state before it.
void RemoveTopWindow(ToolkitState& s);
Window* TopWindow(ToolkitState& s);
// Moves the bottom frame row by deltaRows. A shown window is resized in place
// (new inside cells blank); a hidden one just takes the new size.
// False when the heap cannot give the larger save area (nothing changes).
bool ResizeWindow(ToolkitState& s, Window& w, int deltaRows);
void SetWindowTitle(Window& w, std::string_view title);

}  // namespace drx
