#pragma once
// A length-prefixed string of fixed capacity, as the program's records hold
// them. Plain data, so it can live inside blocks taken from the bounded heap.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace drx {

template <std::size_t N>
struct ShortString {
  // A byte of length, as the records have it; two for the few strings that
  // hold a host's path, whose bytes can be four to a character.
  using Length = std::conditional_t<(N <= 255), std::uint8_t, std::uint16_t>;
  static_assert(N <= 0xFFFF);
  Length len = 0;
  std::array<char, N> text{};

  static constexpr std::size_t Capacity() { return N; }
  std::string_view View() const { return {text.data(), len}; }
  std::string Str() const { return std::string(View()); }
  void Assign(std::string_view s) {
    len = static_cast<Length>(std::min(s.size(), N));
    std::copy_n(s.data(), len, text.data());
  }
  bool Empty() const { return len == 0; }
};

}  // namespace drx
