// A fuzz target as a plain test: every seed of its corpus (and any extra
// files named at build time) goes through the target once. A seed that
// breaks a check aborts the program, which the test run reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

namespace fs = std::filesystem;

// The seed folders and files the build names, or those of DRX_FUZZ_SEEDS
// ("|" between them), for a replay over another corpus.
const char* SeedPlaces() {
  const char* given = std::getenv("DRX_FUZZ_SEEDS");
  return given && *given ? given : DRX_FUZZ_SEEDS;
}

std::vector<fs::path> Seeds() {
  std::vector<fs::path> seeds;
  std::stringstream places(SeedPlaces());
  for (std::string place; std::getline(places, place, '|');) {
    if (place.empty()) continue;
    if (fs::is_directory(place)) {
      for (const auto& e : fs::directory_iterator(place))
        if (e.is_regular_file()) seeds.push_back(e.path());
    } else if (fs::is_regular_file(place)) {
      seeds.push_back(place);
    }
  }
  std::sort(seeds.begin(), seeds.end());
  return seeds;
}

TEST(Replay, EverySeedPassesTheTarget) {
  const std::vector<fs::path> seeds = Seeds();
  ASSERT_FALSE(seeds.empty()) << "no seeds in " << SeedPlaces();
  for (const fs::path& seed : seeds) {
    SCOPED_TRACE(seed.string());
    std::ifstream in(seed, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  }
}

}  // namespace
