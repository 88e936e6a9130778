#pragma once
// The bounded heap: every block of data the program names (directories, undo
// backups, window save areas, file blocks, the sort table) comes from one
// arena, so that running short of memory is a real, testable condition.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace drx {

// Asked by the heap before a request of `bytes` fails (the program's undo
// history): may give memory back; true to have the request tried again.
class ShortageHandler {
 public:
  virtual ~ShortageHandler() = default;
  virtual bool FreeMemory(std::size_t bytes) = 0;
};

class Heap {
 public:
  static constexpr std::size_t kDefaultCapacity = 16u << 20;  // 16 MiB
  explicit Heap(std::size_t capacity = kDefaultCapacity);
  ~Heap();
  Heap(const Heap&) = delete;
  Heap& operator=(const Heap&) = delete;

  // First fit from the free list. When no free block is large enough the
  // shortage handler is asked (FreeMemory, with the size requested); it
  // answers true to have the request tried again, false to let it fail.
  // Returns nullptr on failure.
  // Blocks are 16-byte aligned; a request of 0 bytes takes the minimum block.
  void* Allocate(std::size_t size);
  // Gives a block back, merging it with free neighbours. nullptr is ignored.
  // A pointer that is not a live block of this heap is an internal failure.
  void Release(void* block);

  std::size_t Capacity() const;
  std::size_t MemAvail() const;  // all free bytes (free list plus the untouched top)
  std::size_t MaxAvail() const;  // the largest block that one request can get
  // The largest block one request could get if the given live blocks were
  // released as well (null pointers are skipped): lets the shortage handler tell
  // whether giving memory up would meet a request before it gives anything up.
  std::size_t MaxAvailAfterRelease(std::span<void* const> blocks) const;

  // Asked before a request fails; may release memory (undo backups). None:
  // the request fails at once.
  ShortageHandler* shortageHandler = nullptr;

  // The figures of the heap report.
  struct Figures {
    std::uintptr_t heapOrg = 0;  // arena start
    std::uintptr_t heapPtr = 0;  // top: where untouched memory begins
    std::uintptr_t freePtr = 0;  // head of the free list (0 when empty)
    std::size_t freeMin = 0;     // bytes kept back for the free list's own records
    std::size_t memAvail = 0;
    std::size_t maxAvail = 0;
    std::vector<std::size_t> freeBlocks;  // sizes of the free-list blocks, in list order
  };
  Figures Report() const;
  // Walks the block chain and the free list; false when they disagree.
  bool CheckConsistent() const;
  // Whether block is the start of a live block of at least `bytes` bytes
  // (the program's own data can then be read through it).
  bool IsLiveBlock(const void* block, std::size_t bytes) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Typed helpers: objects built in heap blocks. T is constructed with its
// arguments; Destroy runs the destructor and gives the block back.
template <class T, class... Args>
T* HeapNew(Heap& heap, Args&&... args) {
  void* p = heap.Allocate(sizeof(T));
  if (!p) return nullptr;
  return new (p) T(std::forward<Args>(args)...);
}
template <class T>
void HeapDelete(Heap& heap, T* object) {
  if (!object) return;
  object->~T();
  heap.Release(object);
}

// A block from the heap, given back when it goes out of scope; empty when
// the heap could not give it.
class HeapBlock {
 public:
  HeapBlock(Heap& heap, std::size_t size) : heap_(heap), block_(heap.Allocate(size)) {}
  ~HeapBlock() { heap_.Release(block_); }
  HeapBlock(const HeapBlock&) = delete;
  HeapBlock& operator=(const HeapBlock&) = delete;
  explicit operator bool() const { return block_ != nullptr; }
  template <class T = std::uint8_t>
  T* get() const {
    return static_cast<T*>(block_);
  }

 private:
  Heap& heap_;
  void* block_;
};

}  // namespace drx
