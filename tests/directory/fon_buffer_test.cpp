// The backups of a loaded directory, which only the directory layer gives
// back: the undo list and the loader both go through it.
#include "directory/fon_buffer.h"

#include <gtest/gtest.h>

#include <vector>

namespace drx {
namespace {

// What a request takes from the heap: its size in 16-byte steps.
constexpr std::size_t Block(std::size_t bytes) { return (bytes + 15) / 16 * 16; }
constexpr std::size_t kLinesPerBackup = 10;

// A directory on the heap with `count` backups, oldest first in `backups`.
struct Backed {
  explicit Backed(int count) {
    fon = HeapNew<FonBuffer>(heap);
    for (int i = 0; i < count; ++i) {
      auto* b = HeapNew<UndoBackup>(heap);
      b->lines = static_cast<EntryLine*>(heap.Allocate(kLinesPerBackup * sizeof(EntryLine)));
      b->prev = fon->newestBackup;
      (fon->newestBackup ? fon->newestBackup->next : fon->oldestBackup) = b;
      fon->newestBackup = b;
      backups.push_back(b);
    }
    fon->undoCount = static_cast<std::uint16_t>(count);
    fon->undoAvailable = count > 0;
  }
  // The list from the oldest, checked against its links the other way.
  std::vector<UndoBackup*> List() const {
    std::vector<UndoBackup*> list;
    for (UndoBackup* b = fon->oldestBackup; b; b = b->next) list.push_back(b);
    std::vector<UndoBackup*> back;
    for (UndoBackup* b = fon->newestBackup; b; b = b->prev) back.insert(back.begin(), b);
    EXPECT_EQ(list, back);
    return list;
  }
  Heap heap{1u << 20};
  FonBuffer* fon = nullptr;
  std::vector<UndoBackup*> backups;
};

TEST(FonBufferBackups, OneIsTakenOutAtAnyPlaceAndItsMemoryGivenBack) {
  for (int at : {0, 1, 2}) {
    SCOPED_TRACE(at);
    Backed d(3);
    const std::size_t before = d.heap.MemAvail();
    std::vector<UndoBackup*> rest = d.backups;
    rest.erase(rest.begin() + at);
    ReleaseBackup(d.heap, *d.fon, d.backups[at]);
    EXPECT_EQ(d.List(), rest);
    EXPECT_EQ(d.fon->undoCount, 2);
    EXPECT_TRUE(d.fon->undoAvailable);
    EXPECT_EQ(d.heap.MemAvail(),
              before + Block(sizeof(UndoBackup)) + Block(kLinesPerBackup * sizeof(EntryLine)));
    EXPECT_TRUE(d.heap.CheckConsistent());
  }
  Backed last(1);
  ReleaseBackup(last.heap, *last.fon, last.backups[0]);
  EXPECT_EQ(last.List(), std::vector<UndoBackup*>{});
  EXPECT_EQ(last.fon->undoCount, 0);
  EXPECT_FALSE(last.fon->undoAvailable);
}

TEST(FonBufferBackups, ReleasingAllOrTheDirectoryGivesEveryByteBack) {
  Backed d(3);
  const std::size_t withoutBackups = d.heap.Capacity() - Block(sizeof(FonBuffer));
  ReleaseBackups(d.heap, *d.fon);
  EXPECT_EQ(d.List(), std::vector<UndoBackup*>{});
  EXPECT_EQ(d.fon->undoCount, 0);
  EXPECT_FALSE(d.fon->undoAvailable);
  EXPECT_EQ(d.heap.MemAvail(), withoutBackups);

  Backed whole(3);
  ReleaseFonBuffer(whole.heap, whole.fon);
  ReleaseFonBuffer(whole.heap, nullptr);
  EXPECT_EQ(whole.heap.MemAvail(), whole.heap.Capacity());
  EXPECT_TRUE(whole.heap.CheckConsistent());
}

}  // namespace
}  // namespace drx
