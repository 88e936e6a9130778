#pragma once
// The window toolkit's state: the windows made and shown, the options they
// are shown with, the line editor's settings; and the terminal they are
// drawn on and the heap their save areas come from.
#include <deque>
#include <vector>

#include "base/heap.h"
#include "terminal/terminal_state.h"
#include "toolkit/line_editor.h"
#include "toolkit/windows.h"

namespace drx {

struct ToolkitState {
  ToolkitState(TerminalState& terminal_, Heap& heap_) : terminal(terminal_), heap(heap_) {}
  ToolkitState(const ToolkitState&) = delete;
  ToolkitState& operator=(const ToolkitState&) = delete;

  TerminalState& terminal;  // what the windows are drawn on
  Heap& heap;               // where their save areas come from

  WindowOptions windowOptions;
  std::deque<Window> windowPool;     // every window created (stable addresses)
  std::vector<Window*> windowStack;  // shown windows, bottom first

  LineEditorSettings lineEditor;
};

}  // namespace drx
