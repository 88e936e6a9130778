#include "base/heap.h"

#include <algorithm>
#include <map>

#include "base/control.h"

#if defined(__SANITIZE_ADDRESS__)
#define DRX_HEAP_POISON 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DRX_HEAP_POISON 1
#endif
#endif
#ifdef DRX_HEAP_POISON
#include <sanitizer/asan_interface.h>
#endif

namespace drx {

namespace {

constexpr std::size_t kGranule = 16;

std::size_t RoundUp(std::size_t size) { return (size + kGranule - 1) / kGranule * kGranule; }

// Under AddressSanitizer, memory outside live blocks is poisoned, so a use
// after release or past a block's end is caught as it would be with the
// system allocator.
void Poison(void* p, std::size_t n) {
#ifdef DRX_HEAP_POISON
  ASAN_POISON_MEMORY_REGION(p, n);
#else
  (void)p;
  (void)n;
#endif
}
void Unpoison(void* p, std::size_t n) {
#ifdef DRX_HEAP_POISON
  ASAN_UNPOISON_MEMORY_REGION(p, n);
#else
  (void)p;
  (void)n;
#endif
}

}  // namespace

// The blocks' records are kept beside the arena, keyed by offset, so the
// whole capacity is there for the program's data and a stray pointer can be
// told from a live block for certain.
struct Heap::Impl {
  std::byte* arena = nullptr;
  std::size_t capacity = 0;
  std::size_t top = 0;                      // offset of the untouched memory
  std::map<std::size_t, std::size_t> free;  // offset -> size, in address order
  std::map<std::size_t, std::size_t> live;  // offset -> size (rounded)
  std::size_t freeBytes = 0;                // sum of the free list
  bool inHandler = false;

  void* TakeFromList(std::size_t need) {
    for (auto it = free.begin(); it != free.end(); ++it) {
      if (it->second < need) continue;
      const std::size_t offset = it->first;
      const std::size_t rest = it->second - need;
      free.erase(it);
      if (rest > 0) free.emplace(offset + need, rest);
      freeBytes -= need;
      live.emplace(offset, need);
      return arena + offset;
    }
    return nullptr;
  }

  void* TakeFromTop(std::size_t need) {
    if (capacity - top < need) return nullptr;
    const std::size_t offset = top;
    top += need;
    live.emplace(offset, need);
    return arena + offset;
  }

