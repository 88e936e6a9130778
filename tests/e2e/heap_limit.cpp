// Preloaded into drx by the not-enough-memory scenario: the aligned
// operator new, which only the program's heap uses for its arena, refuses
// any block larger than DRX_HEAP_LIMIT bytes, as a host short of memory
// would. Everything else is left alone.
#include <dlfcn.h>
#include <stdlib.h>

#include <cstddef>
#include <new>

namespace {

std::size_t Limit() {
  static const std::size_t limit = [] {
    const char* text = getenv("DRX_HEAP_LIMIT");
    return text ? static_cast<std::size_t>(strtoull(text, nullptr, 10)) : ~std::size_t{0};
  }();
  return limit;
}

}  // namespace

void* operator new(std::size_t size, std::align_val_t align) {
  using New = void* (*)(std::size_t, std::align_val_t);
  static const New real = reinterpret_cast<New>(dlsym(RTLD_NEXT, "_ZnwmSt11align_val_t"));
  if (size > Limit() || real == nullptr) throw std::bad_alloc();
  return real(size, align);
}
