#pragma once
// The column maps: for each cursor column of the two views, where Right,
// Left, Tab and Shift-Tab lead, the text position it edits, its field's
// end, what typing there may do and the characters it takes; laid out from
// the views' field groups, the date groups from DateFormat.
#include "editor/editor_state.h"
#include "files/settings.h"

namespace drx {

// Builds both views' ColumnMap from their field groups (the date groups from
// DateFormat) and BlankDateText.
void LayoutDateColumns(EditorState& s, const ConfigSettings& config);
void BuildColumnMaps(EditorState& s);
const ColumnInfo& Col(const EditorContext& s, int column);  // of the shown view

}  // namespace drx