  std::size_t LargestFree() const {
    std::size_t largest = capacity - top;
    for (const auto& [offset, size] : free) largest = std::max(largest, size);
    return largest;
  }
};

Heap::Heap(std::size_t capacity) : impl_(std::make_unique<Impl>()) {
  impl_->capacity = capacity / kGranule * kGranule;
  if (impl_->capacity > 0) {
    impl_->arena =
        static_cast<std::byte*>(::operator new (impl_->capacity, std::align_val_t{kGranule}));
    Poison(impl_->arena, impl_->capacity);
  }
}

Heap::~Heap() {
  if (impl_->arena) {
    Unpoison(impl_->arena, impl_->capacity);
    ::operator delete (impl_->arena, std::align_val_t{kGranule});
  }
}

void* Heap::Allocate(std::size_t size) {
  Impl& h = *impl_;
  // A request larger than the whole arena can never be met; asking the
  // shortage handler would only throw away undo history for nothing.
  if (size > h.capacity) return nullptr;
  const std::size_t need = std::max(RoundUp(size), kGranule);
  for (;;) {
    void* p = h.TakeFromList(need);
    if (!p) p = h.TakeFromTop(need);
    if (p) {
      Unpoison(p, size);
      return p;
    }
    // The handler may release blocks; a request made from inside it does
    // not ask it again.
    if (h.inHandler || !shortageHandler) return nullptr;
    h.inHandler = true;
    bool retry = false;
    try {
      // Even a request of 0 bytes takes a block: a handler that frees until
      // the largest block holds `size` must not be told that nothing will do.
      retry = shortageHandler->FreeMemory(std::max<std::size_t>(size, 1));
    } catch (...) {
      h.inHandler = false;
      throw;
    }
    h.inHandler = false;
    if (!retry) return nullptr;
  }
}

void Heap::Release(void* block) {
  if (!block) return;
  Impl& h = *impl_;
  const auto* p = static_cast<const std::byte*>(block);
  const bool inArena = h.arena && p >= h.arena && p < h.arena + h.capacity;
  auto it = inArena ? h.live.find(static_cast<std::size_t>(p - h.arena)) : h.live.end();
  if (it == h.live.end()) FailCheck(kCheckHeap, "release of a block the heap never gave");
  std::size_t offset = it->first;
  std::size_t size = it->second;
  h.live.erase(it);
  Poison(h.arena + offset, size);

  // Merge with the free neighbours on both sides.
  auto next = h.free.lower_bound(offset);
  if (next != h.free.begin()) {
    auto prev = std::prev(next);
    if (prev->first + prev->second == offset) {
      offset = prev->first;
      size += prev->second;
      h.freeBytes -= prev->second;
      h.free.erase(prev);
    }
  }
  if (next != h.free.end() && offset + size == next->first) {
    size += next->second;
    h.freeBytes -= next->second;
    h.free.erase(next);
  }
  if (offset + size == h.top) {
    // The block borders the untouched top: the top comes down instead.
    h.top = offset;
    return;
  }
  h.free.emplace(offset, size);
  h.freeBytes += size;
}

std::size_t Heap::Capacity() const { return impl_->capacity; }

std::size_t Heap::MemAvail() const { return impl_->freeBytes + (impl_->capacity - impl_->top); }

std::size_t Heap::MaxAvail() const { return impl_->LargestFree(); }

std::size_t Heap::MaxAvailAfterRelease(std::span<void* const> blocks) const {
  const Impl& h = *impl_;
  // The free list, the blocks as if released, and the untouched top, in
  // address order; touching runs merge as Release would merge them.
  std::vector<std::pair<std::size_t, std::size_t>> runs(h.free.begin(), h.free.end());
  for (void* block : blocks) {
    if (!block) continue;
    const auto* p = static_cast<const std::byte*>(block);
    if (!h.arena || p < h.arena || p >= h.arena + h.capacity) continue;
    const auto it = h.live.find(static_cast<std::size_t>(p - h.arena));
    if (it != h.live.end()) runs.emplace_back(it->first, it->second);
  }
  runs.emplace_back(h.top, h.capacity - h.top);
  std::sort(runs.begin(), runs.end());
  std::size_t largest = 0, runStart = 0, runEnd = 0;
  for (const auto& [offset, size] : runs) {
    if (offset > runEnd) runStart = offset;  // a live block lies between
    runEnd = std::max(runEnd, offset + size);
    largest = std::max(largest, runEnd - runStart);
  }
  return largest;
}

Heap::Figures Heap::Report() const {
  const Impl& h = *impl_;
  Figures f;
  const auto org = reinterpret_cast<std::uintptr_t>(h.arena);
  f.heapOrg = org;
  f.heapPtr = org + h.top;
  f.freePtr = h.free.empty() ? 0 : org + h.free.begin()->first;
  f.freeMin = 0;  // the free list keeps its records outside the arena
  f.memAvail = MemAvail();
  f.maxAvail = MaxAvail();
  f.freeBlocks.reserve(h.free.size());
  for (const auto& [offset, size] : h.free) f.freeBlocks.push_back(size);
  return f;
}

bool Heap::CheckConsistent() const {
  const Impl& h = *impl_;
  if (h.top > h.capacity) return false;
  // Live and free blocks together must tile [0, top) exactly, with no two
  // free blocks side by side and none touching the top.
  auto l = h.live.begin();
  auto f = h.free.begin();
  std::size_t at = 0;
  std::size_t sumFree = 0;
  bool lastWasFree = false;
  while (l != h.live.end() || f != h.free.end()) {
    const bool takeFree = l == h.live.end() || (f != h.free.end() && f->first < l->first);
    const auto& [offset, size] = takeFree ? *f : *l;
    if (offset != at || size == 0 || size % kGranule != 0) return false;
    if (takeFree) {
      if (lastWasFree) return false;
      sumFree += size;
      ++f;
    } else {
      ++l;
    }
    lastWasFree = takeFree;
    at = offset + size;
  }
  if (at != h.top || lastWasFree) return false;
  return sumFree == h.freeBytes;
}

bool Heap::IsLiveBlock(const void* block, std::size_t bytes) const {
  const Impl& h = *impl_;
  const auto* p = static_cast<const std::byte*>(block);
  if (!h.arena || p < h.arena || p >= h.arena + h.capacity) return false;
  const auto it = h.live.find(static_cast<std::size_t>(p - h.arena));
  return it != h.live.end() && it->second >= bytes;
}

}  // namespace drx
