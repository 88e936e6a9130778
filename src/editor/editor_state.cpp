#include "editor/editor_state.h"

#include "editor/cursor.h"
#include "editor/undo.h"

namespace drx {

EditorState::EditorState(PlatformHost host) : HelpState(host) {
  shortageHook = [this](std::size_t size) { return HeapShortageHandler(*this, size); };
  // The maps for the default date picture, so the cursor works before the
  // configuration has been read; start-up lays them out again after it.
  LayoutDateColumns(*this);
}

}  // namespace drx
