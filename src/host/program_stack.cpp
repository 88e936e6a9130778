#include "host/program_stack.h"

#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

namespace drx {

namespace {

std::size_t PageSize() {
  static const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  return page;
}

constexpr std::size_t kAltStackBytes = 256 * 1024;

// Only the top of the program's stack is filled with 0xAA when it is made:
// a run uses a few kilobytes, and filling all of it would make every page
// of it resident. Below the filled part a page the program never reached
// is still not resident, and holds zeros where nothing was written.
constexpr std::size_t kMarkedStackBytes = 256 * 1024;

std::size_t MarkedBytes(std::size_t size) {
  return size < kMarkedStackBytes ? size : kMarkedStackBytes;
}

struct ThreadStart {
  const std::function<void()>* body;
};

void* ThreadMain(void* arg) {
  // The fatal-signal handler has to run even when this stack is used up.
  void* alt =
      mmap(nullptr, kAltStackBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  stack_t ss{};
  if (alt != MAP_FAILED) {
    ss.ss_sp = alt;
    ss.ss_size = kAltStackBytes;
    sigaltstack(&ss, nullptr);
  }
  (*static_cast<ThreadStart*>(arg)->body)();
  if (alt != MAP_FAILED) {
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    sigaltstack(&off, nullptr);
    munmap(alt, kAltStackBytes);
  }
  return nullptr;
}

}  // namespace

ProgramStack::ProgramStack(std::size_t bytes) {
  const std::size_t page = PageSize();
  size_ = (bytes + page - 1) / page * page;
  mappingSize_ = size_ + page;
  void* m = mmap(nullptr, mappingSize_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (m == MAP_FAILED) {
    size_ = mappingSize_ = 0;
    return;
  }
  mapping_ = static_cast<std::uint8_t*>(m);
  mprotect(mapping_, page, PROT_NONE);
  base_ = mapping_ + page;
  const std::size_t marked = MarkedBytes(size_);
  std::memset(base_ + size_ - marked, 0xAA, marked);
}

ProgramStack::~ProgramStack() {
  if (mapping_) munmap(mapping_, mappingSize_);
}

bool ProgramStack::Run(const std::function<void()>& body) {
  if (!base_) return false;
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  ThreadStart start{&body};
  pthread_t thread;
  bool ok = pthread_attr_setstack(&attr, base_, size_) == 0 &&
            pthread_create(&thread, &attr, ThreadMain, &start) == 0;
  pthread_attr_destroy(&attr);
  if (ok) pthread_join(thread, nullptr);
  return ok;
}

// Reads stack memory that may hold the poisoned frames of a finished thread.
__attribute__((no_sanitize("address"))) std::size_t ProgramStack::Untouched() const {
  const volatile std::uint8_t* p = base_;
  const std::size_t unmarked = size_ - MarkedBytes(size_);
  const std::size_t page = PageSize();
  std::size_t n = 0;
  // Pages below the filled top that the program never reached.
  while (n < unmarked) {
    unsigned char resident = 0;
    if (mincore(base_ + n, page, &resident) != 0 || (resident & 1)) break;
    n += page;
  }
  // A page it did reach: the bytes below its deepest write are still zero.
  while (n < unmarked && p[n] == 0) ++n;
  if (n < unmarked) return n;
  while (n < size_ && p[n] == 0xAA) ++n;
  return n;
}

bool ProgramStack::InGuard(std::uintptr_t address) const {
  auto start = reinterpret_cast<std::uintptr_t>(mapping_);
  return mapping_ && address >= start && address < start + PageSize();
}

}  // namespace drx
