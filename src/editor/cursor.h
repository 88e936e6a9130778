#pragma once
// Cursor, paging and the switch between the two column views; the columns
// themselves are the column maps (column_maps.h).
#include "editor/editor_state.h"

namespace drx {

// EntriesPerPage and the page count for the screen's rows.
void SetPageGeometry(DirectoryState& dirs, const ScreenState& screen);
// After a change of EntriesPerPage from oldPerPage: the cursor, the other
// directory's kept cursor and every undo step's cursor on the page and row
// of the entry they were on.
void KeepEntriesOnPages(DirectoryState& dirs, int oldPerPage);

void RedrawPage(EditorContext& s);
void CursorUp(EditorContext& s);
void CursorDown(EditorContext& s);
void CursorLeft(EditorContext& s);
void CursorRight(EditorContext& s);
void PreviousField(EditorContext& s);
void NextField(EditorContext& s);
void CursorHome(EditorContext& s);
void CursorEnd(EditorContext& s);
void CursorEnter(EditorContext& s);
void WordRight(EditorContext& s);
void WordLeft(EditorContext& s);
void PreviousPage(EditorContext& s);
void NextPage(EditorContext& s);
void FirstPage(EditorContext& s);
void LastPage(EditorContext& s);
void SwitchView(EditorContext& s);
// Moves CursorColumn left to the nearest cursor column of the shown view.
void SnapCursorColumn(EditorContext& s);
// The character under the cursor.
std::uint8_t CharUnderCursor(const EditorContext& s);

}  // namespace drx
