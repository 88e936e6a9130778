/*
 * Fills a new editor state's date layout from default-constructed settings.
 */
#include "editor/editor_state.h"

#include "editor/cursor.h"

namespace drx {

EditorState::EditorState() { LayoutDateColumns(*this, ConfigSettings{}); }

}  // namespace drx
