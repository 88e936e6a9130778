#pragma once
// Marks and the operations on entry ranges shared by the block commands.
#include <array>
#include <cstdint>

#include "editor/editor_state.h"

namespace drx {

void SetStartMark(EditorContext& s);
void SetEndMark(EditorContext& s);
void ClearMarks(EditorContext& s);
void MarkAll(EditorContext& s);
void RebuildMarks(EditorContext& s);
bool IsEmptyEntry(const EditorContext& s, const EntryLine& line);
bool RangesOverlap(int a, int b, int c, int d);
// The page shows some entry of first..last.
bool PageShows(const EditorContext& s, int first, int last);
int GatherEmpties(EditorContext& s, int first, int last);
// Whether Pack or Sort works on first..last page by page ('P') or as one
// block ('B'); only a block of whole pages of more than 10 entries is asked
// about, and there Esc gives 27.
char PageOrBlockScope(EditorContext& s, int first, int last);
// newOrder[k] (k = first..last) names the entry that position k receives.
void ReorderEntries(EditorContext& s, int first, int last,
                    const std::array<std::uint8_t, kEntries + 1>& newOrder);

}  // namespace drx
