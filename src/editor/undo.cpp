#include "editor/undo.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "editor/cursor.h"
#include "editor/marks.h"
#include "screen/main_screen.h"

namespace drx {

namespace {

// Drops a backup, at either end of its directory's list.
void DiscardBackup(EditorContext& s, FonBuffer& fon, UndoBackup* b) {
  ReleaseBackup(s.ui.heap, fon, b);
  // The Undo row is the current directory's; another one's new count shows
  // when it is current again.
  if (&fon == s.dirs.currentFon) ShowUndo(s.ui, fon.undoAvailable, fon.undoCount);
}

void CloseBackup(FonBuffer* fon) {
  if (!fon || !fon->newestBackup) return;
  UndoBackup& b = *fon->newestBackup;
  if (b.changeCountAfter == kChangeCountOpen) b.changeCountAfter = fon->changeCount;
}

// Whether a typing change now belongs to the run the latest backup covers:
// the same directory and entry, and nothing else since its latest change
// (no other backup, change, undo, save or load).
bool TypingRunGoesOn(const EditorContext& s) {
  const TypingRun& run = s.editor.typing;
  const FonBuffer* fon = s.dirs.currentFon;
  return run.open && fon != nullptr && fon == run.fon && fon->changed &&
         s.dirs.CursorEntry() == run.entry && fon->newestBackup == run.backup &&
         fon->changeCount == run.changeCount;
}

}  // namespace

bool PushUndoBackup(EditorContext& s, int first, int last) {
  s.screen.helpTopic = Topic::UndoBackup;
  if (!s.dirs.currentFon) return false;
  const int perPage = s.dirs.entriesPerPage;
  first = std::clamp(first, 1, kEntries);
  last = std::clamp(last, first, kEntries);
  UndoBackup* b = HeapNew<UndoBackup>(s.ui.heap);
  if (!b) return false;
  const int firstEntry = perPage * ((first - 1) / perPage) + 1;
  const int lastLine = std::min(perPage * ((last - 1) / perPage) + perPage, kEntries);
  const int count = lastLine - firstEntry + 1;
  const std::size_t bytes = static_cast<std::size_t>(count) * kEntryLineSize;
  // This request may give up older backups of this directory; the new one is
  // not linked yet, so it cannot be among them.
  void* lines = s.ui.heap.Allocate(bytes);
  if (!lines) {
    HeapDelete(s.ui.heap, b);
    return false;
  }
  FonBuffer& fon = s.dirs.Current();
  b->next = nullptr;
  b->firstEntry = static_cast<std::uint8_t>(firstEntry);
  b->page = static_cast<std::uint8_t>(s.dirs.currentPage);
  b->row = static_cast<std::uint8_t>(s.dirs.cursorRow);
  b->column = static_cast<std::uint8_t>(s.dirs.cursorColumn);
  b->markStart = fon.markStart;
  b->markEnd = fon.markEnd;
  b->marksOn = fon.marksOn;
  b->changed = fon.changed;
  b->byteCount = static_cast<std::uint16_t>(bytes);
  b->changeCountAtPush = fon.changeCount;
  b->changeCountAfter = kChangeCountOpen;
  b->prev = fon.newestBackup;
  if (fon.newestBackup)
    fon.newestBackup->next = b;
  else
    fon.oldestBackup = b;
  fon.newestBackup = b;
  std::memcpy(lines, &fon.Entry(firstEntry), bytes);
  b->lines = static_cast<EntryLine*>(lines);
  ++fon.undoCount;
  fon.undoAvailable = true;
  ShowUndo(s.ui, true, fon.undoCount);
  return true;
}

void UndoLast(EditorContext& s) {
  if (!s.dirs.currentFon || !s.dirs.Current().undoAvailable || !s.dirs.Current().newestBackup) {
    s.up.ShowMessage(Message::NoUndoBackup);
    return;
  }
  FonBuffer& fon = s.dirs.Current();
  UndoBackup* b = fon.newestBackup;
  // Typing after an undo is a new step, even on the entry it left.
  s.editor.typing.open = false;
  s.dirs.currentPage = b->page;
  s.dirs.cursorRow = b->row;
  s.dirs.cursorColumn = b->column;
  // The view is not part of a backup: stay on a column of the view shown.
  SnapCursorColumn(s);
  fon.markStart = b->markStart;
  fon.markEnd = b->markEnd;
  fon.marksOn = b->marksOn;

  // The saved flag holds only when nothing but the command being undone
  // changed the entries since the backup; otherwise the undo leaves changes
  // standing (a command or typing that could take no backup, a save) and the
  // directory still differs from its file.
  const bool exact =
      b->changeCountAfter != kChangeCountOpen && fon.changeCount == b->changeCountAfter;
  if (exact) {
    fon.changed = b->changed;
    fon.changeCount = b->changeCountAtPush;
  } else {
    SetChanged(fon);
  }

  std::memcpy(&fon.Entry(b->firstEntry), b->lines, b->byteCount);
  DiscardBackup(s, fon, b);

  RebuildMarks(s);
  RedrawPage(s);
  PlaceCursor(s.ui);
}

void DropOldestBackup(EditorContext& s) {
  if (!s.dirs.currentFon || !s.dirs.Current().oldestBackup) return;
  DiscardBackup(s, s.dirs.Current(), s.dirs.Current().oldestBackup);
}

bool HeapShortageHandler(EditorContext& s, std::size_t size) {
  if (s.ui.heap.MaxAvail() >= size) return true;
  // Whose backups may go, oldest first: the current directory's and, while a
  // load takes memory, the kept directory's after them (until the load is
  // done no directory may be current, and a directory loaded over has its
  // backups released anyway).
  FonBuffer* givers[2] = {s.dirs.currentFon, nullptr};
  if (s.dirs.loadingDirectory && s.dirs.OtherFon() != s.dirs.currentFon)
    givers[1] = s.dirs.OtherFon();
  // History is given up only for a request it can meet: a refusal that
  // follows anyway should not cost the user the undo steps as well.
  std::vector<void*> blocks;
  for (FonBuffer* fon : givers)
    for (UndoBackup* b = fon ? fon->oldestBackup : nullptr; b; b = b->next) {
      blocks.push_back(b);
      blocks.push_back(b->lines);
    }
  if (blocks.empty() || s.ui.heap.MaxAvailAfterRelease(blocks) < size) return false;
  for (FonBuffer* fon : givers) {
    while (fon && fon->oldestBackup) {
      DiscardBackup(s, *fon, fon->oldestBackup);
      if (s.ui.heap.MaxAvail() >= size) return true;
    }
  }
  return false;
}

void ChangeByTyping(EditorContext& s) {
  FonBuffer& fon = s.dirs.Current();
  TypingRun& run = s.editor.typing;
  if (!TypingRunGoesOn(s)) {
    run = TypingRun{};
    run.open = true;
    run.fon = &fon;
    run.entry = s.dirs.CursorEntry();
    // Typing is not a command with a help topic of its own: the topic stays
    // what it was for the keys that follow.
    const Topic topic = s.screen.helpTopic;
    run.ownBackup = PushUndoBackup(s, run.entry, run.entry);
    s.screen.helpTopic = topic;
  }
  SetChanged(fon);
  run.backup = fon.newestBackup;
  run.changeCount = fon.changeCount;
  // The run's backup undoes every change of the run, so it is closed at
  // the latest of them; another's (one taken when this one could not be)
  // stays closed where its own command left it.
  if (run.ownBackup) fon.newestBackup->changeCountAfter = fon.changeCount;
}

void FinishCommand(EditorContext& s) {
  CloseBackup(s.dirs.firstFon);
  if (s.dirs.secondFon != s.dirs.firstFon) CloseBackup(s.dirs.secondFon);
  if (s.dirs.currentFon != s.dirs.firstFon && s.dirs.currentFon != s.dirs.secondFon)
    CloseBackup(s.dirs.currentFon);
  // A cursor that left the entry ends its run of typing, though it may come
  // back to it by the next command.
  if (!TypingRunGoesOn(s)) s.editor.typing.open = false;
  ShowChanged(s.ui, s.dirs.currentFon != nullptr && s.dirs.currentFon->changed);
}

void NoteDirectorySaved(FonBuffer& fon) {
  for (UndoBackup* b = fon.oldestBackup; b; b = b->next) b->changed = true;
  // What the entries are compared with has changed: no backup taken before
  // is exactly undone any more, and typing after the save starts a new run
  // even where the save leaves the directory marked changed.
  ++fon.changeCount;
}

}  // namespace drx
