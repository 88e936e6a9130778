#pragma once
// Clear, Move, Exchange, Insert, Pack and Kopy.
#include "editor/editor_state.h"

namespace drx {

void ClearEntries(EditorContext& s);
void MoveBlock(EditorContext& s);
void ExchangeBlock(EditorContext& s);
void InsertLines(EditorContext& s);
void PackBlock(EditorContext& s);
void KopyOtherBlock(EditorContext& s);

}  // namespace drx
