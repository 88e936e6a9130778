/*
 * Unlinks undo backups from a directory's two-way list and gives their memory back, the backups
 * going before the buffer that owns them.
 */
#include "directory/fon_buffer.h"

namespace drx {

void ReleaseBackup(Heap& heap, FonBuffer& fon, UndoBackup* b) {
  (b->prev ? b->prev->next : fon.oldestBackup) = b->next;
  (b->next ? b->next->prev : fon.newestBackup) = b->prev;
  // The lines are a heap block of their own, freed while the node still points at them.
  heap.Release(b->lines);
  HeapDelete(heap, b);
  --fon.undoCount;
  fon.undoAvailable = fon.undoCount != 0;
}

void ReleaseBackups(Heap& heap, FonBuffer& fon) {
  while (fon.newestBackup) ReleaseBackup(heap, fon, fon.newestBackup);
  fon.oldestBackup = nullptr;
  fon.undoAvailable = false;
  fon.undoCount = 0;
}

void ReleaseFonBuffer(Heap& heap, FonBuffer* fon) {
  if (!fon) return;
  ReleaseBackups(heap, *fon);
  HeapDelete(heap, fon);
}

}  // namespace drx
