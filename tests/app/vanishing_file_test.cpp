// A .FON file that changes under DRX between the search that finds it and
// the open that reads it: gone, replaced by a folder or a FIFO, cut short.
// Whenever it happens the load ends in a message; nothing hangs, nothing is
// made at the file's name, and a directory already loaded stays as it was.
#include <sys/stat.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/faulty_files.h"
#include "support/program_harness.h"

namespace drx {
namespace {

namespace fs = std::filesystem;

bool EndsWithNoCase(std::string_view s, std::string_view suffix) {
  if (s.size() < suffix.size()) return false;
  for (std::size_t i = 0; i < suffix.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(s[s.size() - suffix.size() + i])) !=
        std::toupper(static_cast<unsigned char>(suffix[i])))
      return false;
  return true;
}

// The messages a load that finds the file gone or changed may end in.
bool IsLoadFailure(Message m) {
  return m == Message::FonNotFound || m == Message::FonWrongSize || m == Message::FonOpenFailed ||
         m == Message::FonReadFailed;
}

// Passes every call on (the fault layer with no faults set); before the nth
// lookup (Probe or Open) of a name ending in `suffix`, runs `change` once.
class ChangingFiles : public FaultyDosFiles {
 public:
  using FaultyDosFiles::FaultyDosFiles;
  std::string suffix;
  int nth = 0;  // 0: never
  std::function<void()> change;
  int lookups = 0;

  IoStatus Probe(std::string_view name, FileInfo* info) override {
    Look(name);
    return FaultyDosFiles::Probe(name, info);
  }
  IoStatus Open(std::string_view name, FileMode mode, FileHandle* handle) override {
    Look(name);
    return FaultyDosFiles::Open(name, mode, handle);
  }

 private:
  void Look(std::string_view name) {
    if (suffix.empty() || !EndsWithNoCase(name, suffix)) return;
    if (++lookups == nth && change) change();
  }
};

struct Session : test::ProgramOn<ChangingFiles> {
  fs::path Path(const std::string& name) const { return host.dir.path() / name; }
  void WriteFon(const std::string& name, const std::string& firstName) {
    host.dir.Write(name, test::FonBytes({test::Record(firstName, "555-0100")}));
  }
  int Start(std::vector<std::string> args, std::string_view keys) {
    terminal.Type(keys);
    return RunProgram(program, args);
  }
};

struct Change {
  const char* what;
  std::function<void(const fs::path&)> apply;
  bool leavesNothing;  // nothing at the name afterwards
};

const std::vector<Change>& Changes() {
  static const std::vector<Change> changes = {
      {"gone", [](const fs::path& p) { fs::remove(p); }, true},
      {"a folder",
       [](const fs::path& p) {
         fs::remove(p);
         fs::create_directory(p);
       },
       false},
      {"a FIFO",
       [](const fs::path& p) {
         fs::remove(p);
         ASSERT_EQ(mkfifo(p.c_str(), 0600), 0);
       },
       false},
      {"cut short", [](const fs::path& p) { fs::resize_file(p, 1000); }, false},
  };
  return changes;
}

// How often a clean start looks the name up before the directory is on
// screen; a change at any of those lookups hits the load.
int LookupsOfCleanStart(const std::vector<std::string>& args, const std::string& name) {
  Session clean;
  clean.WriteFon(name, "FIRST");
  clean.files.suffix = name;
  EXPECT_EQ(clean.Start(args, "XY"), 0);
  EXPECT_TRUE(clean.messages.empty());
  return clean.files.lookups;
}

TEST(VanishingFile, AtStartUpEveryMomentEndsInAMessageAndFirstFonNotLoaded) {
  const int lookups = LookupsOfCleanStart({}, "KOLTER.FON");
  ASSERT_GT(lookups, 0);
  for (const Change& change : Changes()) {
    for (int k = 1; k <= lookups; ++k) {
      SCOPED_TRACE(std::string(change.what) + " before lookup " + std::to_string(k));
      Session r;
      r.WriteFon("KOLTER.FON", "FIRST");
      r.files.suffix = "KOLTER.FON";
      r.files.nth = k;
      r.files.change = [&] { change.apply(r.Path("KOLTER.FON")); };
      // Esc for each message; a load that went through would reach the main
      // loop, where the script runs dry (129).
      const int code = r.Start({}, "{Esc}{Esc}{Esc}");
      EXPECT_EQ(code, kExitNoFirstDirectory);
      ASSERT_EQ(r.messages.size(), 2u);
      EXPECT_TRUE(IsLoadFailure(r.messages[0])) << r.messages[0];
      EXPECT_EQ(r.messages[1], Message::FirstFonNotLoaded);
      if (change.leavesNothing) {
        EXPECT_FALSE(fs::exists(r.Path("KOLTER.FON")));
      }
      EXPECT_FALSE(fs::exists(r.Path("KOLTER.DRX")));
      EXPECT_FALSE(fs::exists(r.Path("KOLTER.BAQ")));
    }
  }
}

TEST(VanishingFile, OnLoadNewTheDirectoryShownStays) {
  // Lookups of OTHER.FON in a clean Load new .FON, keeping the first.
  const std::string keys = "LOTHER{Enter}Y";
  int lookups = 0;
  {
    Session clean;
    clean.WriteFon("KOLTER.FON", "FIRST");
    clean.WriteFon("OTHER.FON", "OTHER");
    clean.files.suffix = "OTHER.FON";
    EXPECT_EQ(clean.Start({}, keys + "XY"), 0);
    ASSERT_NE(clean.program.dirs.secondFon, nullptr);
    lookups = clean.files.lookups;
  }
  ASSERT_GT(lookups, 0);
  for (const Change& change : Changes()) {
    for (int k = 1; k <= lookups; ++k) {
      SCOPED_TRACE(std::string(change.what) + " before lookup " + std::to_string(k));
      Session r;
      r.WriteFon("KOLTER.FON", "FIRST");
      r.WriteFon("OTHER.FON", "OTHER");
      const std::string before = r.host.dir.Read("KOLTER.FON");
      r.files.suffix = "OTHER.FON";
      r.files.nth = k;
      r.files.change = [&] { change.apply(r.Path("OTHER.FON")); };
      // After the message: Esc, then a look at the state, then eXit.
      r.terminal.onInputEmpty = [&] {
        r.terminal.onInputEmpty = nullptr;
        ASSERT_NE(r.program.dirs.currentFon, nullptr);
        EXPECT_EQ(r.program.dirs.currentFon, r.program.dirs.firstFon);
        EXPECT_EQ(r.program.dirs.secondFon, nullptr);
        EXPECT_EQ(r.program.dirs.Current().Entry(1).bytes[7], 'F');
        r.terminal.Type("XY");
      };
      // Esc for the message; gone before the first look, the file is
      // offered as a new directory first (Esc: not made), and where it is
      // not, the second Esc only goes to the main screen.
      EXPECT_EQ(r.Start({}, keys + "{Esc}{Esc}"), 0);
      ASSERT_EQ(r.messages.size(), 1u);
      EXPECT_TRUE(IsLoadFailure(r.messages[0])) << r.messages[0];
      EXPECT_EQ(r.host.dir.Read("KOLTER.FON"), before);
      if (change.leavesNothing) {
        EXPECT_FALSE(fs::exists(r.Path("OTHER.FON")));
      }
    }
  }
}

}  // namespace
}  // namespace drx
