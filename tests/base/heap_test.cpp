#include "base/heap.h"

#include <gtest/gtest.h>

#include <functional>
#include <numeric>
#include <random>

#include "base/control.h"
#include "support/upcalls.h"

namespace drx {
namespace {

std::uintptr_t Addr(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

// A shortage handler for one case, the heap's while it lives.
struct Shortage : test::QuietUpcalls {
  Shortage(Heap& heap, std::function<bool(std::size_t)> free)
      : heap_(heap), free_(std::move(free)) {
    heap_.shortageHandler = this;
  }
  ~Shortage() override { heap_.shortageHandler = nullptr; }
  bool FreeMemory(std::size_t size) override { return free_(size); }

 private:
  Heap& heap_;
  std::function<bool(std::size_t)> free_;
};

TEST(Heap, BlocksAreAlignedDistinctAndFromTheArena) {
  Heap heap(4096);
  auto org = heap.Report().heapOrg;
  void* a = heap.Allocate(1);
  void* b = heap.Allocate(0);
  void* c = heap.Allocate(17);
  ASSERT_TRUE(a && b && c);
  for (void* p : {a, b, c}) {
    EXPECT_EQ(Addr(p) % 16, 0u);
    EXPECT_GE(Addr(p), org);
    EXPECT_LT(Addr(p), org + heap.Capacity());
  }
  EXPECT_EQ(Addr(b) - Addr(a), 16u);
  EXPECT_EQ(Addr(c) - Addr(b), 16u);
  EXPECT_EQ(heap.MemAvail(), 4096u - 16 - 16 - 32);
  EXPECT_EQ(heap.Report().heapPtr, org + 64);
  EXPECT_TRUE(heap.CheckConsistent());
}

TEST(Heap, FirstFitTakesTheLowestHoleThatFits) {
  Heap heap(4096);
  void* a = heap.Allocate(64);
  void* keep1 = heap.Allocate(16);
  void* b = heap.Allocate(128);
  void* keep2 = heap.Allocate(16);
  ASSERT_TRUE(a && keep1 && b && keep2);
  heap.Release(a);
  heap.Release(b);
  EXPECT_EQ(heap.Report().freeBlocks, (std::vector<std::size_t>{64, 128}));
  // 100 bytes do not fit the first hole; they take the second, leaving its rest.
  void* c = heap.Allocate(100);
  EXPECT_EQ(c, b);
  EXPECT_EQ(heap.Report().freeBlocks, (std::vector<std::size_t>{64, 16}));
  // A small request takes the first hole, even though the second fits exactly.
  void* d = heap.Allocate(16);
  EXPECT_EQ(d, a);
  EXPECT_EQ(heap.Report().freePtr, Addr(a) + 16);
  EXPECT_TRUE(heap.CheckConsistent());
}

TEST(Heap, ReleaseMergesWithBothNeighboursAndTheTop) {
  Heap heap(4096);
  void* a = heap.Allocate(32);
  void* b = heap.Allocate(32);
  void* c = heap.Allocate(32);
  void* d = heap.Allocate(32);
  const auto org = heap.Report().heapOrg;
  heap.Release(a);
  heap.Release(c);
  EXPECT_EQ(heap.Report().freeBlocks, (std::vector<std::size_t>{32, 32}));
  heap.Release(b);  // joins a and c into one hole
  EXPECT_EQ(heap.Report().freeBlocks, (std::vector<std::size_t>{96}));
  EXPECT_EQ(heap.MaxAvail(), 4096u - 128);
  heap.Release(d);  // the hole and d border the top: all untouched again
  auto f = heap.Report();
  EXPECT_TRUE(f.freeBlocks.empty());
  EXPECT_EQ(f.freePtr, 0u);
  EXPECT_EQ(f.heapPtr, org);
  EXPECT_EQ(heap.MemAvail(), 4096u);
  EXPECT_EQ(heap.MaxAvail(), 4096u);
  EXPECT_TRUE(heap.CheckConsistent());
}

// What one request could get if some blocks were released: blocks merge
// with each other, with holes and with the top, and a live block between
// them keeps them apart. Nothing is released by asking.
TEST(Heap, MaxAvailAfterReleaseMergesAsReleaseWould) {
  Heap heap(1024);
  std::vector<void*> b;  // eight blocks of 128 fill the arena
  while (void* p = heap.Allocate(128)) b.push_back(p);
  ASSERT_EQ(b.size(), 8u);
  heap.Release(b[2]);  // one hole
  struct Case {
    const char* what;
    std::vector<int> released;  // indexes into b
    std::size_t expected;
  };
  const Case cases[] = {
      {"nothing", {}, 128},
      {"one block apart", {5}, 128},
      {"beside the hole", {1}, 256},
      {"both sides of the hole", {1, 3}, 384},
      {"apart from each other", {0, 4}, 128},
      {"two neighbours, listed out of order", {5, 4}, 256},
      {"the last block, then the top", {7}, 128},
      {"down to the hole", {3, 4, 5, 6, 7}, 768},
      {"every live block", {0, 1, 3, 4, 5, 6, 7}, 1024},
      {"one listed twice", {4, 4, 5}, 256},
  };
  for (const Case& c : cases) {
    std::vector<void*> blocks;
    for (int i : c.released) blocks.push_back(b[static_cast<std::size_t>(i)]);
    blocks.push_back(nullptr);  // skipped
    EXPECT_EQ(heap.MaxAvailAfterRelease(blocks), c.expected) << c.what;
  }
  EXPECT_EQ(heap.MaxAvail(), 128u);
  EXPECT_EQ(heap.MemAvail(), 128u);
  // With untouched memory at the top, a block below it joins it.
  heap.Release(b[7]);
  const std::vector<void*> last{b[6]};
  EXPECT_EQ(heap.MaxAvailAfterRelease(last), 256u);
  EXPECT_TRUE(heap.CheckConsistent());
}

TEST(Heap, ShortageHookReleasesMemoryAndTheRequestIsTriedAgain) {
  Heap heap(1024);
  std::vector<void*> held;
  while (void* p = heap.Allocate(128)) held.push_back(p);
  ASSERT_EQ(held.size(), 8u);

  std::vector<std::size_t> asked;
  bool giving = true;
  Shortage handler(heap, [&](std::size_t size) {
    asked.push_back(size);
    if (held.empty() || !giving) return false;
    heap.Release(held.front());  // the oldest first, as the undo history does
    held.erase(held.begin());
    return true;
  });
  // 300 bytes need three neighbouring blocks released.
  void* big = heap.Allocate(300);
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(asked, (std::vector<std::size_t>{300, 300, 300}));
  EXPECT_EQ(held.size(), 5u);
  EXPECT_TRUE(heap.CheckConsistent());

  // When the handler has nothing left to give, the request fails.
  asked.clear();
  EXPECT_EQ(heap.Allocate(2000), nullptr);  // more than the arena: never asks
  EXPECT_TRUE(asked.empty());
  giving = false;
  EXPECT_EQ(heap.Allocate(1000), nullptr);
  EXPECT_EQ(held.size(), 5u);
}

// A handler that answers "try again" once the largest block holds the request,
// as the undo history's does, must not be asked forever for a request of 0.
TEST(Heap, EmptyRequestOnAFullHeapFails) {
  Heap heap(256);
  std::vector<void*> held;
  while (void* p = heap.Allocate(16)) held.push_back(p);
  int calls = 0;
  Shortage handler(heap, [&](std::size_t size) { return ++calls < 10 && heap.MaxAvail() >= size; });
  EXPECT_EQ(heap.Allocate(0), nullptr);
  EXPECT_EQ(calls, 1);
}

TEST(Heap, HookThatAllocatesIsNotAskedAgainInside) {
  Heap heap(256);
  void* all = heap.Allocate(256);
  ASSERT_NE(all, nullptr);
  int calls = 0;
  void* inner = &calls;
  Shortage handler(heap, [&](std::size_t) {
    ++calls;
    inner = heap.Allocate(16);
    return false;
  });
  EXPECT_EQ(heap.Allocate(16), nullptr);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(inner, nullptr);
}

TEST(Heap, ReleasingWhatWasNeverTakenIsAnInternalFailure) {
  Heap heap(1024);
  void* a = heap.Allocate(64);
  int outside = 0;
  auto expectFailure = [&](void* p) {
    try {
      heap.Release(p);
      ADD_FAILURE() << "release accepted";
    } catch (const InternalFailure& f) {
      EXPECT_EQ(f.errorNumber, kCheckHeap);
    }
  };
  expectFailure(static_cast<char*>(a) + 16);  // inside a live block
  expectFailure(&outside);                    // not the heap's memory at all
  heap.Release(a);
  expectFailure(a);  // released twice
  EXPECT_TRUE(heap.CheckConsistent());
  EXPECT_EQ(heap.MemAvail(), 1024u);
}

// Random traffic of thousands of blocks: the figures always add up and the
// heap comes back whole.
TEST(Heap, FiguresStayConsistentUnderRandomTraffic) {
  Heap heap(1 << 20);
  std::mt19937 rng(7);
  std::vector<std::pair<void*, std::size_t>> live;
  std::size_t used = 0;
  for (int step = 0; step < 20000; ++step) {
    if (live.empty() || rng() % 3 != 0) {
      std::size_t size = rng() % 600;
      if (void* p = heap.Allocate(size)) {
        std::size_t rounded = std::max<std::size_t>(16, (size + 15) / 16 * 16);
        live.emplace_back(p, rounded);
        used += rounded;
      }
    } else {
      std::size_t i = rng() % live.size();
      heap.Release(live[i].first);
      used -= live[i].second;
      live[i] = live.back();
      live.pop_back();
    }
    if (step % 997 == 0) {
      ASSERT_TRUE(heap.CheckConsistent());
      auto f = heap.Report();
      std::size_t listed =
          std::accumulate(f.freeBlocks.begin(), f.freeBlocks.end(), std::size_t{0});
      EXPECT_EQ(f.memAvail, heap.Capacity() - used);
      EXPECT_EQ(listed + (f.heapOrg + heap.Capacity() - f.heapPtr), f.memAvail);
      std::size_t largest = f.heapOrg + heap.Capacity() - f.heapPtr;
      for (auto s : f.freeBlocks) largest = std::max(largest, s);
      EXPECT_EQ(f.maxAvail, largest);
    }
  }
  for (auto& [p, size] : live) heap.Release(p);
  EXPECT_EQ(heap.MemAvail(), heap.Capacity());
  EXPECT_TRUE(heap.Report().freeBlocks.empty());
}

TEST(Heap, HeapNewBuildsAndHeapDeleteGivesBack) {
  struct Counted {
    int* alive;
    explicit Counted(int* a) : alive(a) { ++*alive; }
    ~Counted() { --*alive; }
  };
  Heap heap(64);
  int alive = 0;
  Counted* c = HeapNew<Counted>(heap, &alive);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(alive, 1);
  HeapDelete(heap, c);
  EXPECT_EQ(alive, 0);
  EXPECT_EQ(heap.MemAvail(), 64u);
}

}  // namespace
}  // namespace drx
