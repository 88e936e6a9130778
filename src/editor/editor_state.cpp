#include "editor/editor_state.h"

#include "editor/cursor.h"
#include "editor/undo.h"
#include "screen/messages.h"

namespace drx {

EditorState::EditorState(PlatformHost host)
    : PlatformState(*host.terminal, *host.clock, *host.heap), FilesState(*host.files) {
  heap.shortageHandler = this;
  showMessage = [this](Message m) { ShowMessageBox(ui, m); };
  showHelp = [this] { drx::ShowHelp(ui, *this); };
  shortageHook = [this](std::size_t size) { return HeapShortageHandler(*this, size); };
  // The maps for the default date picture, so the cursor works before the
  // configuration has been read; start-up lays them out again after it.
  LayoutDateColumns(*this);
}

EditorState::~EditorState() {
  if (heap.shortageHandler == this) heap.shortageHandler = nullptr;
  CloseHelp(ui, *this);
}

}  // namespace drx
