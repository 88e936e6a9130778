#pragma once
// Sorting the marked block.
#include <cstdint>
#include <functional>

#include "commands/commands_state.h"

namespace drx {

void SortMarkedBlock(CommandsContext& s);
bool BuildSortKeys(CommandsContext& s);
bool EntryLess(const CommandsContext& s, int x, int y);
int SortRange(CommandsContext& s, int first, int last);

// The general record sort: n items of 2 bytes handed over by `give` (false
// when there are no more), compared by `less`, taken back by `take` one by
// one. Its working table comes from the heap (16 KB per 4,096 items).
// Status 0 done, 1 not enough memory, 2 more items handed over than announced.
int RecordSort(Heap& heap, int n, const std::function<bool(std::uint16_t&)>& give,
               const std::function<bool(std::uint16_t, std::uint16_t)>& less,
               const std::function<void(std::uint16_t)>& take);

}  // namespace drx
