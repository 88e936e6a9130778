/*
 * Keeps the marked block of the current directory and supplies the range operations that block
 * commands share. The block is held as a start, an end and an on flag in the directory's buffer,
 * and each entry's line colour and mark character repeat it for display. After the bounds change,
 * RebuildMarks brings those copies into line and RedrawPage puts them on the screen. GatherEmpties
 * works out a new order for a range and leaves the moving of the texts to ReorderEntries.
 */
#include "editor/marks.h"

#include <algorithm>

#include "base/control.h"
#include "editor/cursor.h"
#include "screen/main_screen.h"
#include "screen/prompts.h"

namespace drx {

namespace {

// Inclusive text positions of the three fields that decide whether an entry is empty. What lies
// between them, such as 49 to 61, is not looked at.
constexpr int kNameFirst = 1, kNameLast = 27;
constexpr int kNumberFirst = 30, kNumberLast = 48;
constexpr int kScriptFirst = 62, kScriptLast = 73;

void PaintEntry(EditorContext& s, int k, bool marked) {
  FonBuffer& fon = s.dirs.Current();
  fon.LineColour(k) = s.ui.colours[marked ? BarColour : NormalColour];
  fon.Entry(k)[el::kMark] = marked ? s.ui.config.markChar : ' ';
}

bool AllBlank(const EntryLine& line, int first, int last) {
  for (int p = first; p <= last; ++p)
    if (line.Text(p) != ' ') return false;
  return true;
}

}  // namespace

void RebuildMarks(EditorContext& s) {
  if (!s.dirs.currentFon) return;
  FonBuffer& fon = s.dirs.Current();
  // Every entry is unpainted first, so that those of an earlier, wider block do not keep their
  // mark.
  for (int k = 1; k <= kEntries; ++k) PaintEntry(s, k, false);
  if (fon.marksOn)
    for (int k = std::max<int>(fon.markStart, 1); k <= fon.markEnd && k <= kEntries; ++k)
      PaintEntry(s, k, true);
  ShowMarks(s.ui, fon.marksOn, fon.markStart, fon.markEnd);
}

void SetStartMark(EditorContext& s) {
  if (!s.dirs.currentFon) return;
  FonBuffer& fon = s.dirs.Current();
  const int k = s.dirs.CursorEntry();
  fon.markStart = static_cast<std::uint8_t>(k);
  // An end before the new start, or an end of 0, is pulled up to it: with 5 to 9 marked, a start
  // at 7 gives 7 to 9, a start at 12 gives 12 to 12.
  if (fon.markEnd < k) fon.markEnd = static_cast<std::uint8_t>(k);
  fon.marksOn = true;
  RebuildMarks(s);
  RedrawPage(s);
}

void SetEndMark(EditorContext& s) {
  if (!s.dirs.currentFon) return;
  FonBuffer& fon = s.dirs.Current();
  const int k = s.dirs.CursorEntry();
  fon.markEnd = static_cast<std::uint8_t>(k);
  // The mirror of SetStartMark: an end set before the start, or while the start is still 0, makes
  // a block of this one entry.
  if (fon.markEnd < fon.markStart || fon.markStart == 0)
    fon.markStart = static_cast<std::uint8_t>(k);
  fon.marksOn = true;
  RebuildMarks(s);
  RedrawPage(s);
}

void ClearMarks(EditorContext& s) {
  if (!s.dirs.currentFon || !s.dirs.Current().marksOn) return;
  FonBuffer& fon = s.dirs.Current();
  ShowMarks(s.ui, false, 0, 0);
  fon.marksOn = false;
  for (int k = std::max<int>(fon.markStart, 1); k <= fon.markEnd && k <= kEntries; ++k)
    PaintEntry(s, k, false);
  // The old bounds are still needed here and in the loop above, so they are zeroed last.
  if (PageShows(s, fon.markStart, fon.markEnd)) RedrawPage(s);
  fon.markStart = fon.markEnd = 0;
}

void MarkAll(EditorContext& s) {
  if (!s.dirs.currentFon) return;
  FonBuffer& fon = s.dirs.Current();
  fon.markStart = 1;
  fon.markEnd = kEntries;
  fon.marksOn = true;
  RebuildMarks(s);
  RedrawPage(s);
}

bool IsEmptyEntry(const EditorContext&, const EntryLine& line) {
  // BlankLine holds blanks in all three fields, so comparing with blanks is
  // comparing with BlankLine.
  return AllBlank(line, kNameFirst, kNameLast) && AllBlank(line, kNumberFirst, kNumberLast) &&
         AllBlank(line, kScriptFirst, kScriptLast);
}

bool RangesOverlap(int a, int b, int c, int d) {
  if (a > b) std::swap(a, b);
  if (c > d) std::swap(c, d);
  a = std::min(a, kEntries);
  b = std::min(b, kEntries);
  c = std::min(c, kEntries);
  d = std::min(d, kEntries);
  // Two ranges meet when the later start is not past the earlier end: 11 to 20 and 18 to 25 do, as
  // 18 <= 20. Sharing a single entry is enough.
  return std::max(a, c) <= std::min(b, d);
}

char PageOrBlockScope(EditorContext& s, int first, int last) {
  const int perPage = s.dirs.entriesPerPage;
  // With 20 entries a page, 21 to 60 is whole pages, since 21 % 20 is 1 and 60 % 20 is 0. With 10
  // a page, the single page 1 to 10 has a difference of only 9 and goes as a block unasked.
  const bool wholePages = first % perPage == 1 && last % perPage == 0;
  return wholePages && last - first > 9 ? AskPageOrBlock(s.ui) : 'B';
}

bool PageShows(const EditorContext& s, int first, int last) {
  return RangesOverlap(s.dirs.EntryIndex(s.dirs.currentPage, 1),
                       s.dirs.EntryIndex(s.dirs.currentPage, s.dirs.entriesPerPage), first, last);
}

// Returns the position of the last entry in use after the move, which is first - 1 when all of
// them are empty.
int GatherEmpties(EditorContext& s, int first, int last) {
  if (first > last) return last;
  DRX_CHECK(first >= 1 && last <= kEntries, kCheckRange);
  FonBuffer& fon = s.dirs.Current();
  std::array<std::uint8_t, kEntries + 1> order{};
  int front = first, back = last;
  // Entries in use fill the order from the front and keep their sequence; empty ones fill it from
  // the back, reversed. With 2 and 4 empty in 1 to 5, the order is 1, 3, 5, 4, 2 and the result 3.
  for (int k = first; k <= last; ++k) {
    if (IsEmptyEntry(s, fon.Entry(k)))
      order[back--] = static_cast<std::uint8_t>(k);
    else
      order[front++] = static_cast<std::uint8_t>(k);
  }
  const int r = front - 1;
  // Nothing was empty, so the directory is not marked changed.
  if (r == last) return r;
  SetChanged(fon);
  ReorderEntries(s, first, last, order);
  return r;
}

// Does not mark the directory changed; GatherEmpties does so before calling.
void ReorderEntries(EditorContext& s, int first, int last,
                    const std::array<std::uint8_t, kEntries + 1>& newOrder) {
  if (first >= last) return;
  DRX_CHECK(first >= 1 && last <= kEntries, kCheckRange);
  FonBuffer& fon = s.dirs.Current();

  // destination[e]: the position entry e is to go to. A table that is not a
  // permutation of first..last would break the cycles.
  std::array<std::uint8_t, kEntries + 1> destination{};
  for (int k = first; k <= last; ++k) {
    const int e = newOrder[k];
    // Entry numbers start at 1, so a destination of 0 means not yet assigned, and an entry named
    // twice fails the check.
    DRX_CHECK(e >= first && e <= last && destination[e] == 0, kCheckRange);
    destination[e] = static_cast<std::uint8_t>(k);
  }

  // Only the entry's text moves; number, mark and the rest stay with the
  // position.
  constexpr int kFirstByte = 6 + el::kTextFirst;
  constexpr int kLength = el::kTextLast - el::kTextFirst + 1;
  EntryLine& spare = fon.lines[kEntries];  // slot 201: working space
  const auto text = [](EntryLine& line) { return line.bytes.begin() + kFirstByte; };

  std::array<bool, kEntries + 1> placed{};
  // Follows each cycle of the permutation once, with one spare text. For the order 3, 1, 2, entry
  // 1 goes to position 2, the text met there to 3, and the one met there to 1, which closes the
  // cycle.
  for (int start = first; start <= last; ++start) {
    if (placed[start]) continue;
    if (destination[start] == start) {
      placed[start] = true;
      continue;
    }
    // The spare line carries entry `carried` towards its destination; each
    // swap picks up the text that stood there.
    std::copy_n(text(fon.Entry(start)), kLength, text(spare));
    int carried = start;
    for (;;) {
      const int to = destination[carried];
      placed[to] = true;
      // The text at start was copied out before the cycle began, so the last one carried can
      // simply overwrite it.
      if (to == start) {
        std::copy_n(text(spare), kLength, text(fon.Entry(start)));
        break;
      }
      std::swap_ranges(text(spare), text(spare) + kLength, text(fon.Entry(to)));
      carried = to;
    }
  }
}

}  // namespace drx
