#pragma once
// Cursor, paging and the two column views.
#include "editor/editor_state.h"

namespace drx {

void SetPageGeometry(EditorState& s);
// Builds both views' ColumnMap from their field groups (the date groups from
// DateFormat) and BlankDateText.
void LayoutDateColumns(EditorState& s);
void BuildColumnMaps(EditorState& s);
const ColumnInfo& Col(const EditorState& s, int column);  // of the shown view

void RedrawPage(EditorState& s);
void CursorUp(EditorState& s);
void CursorDown(EditorState& s);
void CursorLeft(EditorState& s);
void CursorRight(EditorState& s);
void PreviousField(EditorState& s);
void NextField(EditorState& s);
void CursorHome(EditorState& s);
void CursorEnd(EditorState& s);
void CursorEnter(EditorState& s);
void WordRight(EditorState& s);
void WordLeft(EditorState& s);
void PreviousPage(EditorState& s);
void NextPage(EditorState& s);
void FirstPage(EditorState& s);
void LastPage(EditorState& s);
void SwitchView(EditorState& s);
// Moves CursorColumn left to the nearest cursor column of the shown view.
void SnapCursorColumn(EditorState& s);
// The character under the cursor.
std::uint8_t CharUnderCursor(const EditorState& s);

}  // namespace drx
