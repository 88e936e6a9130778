/*
 * Gives a test a folder of its own under the system's temporary directory, reads and writes whole
 * files there as raw bytes, and deletes the folder with the object.
 */
#include <fstream>
#include <random>
#include <sstream>

#include "support/fake_host.h"

namespace drx::test {

// create_directory returns false when the name is already taken, so the loop then draws another
// random number.
TempDir::TempDir() {
  std::random_device rd;
  auto base = std::filesystem::temp_directory_path();
  for (;;) {
    auto p = base / ("drx-test-" + std::to_string(rd()));
    if (std::filesystem::create_directory(p)) {
      path_ = p;
      break;
    }
  }
}

TempDir::~TempDir() {
  // Errors of the calls given ec are dropped, since a destructor must not throw.
  std::error_code ec;
  // Tests make files read-only; give the owner write access back so that
  // everything can be removed.
  for (auto& e : std::filesystem::recursive_directory_iterator(path_, ec)) {
    std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
  }
  std::filesystem::remove_all(path_, ec);
}

std::filesystem::path TempDir::Write(const std::string& relative, const std::string& bytes) const {
  auto p = path_ / relative;
  std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return p;
}

// A file that cannot be opened reads as an empty string, just as an empty file does.
std::string TempDir::Read(const std::string& relative) const {
  std::ifstream in(path_ / relative, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace drx::test
