#pragma once
// Clear, Move, Exchange, Insert, Pack and Kopy.
#include "editor/editor_state.h"

namespace drx {

void ClearEntries(EditorState& s);
void MoveBlock(EditorState& s);
void ExchangeBlock(EditorState& s);
void InsertLines(EditorState& s);
void PackBlock(EditorState& s);
void KopyOtherBlock(EditorState& s);

}  // namespace drx
