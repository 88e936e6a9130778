#include "editor/editor_state.h"

#include "editor/cursor.h"
#include "editor/undo.h"

namespace drx {

EditorState::EditorState(PlatformHost host) : HelpState(host) {
  layoutDateColumns = [this] { LayoutDateColumns(*this); };
  heap.shortageHook = [this](std::size_t size) { return HeapShortageHandler(*this, size); };
}

}  // namespace drx
