#pragma once
// Marks and the operations on entry ranges shared by the block commands.
#include <array>
#include <cstdint>

#include "editor/editor_state.h"

namespace drx {

void SetStartMark(EditorState& s);
void SetEndMark(EditorState& s);
void ClearMarks(EditorState& s);
void MarkAll(EditorState& s);
void RebuildMarks(EditorState& s);
bool IsEmptyEntry(const EditorState& s, const EntryLine& line);
bool RangesOverlap(int a, int b, int c, int d);
// The page shows some entry of first..last.
bool PageShows(const EditorState& s, int first, int last);
int GatherEmpties(EditorState& s, int first, int last);
// Whether Pack or Sort works on first..last page by page ('P') or as one
// block ('B'); only a block of whole pages of more than 10 entries is asked
// about, and there Esc gives 27.
char PageOrBlockScope(EditorState& s, int first, int last);
// newOrder[k] (k = first..last) names the entry that position k receives.
void ReorderEntries(EditorState& s, int first, int last,
                    const std::array<std::uint8_t, kEntries + 1>& newOrder);

}  // namespace drx
