#pragma once
// What every fuzz target shares: a check that stops the run with the reason
// (libFuzzer then keeps the input that broke it), a reader that takes the
// fuzzer's bytes as a stream of small decisions, and a scratch folder for
// the targets that read files; the doubles they run the program's parts on,
// and the tests' builder of .FON records and images.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/host_files.h"
#include "support/fake_clock.h"
#include "support/fon_fixtures.h"
#include "support/scripted_terminal.h"

#define FUZZ_CHECK(cond)                                                            \
  do {                                                                              \
    if (!(cond)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      std::abort();                                                                 \
    }                                                                               \
  } while (0)

namespace drx::fuzz {

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool Empty() const { return pos_ >= size_; }
  std::size_t Left() const { return size_ - pos_; }
  // The next byte, or 0 once the input is used up.
  std::uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  int Below(int n) { return n <= 1 ? 0 : Byte() % n; }
  std::string Bytes(std::size_t n) {
    n = std::min(n, Left());
    std::string out(reinterpret_cast<const char*>(data_ + pos_), n);
    pos_ += n;
    return out;
  }
  std::span<const std::uint8_t> Rest() const { return {data_ + pos_, size_ - pos_}; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// The bytes repeated (or cut) to exactly n, so that a short seed such as one
// record still fills a whole file. Nothing at all gives zeros.
inline std::vector<std::uint8_t> Cyclic(const std::uint8_t* data, std::size_t size, std::size_t n) {
  std::vector<std::uint8_t> out(n, 0);
  if (size == 0) return out;
  for (std::size_t i = 0; i < n; ++i) out[i] = data[i % size];
  return out;
}

// A folder of its own under the system's temporary directory, removed at
// the end.
class ScratchFolder {
 public:
  explicit ScratchFolder(std::string_view prefix) {
    std::random_device random;
    dir = std::filesystem::temp_directory_path() / (std::string(prefix) + std::to_string(random()));
    std::filesystem::create_directories(dir);
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  // The file layer rooted here, away from the real environment.
  HostProcess Process() const { return HostProcess{dir.string(), {}, (dir / "bin").string()}; }
  void Write(const std::string& name, const void* bytes, std::size_t size) const {
    std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(size));
  }

  std::filesystem::path dir;
};

}  // namespace drx::fuzz
