/*
 * Sorts the entries of the marked block in the current directory, as a whole or page by page.
 * SortMarkedBlock has BuildSortKeys turn the dialog's choices into an ordered key list in
 * s.commands, and SortRange then sorts entry numbers through RecordSort, with EntryLess reading
 * those keys. The keys must therefore be built before any range is sorted. Entries themselves move
 * only at the end, when the finished order goes to ReorderEntries.
 */
#include "commands/sort.h"

#include <algorithm>

#include "editor/cursor.h"
#include "editor/marks.h"
#include "editor/undo.h"
#include "screen/sort_dialog.h"

namespace drx {

namespace {

constexpr std::size_t kItemsPerTable = 4096;
constexpr std::size_t kTableBytes = 16u * 1024u;

// Both ends are inclusive. The table is indexed by dialog row, so its order must match
// sortChoices.
struct RowPositions {
  int first, last;
};
// Text positions compared for each dialog row (Last Call is laid out from
// DateFormat instead).
constexpr RowPositions kRowPositions[kSortRows] = {
    {1, 27},     // Name
    {30, 48},    // Number, right-aligned as shown
    {37, 39},    // Area Code of AAA-EEE-NNNN
    {41, 43},    // Exchange
    {50, 55},    // Baud
    {103, 107},  // Total Calls
    {0, 0},      // Last Call
    {62, 73},    // Script
    {75, 88},    // Password
};
constexpr int kLastCallText = 90;  // picture position i is text position 90 + i

std::uint8_t FoldAscii(std::uint8_t c) {
  return (c >= 'a' && c <= 'z') ? static_cast<std::uint8_t>(c - 32) : c;
}

// Keys are compared in the order they are added; once the array is full, further ones are dropped.
void AddKey(CommandsContext& s, int first, int last, bool descending) {
  if (s.commands.sortKeyCount >= static_cast<int>(s.commands.sortKeys.size())) return;
  s.commands.sortKeys[static_cast<std::size_t>(s.commands.sortKeyCount++)] =
      SortKey{first, last, descending};
}

// Adds one key for each part of the date picture with this letter, and none if the picture lacks
// it. A part at picture positions 7 to 8 is compared at text positions 97 to 98.
void AddDateKey(CommandsContext& s, char letter, bool descending) {
  for (int i = 0; i < s.edit.editor.datePartCount; ++i) {
    const DatePart& part = s.edit.editor.dateParts[static_cast<std::size_t>(i)];
    if (part.letter == letter)
      AddKey(s, kLastCallText + part.first, kLastCallText + part.last, descending);
  }
}

}  // namespace

// Returns 0 when sorted, 1 without memory, 2 when give does not supply exactly n items; take is
// called only on success. Items that compare equal may come out in any order.
int RecordSort(Heap& heap, int n, const std::function<bool(std::uint16_t&)>& give,
               const std::function<bool(std::uint16_t, std::uint16_t)>& less,
               const std::function<void(std::uint16_t)>& take) {
  const std::size_t count = n > 0 ? static_cast<std::size_t>(n) : 0;
  // Rounds up: 4096 items need one table, 4097 need two, and zero items still get one.
  const std::size_t tables =
      std::max<std::size_t>(1, (count + kItemsPerTable - 1) / kItemsPerTable);
  HeapBlock block(heap, tables * kTableBytes);
  if (!block) return 1;
  auto* items = block.get<std::uint16_t>();
  std::size_t got = 0;
  std::uint16_t item = 0;
  while (got < count && give(item)) items[got++] = item;
  // Anything but exactly the announced number of items would leave the
  // caller's table half filled or overflow it.
  if (got < count || give(item)) return 2;
  std::sort(items, items + count, [&](std::uint16_t a, std::uint16_t b) { return less(a, b); });
  for (std::size_t k = 0; k < count; ++k) take(items[k]);
  return 0;
}

// The first differing character decides, with ASCII case ignored: ascending, "baker" precedes
// "Bond" because A is below O. Full ties must give false in both directions, as std::sort
// requires.
bool EntryLess(const CommandsContext& s, int x, int y) {
  const FonBuffer& fon = *s.dirs.currentFon;
  const EntryLine& a = fon.Entry(x);
  const EntryLine& b = fon.Entry(y);
  for (int k = 0; k < s.commands.sortKeyCount; ++k) {
    const SortKey& key = s.commands.sortKeys[static_cast<std::size_t>(k)];
    for (int p = key.first; p <= key.last; ++p) {
      const std::uint8_t ca = FoldAscii(a.Text(p));
      const std::uint8_t cb = FoldAscii(b.Text(p));
      if (ca != cb) return key.descending ? ca > cb : ca < cb;
    }
  }
  return false;
}

int SortRange(CommandsContext& s, int first, int last) {
  if (first >= last) return 0;
  SetChanged(s.dirs.Current());
  // Indexed by new position, holding the old entry number, which must fit in a byte.
  std::array<std::uint8_t, kEntries + 1> newOrder{};
  int next = first;
  int slot = first;
  const int status = RecordSort(
      s.heap, last - first + 1,
      [&](std::uint16_t& item) {
        if (next > last) return false;
        item = static_cast<std::uint16_t>(next++);
        return true;
      },
      [&](std::uint16_t x, std::uint16_t y) { return EntryLess(s, x, y); },
      [&](std::uint16_t item) {
        newOrder[static_cast<std::size_t>(slot++)] = static_cast<std::uint8_t>(item);
      });
  if (status != 0) return status;
  ReorderEntries(s.edit, first, last, newOrder);
  return 0;
}

bool BuildSortKeys(CommandsContext& s) {
  const KeyCode ended = SortFieldDialog(s.ui, true);
  int chosen = 0;
  for (const SortChoiceRow& row : s.screen.sortChoices)
    if (row.asc != ' ' || row.des != ' ') ++chosen;
  const bool escaped = KeyChar(ended) == 27;
  if (chosen == 0 || escaped) {
    if (!escaped) s.up.ShowMessage(Message::NothingToDo);
    SortFieldDialog(s.ui, false);
    return false;
  }
  SortFieldDialog(s.ui, false);

  s.commands.sortKeyCount = 0;
  // The character ':' follows '9', so ten ranks are tried, the most significant first. Rows
  // sharing a rank are added in dialog order.
  for (std::uint8_t order = '1'; order <= ':'; ++order) {
    for (int r = 0; r < kSortRows; ++r) {
      const SortChoiceRow& row = s.screen.sortChoices[static_cast<std::size_t>(r)];
      if (row.asc != order && row.des != order) continue;
      const bool descending = row.des == order;
      if (r == kSortLastCall) {
        // Year, month, day, whatever their order in the picture, so that dates sort
        // chronologically.
        AddDateKey(s, 'y', descending);
        AddDateKey(s, 'm', descending);
        AddDateKey(s, 'd', descending);
      } else {
        AddKey(s, kRowPositions[r].first, kRowPositions[r].last, descending);
      }
    }
  }
  return true;
}

void SortMarkedBlock(CommandsContext& s) {
  FonBuffer& fon = s.dirs.Current();
  if (fon.markStart == fon.markEnd) {
    s.up.ShowMessage(Message::NoMarkedBlock);
    return;
  }
  if (!BuildSortKeys(s)) return;

  const int start = fon.markStart;
  const int end = fon.markEnd;
  const int perPage = s.dirs.entriesPerPage;
  const char scope = PageOrBlockScope(s.edit, start, end);
  if (scope == 27) return;
  const bool byPage = scope == 'P';

  PushUndoBackup(s.edit, start, end);
  SortingNotice(s.ui, true);
  int status = 0;
  if (byPage) {
    // With 20 entries per page, a block of 21 to 60 is sorted as 21 to 40 and 41 to 60. A failure
    // stops the loop, and pages already done stay sorted.
    for (int p = start; p < end && status == 0; p += perPage)
      status = SortRange(s, p, GatherEmpties(s.edit, p, p + perPage - 1));
  } else {
    status = SortRange(s, start, GatherEmpties(s.edit, start, end));
  }
  SortingNotice(s.ui, false);
  if (status == 1) {
    s.up.ShowMessage(Message::NotEnoughMemory);
  } else if (status == 2) {
    s.up.ShowMessage(Message::TooManyToSort);
  }
  if (PageShows(s.edit, start, end)) RedrawPage(s.edit);
}

}  // namespace drx
