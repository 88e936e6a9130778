#include "editor/block_commands.h"

#include <algorithm>

#include "base/control.h"
#include "directory/record_conversion.h"
#include "editor/cursor.h"
#include "editor/marks.h"
#include "editor/undo.h"

namespace drx {

namespace {

constexpr int kFirstByte = 6 + el::kTextFirst;
constexpr int kWholeLength = el::kTextLast - el::kTextFirst + 1;       // what moves
constexpr int kVisibleLength = el::kVisibleLast - el::kTextFirst + 1;  // what Clear and Kopy write

// An entry's content, from text position 1 on; number and mark stay.
void CopyText(EntryLine& to, const EntryLine& from, int length = kWholeLength) {
  std::copy_n(from.bytes.begin() + kFirstByte, length, to.bytes.begin() + kFirstByte);
}

// Clear and Kopy write the date text without moving the whole entry; the
// date number the load kept goes with it, since the text alone cannot tell
// 1905 from 2005 when the entry is saved, and so does whether its year
// digits are only the blank date's.
void CopyStoredDay(EntryLine& to, const EntryLine& from) { CopyDateState(to, from); }

std::uint8_t U8(int v) { return static_cast<std::uint8_t>(v); }

}  // namespace

void ClearEntries(EditorContext& s) {
  FonBuffer& fon = s.dirs.Current();
  const int a = fon.marksOn ? fon.markStart : s.dirs.CursorEntry();
  const int b = fon.marksOn ? fon.markEnd : s.dirs.CursorEntry();
  PushUndoBackup(s, a, b);
  SetChanged(fon);
  for (int k = a; k <= b; ++k) {
    CopyText(fon.Entry(k), s.dirs.blankLine, kVisibleLength);
    // A cleared entry has no date any more: one typed into it later is read
    // from its text, not taken for the date it had before.
    CopyStoredDay(fon.Entry(k), s.dirs.blankLine);
  }
  if (PageShows(s, a, b)) RedrawPage(s);
}

void MoveBlock(EditorContext& s) {
  FonBuffer& fon = s.dirs.Current();
  const int start = fon.markStart, end = fon.markEnd;
  const int n = end - start + 1;
  int k = s.dirs.CursorEntry();
  if (k == kEntries) k = kEntries + 1 - n;  // to the end of the directory
  if (k + n - 1 > kEntries) {
    s.up.ShowMessage(Message::TooNearEnd);
    return;
  }
  if (start <= k && k <= end) {
    s.up.ShowMessage(Message::CursorInBlock);
    return;
  }
  HeapBlock area(s.ui.heap, std::size_t(n) * kEntryLineSize);
  if (!area) {
    s.up.ShowMessage(Message::NotEnoughMemory);
    return;
  }
  EntryLine* block = area.get<EntryLine>();
  if (start < k)
    PushUndoBackup(s, start, k + n - 1);
  else
    PushUndoBackup(s, k, end);
  SetChanged(fon);
  for (int i = 0; i < n; ++i) CopyText(block[i], fon.Entry(start + i));
  if (start < k) {
    for (int e = end + 1; e <= k + n - 1; ++e) CopyText(fon.Entry(e - n), fon.Entry(e));
  } else {
    for (int e = start - 1; e >= k; --e) CopyText(fon.Entry(e + n), fon.Entry(e));
  }
  for (int i = 0; i < n; ++i) CopyText(fon.Entry(k + i), block[i]);
  fon.markStart = U8(k);
  fon.markEnd = U8(k + n - 1);
  RebuildMarks(s);
  if (PageShows(s, std::min(start, k), std::max(end, k + n - 1))) RedrawPage(s);
}

void ExchangeBlock(EditorContext& s) {
  FonBuffer& fon = s.dirs.Current();
  const int start = fon.markStart, end = fon.markEnd;
  const int k = s.dirs.CursorEntry();
  if (start <= k && k <= end) {
    s.up.ShowMessage(Message::CursorInBlock);
    return;
  }
  const int n = end - start + 1;
  if (k < start && start - k < n) {
    s.up.ShowMessage(Message::BlockOverlaps);
    return;
  }
  if (k > end && kEntries + 1 - k < n) {
    s.up.ShowMessage(Message::TooNearEnd);
    return;
  }
  // Without the area nothing has changed yet, so the refusal is an ordinary
  // one: both directories and their unsaved changes stay.
  HeapBlock area(s.ui.heap, std::size_t(n) * kEntryLineSize);
  if (!area) {
    s.up.ShowMessage(Message::NotEnoughMemory);
    return;
  }
  EntryLine* temp = area.get<EntryLine>();
  PushUndoBackup(s, std::min(start, k), std::max(end, k + n - 1));
  SetChanged(fon);
  for (int i = 0; i < n; ++i) {
    CopyText(temp[i], fon.Entry(start + i));
    CopyText(fon.Entry(start + i), fon.Entry(k + i));
    CopyText(fon.Entry(k + i), temp[i]);
  }
  fon.markStart = U8(k);
  fon.markEnd = U8(k + n - 1);
  RebuildMarks(s);
  RedrawPage(s);
}

void InsertLines(EditorContext& s) {
  FonBuffer& fon = s.dirs.Current();
  const int b = fon.marksOn ? fon.markStart : s.dirs.CursorEntry();
  const int c = fon.marksOn ? fon.markEnd : s.dirs.CursorEntry();
  const int m = c - b + 1;
  int n = 0, seen = 0;
  for (int e = b; e <= kEntries && seen < m; ++e) {
    if (IsEmptyEntry(s, fon.Entry(e))) ++seen;
    n = e;
  }
  if (seen < m) {
    s.up.ShowMessage(Message::NotEnoughEmptyLines);
    ReturnToMainLoop();
  }
  PushUndoBackup(s, b, n);
  SetChanged(fon);
  std::array<std::uint8_t, kEntries + 1> order{};
  int front = b, back = n;
  for (int e = n; e >= b; --e) {
    if (IsEmptyEntry(s, fon.Entry(e)))
      order[front++] = U8(e);
    else
      order[back--] = U8(e);
  }
  ReorderEntries(s, b, n, order);
  if (PageShows(s, b, n)) RedrawPage(s);
}

void PackBlock(EditorContext& s) {
  FonBuffer& fon = s.dirs.Current();
  if (fon.markStart == fon.markEnd) {
    s.up.ShowMessage(Message::NoMarkedBlock);
    return;
  }
  const int start = fon.markStart, end = fon.markEnd, perPage = s.dirs.entriesPerPage;
  const char scope = PageOrBlockScope(s, start, end);
  if (scope == 27) return;
  PushUndoBackup(s, start, end);
  if (scope == 'P') {
    for (int p = start; p < end; p += perPage) GatherEmpties(s, p, p + perPage - 1);
  } else {
    GatherEmpties(s, start, end);
  }
  if (PageShows(s, start, end)) RedrawPage(s);
}

void KopyOtherBlock(EditorContext& s) {
  FonBuffer* other = s.dirs.OtherFon();
  if (!other || other == s.dirs.currentFon) {
    s.up.ShowMessage(Message::OnlyOneFon);
    return;
  }
  FonBuffer& fon = s.dirs.Current();
  int c, d;
  if (other->marksOn) {
    c = other->markStart;
    d = other->markEnd;
  } else {
    c = d = s.dirs.EntryIndex(other->savedPage, other->savedRow);
  }
  const int k = s.dirs.CursorEntry();
  const int m = k + (d - c);
  if (m > kEntries) {
    s.up.ShowMessage(Message::TooNearEnd);
    return;
  }
  PushUndoBackup(s, k, m);
  SetChanged(fon);
  for (int i = c; i <= d; ++i) {
    EntryLine& to = fon.Entry(k + (i - c));
    const EntryLine& from = other->Entry(i);
    CopyText(to, from, kVisibleLength);
    CopyStoredDay(to, from);
  }
  fon.markStart = U8(k);
  fon.markEnd = U8(m);
  fon.marksOn = true;
  RebuildMarks(s);
  RedrawPage(s);
}

}  // namespace drx
