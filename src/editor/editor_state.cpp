/*
 * Starts a new editor state with date columns laid out from default-constructed settings.
 */
#include "editor/editor_state.h"

#include "editor/column_maps.h"

namespace drx {

EditorState::EditorState() { LayoutDateColumns(*this, ConfigSettings{}); }

}  // namespace drx
