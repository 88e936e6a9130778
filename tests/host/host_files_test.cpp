#include "host/host_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "base/cp437.h"
#include "host/host_paths.h"
#include "support/fake_host.h"

namespace drx {
namespace {

namespace fs = std::filesystem;

// lstat looks at the entry itself, so a link would give its own mode and not its target's. The
// mask drops the file type and keeps the permission, set-id and sticky bits, so results compare
// directly with octal values such as 0644.
unsigned ModeOf(const fs::path& p) {
  struct stat st;
  EXPECT_EQ(lstat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777;
}

// The temporary folder as a DOS-style absolute name: drive, backslashes,
// upper case.
std::string DosStyle(const fs::path& p) {
  std::string s = "C:" + p.string();
  for (char& c : s) {
    if (c == '/') c = '\\';
  }
  return UpCase437(s);
}

class DosFilesTest : public ::testing::Test {
 protected:
  // The folder must be declared before the file layer, which takes its path when built.
  // Destruction then runs the other way round, and the layer ends before the folder does.
  test::TempDir dir;
  HostDosFiles files{HostProcess{dir.str(), {}, {}}};
};

// Each part of a name is the entry spelt so if the host has one, else the
// one entry that matches it without regard to case; names are the host's
// bytes, so a folder in any script can be named.
TEST_F(DosFilesTest, NamesResolveAsSpeltElseWithoutRegardToCase) {
  dir.Write("sub/Dir/kolter.fon", "x");
  dir.Write("top.fon", "y");
  // The twin and kd pairs differ in case alone, so the test needs a host file system that tells
  // case apart; elsewhere the second write would land on the first.
  dir.Write("twin/a.fon", "1");
  dir.Write("twin/A.FON", "2");
  dir.Write("kd/KOLTER.FON", "3");
  dir.Write("KD/KOLTER.FON", "4");
  dir.Write("\xC3\xA9t\xC3\xA9.fon", "e");                        // "été"
  dir.Write("\xC4\x81.fon", "a");                                 // U+0101, not in code page 437
  dir.Write("\xD0\x97\xD0\xB0\xD0\xB3\xD1\x80/BOARDS.FON", "z");  // "Загр"
  dir.Write("caf\xC3\xA9/kolter.fon", "c");
  const std::string abs = dir.str();
  // A missing last part gives 2, while a folder part that is missing, ambiguous or a plain file
  // gives 3.
  struct Row {
    std::string name;
    IoStatus status;
    std::string real;
  } rows[] = {
      {"KOLTER.FON", 2, ""},
      {"TOP.FON", 0, "top.fon"},
      {"top.fon", 0, "top.fon"},
      {"SUB\\DIR\\KOLTER.FON", 0, "sub/Dir/kolter.fon"},
      {"sub/DIR\\Kolter.Fon", 0, "sub/Dir/kolter.fon"},
      {".\\SUB\\.\\DIR\\KOLTER.FON", 0, "./sub/./Dir/kolter.fon"},
      {"SUB\\\\DIR\\KOLTER.FON", 0, "sub/Dir/kolter.fon"},
      {DosStyle(dir.path() / "SUB/DIR/KOLTER.FON"), 0, abs + "/sub/Dir/kolter.fon"},
      {"D:" + abs + "/top.fon", 0, abs + "/top.fon"},
      {"NOPE\\KOLTER.FON", 3, ""},
      {"TOP.FON\\X", 3, ""},
      // The exact spelling wins, for a file and for a folder alike.
      {"twin\\a.fon", 0, "twin/a.fon"},
      {"twin\\A.FON", 0, "twin/A.FON"},
      {"kd/KOLTER.FON", 0, "kd/KOLTER.FON"},
      {"KD/kolter.fon", 0, "KD/KOLTER.FON"},
      // Two entries match alike and neither exactly: neither.
      {"twin\\A.fon", 2, ""},
      {"Kd/KOLTER.FON", 3, ""},
      // Letters of code page 437 match in either case; other characters
      // only as spelt.
      {"\xC3\x89T\xC3\x89.FON", 0, "\xC3\xA9t\xC3\xA9.fon"},
      {"\xC4\x81.FON", 0, "\xC4\x81.fon"},
      {"\xC4\x80.fon", 2, ""},
      {"\xD0\x97\xD0\xB0\xD0\xB3\xD1\x80/boards.fon", 0,
       "\xD0\x97\xD0\xB0\xD0\xB3\xD1\x80/BOARDS.FON"},
      {"CAF\xC3\x89\\KOLTER.FON", 0, "caf\xC3\xA9/kolter.fon"},
      {std::string("TOP.FON\0X", 9), 2, ""},
      {"", 2, ""},
  };
  // The name with a NUL inside is built with its length, 9, so the NUL and the X reach Probe; cut
  // at the NUL it would be TOP.FON and be found.
  for (const auto& r : rows) {
    FileInfo info;
    EXPECT_EQ(files.Probe(r.name, &info), r.status) << r.name;
    if (r.status == 0) {
      EXPECT_EQ(info.realName, r.real) << r.name;
      EXPECT_TRUE(info.regular);
    }
  }
  // The last argument says whether the final part must exist. With false, NEW.FON keeps the
  // spelling asked for beneath the folders already matched; with true it yields nothing.
  EXPECT_EQ(HostPath(dir.str(), "SUB/DIR/KOLTER.FON", true), abs + "/sub/Dir/kolter.fon");
  EXPECT_EQ(HostPath(dir.str(), "SUB/DIR/NEW.FON", false), abs + "/sub/Dir/NEW.FON");
  EXPECT_EQ(HostPath(dir.str(), "SUB/DIR/NEW.FON", true), std::nullopt);
}

TEST_F(DosFilesTest, TwoNamesOfOneFileShareTheirIdentity) {
  dir.Write("one.fon", std::string(23600, 'x'));
  fs::create_symlink(dir.path() / "one.fon", dir.path() / "two.fon");
  FileInfo a, b, c;
  ASSERT_EQ(files.Probe("ONE.FON", &a), 0);
  ASSERT_EQ(files.Probe(DosStyle(dir.path()) + "\\TWO.FON", &b), 0);
  EXPECT_EQ(a.size, 23600);
  EXPECT_EQ(b.size, 23600);
  EXPECT_TRUE(b.regular);  // the file a link points to
  EXPECT_EQ(a.device, b.device);
  EXPECT_EQ(a.inode, b.inode);
  dir.Write("three.fon", "z");
  ASSERT_EQ(files.Probe("THREE.FON", &c), 0);
  EXPECT_NE(a.inode, c.inode);

  // Where a link leads, through relative links and chains, to a file that
  // need not be there; nothing for a file or a chain without end.
  EXPECT_EQ(a.linkTarget, "");
  EXPECT_EQ(b.linkTarget, dir.str() + "/one.fon");
  fs::create_directory(dir.path() / "sub");
  // hop.fon leads to ../two.fon, read from sub and not from the process's directory, and two.fon
  // leads on to one.fon, so the whole chain has to be followed.
  fs::create_symlink("../two.fon", dir.path() / "sub/hop.fon");
  fs::create_symlink("gone.fon", dir.path() / "dangling.fon");
  fs::create_symlink("loop.fon", dir.path() / "loop.fon");
  struct Row {
    const char* name;
    std::string target;
  } rows[] = {
      {"SUB/HOP.FON", dir.str() + "/one.fon"},
      {"DANGLING.FON", dir.str() + "/gone.fon"},
      {"LOOP.FON", ""},
  };
  for (const Row& row : rows) {
    FileInfo info;
    ASSERT_EQ(files.Probe(row.name, &info), 0) << row.name;
    EXPECT_EQ(info.linkTarget, row.target) << row.name;
  }
}

TEST_F(DosFilesTest, OnlyRegularFilesOpenAndNothingBlocks) {
  // A plain open of a pipe for reading waits until a writer comes, and none comes here.
  ASSERT_EQ(mkfifo((dir.path() / "pipe.fon").c_str(), 0600), 0);
  fs::create_directory(dir.path() / "folder.fon");
  const auto start = std::chrono::steady_clock::now();
  for (const char* name : {"PIPE.FON", "FOLDER.FON", "/dev/null"}) {
    for (FileMode mode : {FileMode::ReadOnly, FileMode::ReadWrite}) {
      FileHandle h = 7;
      EXPECT_EQ(files.Open(name, mode, &h), 5) << name;
      EXPECT_EQ(h, -1);
    }
    FileInfo info;
    EXPECT_EQ(files.Probe(name, &info), 0) << name;  // there, but no file
    EXPECT_FALSE(info.regular) << name;
    EXPECT_EQ(info.size, 0);
  }
  FileHandle h = -1;
  EXPECT_EQ(files.Create("FOLDER.FON", &h), 5);
  EXPECT_EQ(files.Erase("FOLDER.FON"), 5);
  EXPECT_TRUE(fs::is_directory(dir.path() / "folder.fon"));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST_F(DosFilesTest, WrittenBytesReadBackAndTheEndOfFileIsNoError) {
  std::string data(23600, '\0');
  // Since 7 is odd, the pattern runs through all 256 byte values before it repeats: i = 37 gives
  // 259, stored as 3. Zero, line-end and other control bytes must therefore pass unchanged.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
  FileHandle h = -1;
  ASSERT_EQ(files.Create("DATA.FON", &h), 0);
  std::size_t done = 0;
  EXPECT_EQ(files.Write(h, data.data(), data.size(), &done), 0);
  EXPECT_EQ(done, data.size());
  EXPECT_EQ(files.Sync(h), 0);
  EXPECT_EQ(files.Close(h), 0);
  EXPECT_EQ(dir.Read("DATA.FON"), data);

  ASSERT_EQ(files.Open("data.fon", FileMode::ReadOnly, &h), 0);
  // The buffer is larger than the file, so the read comes up short: status 0 with done at 23600,
  // which is how a caller learns of the end.
  std::string back(30000, '?');
  EXPECT_EQ(files.Read(h, back.data(), back.size(), &done), 0);
  EXPECT_EQ(done, data.size());
  EXPECT_EQ(back.substr(0, done), data);
  EXPECT_EQ(files.Seek(h, 23590), 0);
  EXPECT_EQ(files.Read(h, back.data(), 100, &done), 0);
  EXPECT_EQ(done, 10u);
  EXPECT_EQ(files.Write(h, data.data(), 1, &done), 6);  // opened for reading only
  EXPECT_EQ(files.Close(h), 0);
  EXPECT_EQ(files.Close(h), 6);
}

TEST_F(DosFilesTest, AttributesComeBackExactly) {
  // Read-only follows the owner's write bit and nothing else. For 0440 the attribute is set,
  // clearing it gives 0640 and restoring it gives 0440; for 0755, setting a bare read-only word
  // gives 0555.
  for (unsigned mode : {0640u, 0440u, 0600u, 0755u, 0444u, 0604u}) {
    auto p = dir.Write("a.fon", "x");
    fs::permissions(p, static_cast<fs::perms>(mode));
    FileAttr saved = 0;
    ASSERT_EQ(files.GetAttr("A.FON", &saved), 0);
    EXPECT_EQ((saved & kAttrReadOnly) != 0, (mode & 0200) == 0) << std::oct << mode;
    EXPECT_EQ(files.SetAttr("A.FON", 0), 0);  // cleared: the owner may write
    EXPECT_EQ(ModeOf(p), mode | 0200) << std::oct << mode;
    EXPECT_EQ(files.SetAttr("A.FON", saved), 0);  // given back
    EXPECT_EQ(ModeOf(p), mode) << std::oct << mode;
    EXPECT_EQ(files.SetAttr("A.FON", kAttrReadOnly), 0);  // a plain DOS word
    EXPECT_EQ(ModeOf(p), mode & ~0200u) << std::oct << mode;
    fs::remove(p);
  }
  EXPECT_EQ(files.SetAttr("GONE.FON", 0), 2);

  // Through a link, the file it points to keeps its bits.
  auto target = dir.Write("target.fon", "x");
  fs::permissions(target, static_cast<fs::perms>(0400));
  fs::create_symlink(target, dir.path() / "link.baq");
  EXPECT_EQ(files.SetAttr("LINK.BAQ", 0), 0);
  EXPECT_EQ(ModeOf(target), 0400u);
}

TEST_F(DosFilesTest, CreateNeverWritesThroughALink) {
  auto victim = dir.Write("victim.fon", "precious");
  fs::permissions(victim, static_cast<fs::perms>(0644));
  fs::create_symlink(victim, dir.path() / "soft.drx");
  // A hard link can't be told from an ordinary file by its type. Emptying it in place would empty
  // victim.fon as well, so Create has to remove the entry and make a new file.
  fs::create_hard_link(victim, dir.path() / "hard.drx");
  dir.Write("old.drx", "left from before");
  for (const char* name : {"SOFT.DRX", "HARD.DRX", "OLD.DRX"}) {
    FileHandle h = -1;
    ASSERT_EQ(files.Create(name, &h), 0) << name;
    std::size_t done = 0;
    EXPECT_EQ(files.Write(h, "new", 3, &done), 0);
    EXPECT_EQ(files.Close(h), 0);
    // The old entry went; the new one is spelt as asked, alone, private.
    auto created = dir.path() / name;
    EXPECT_FALSE(fs::is_symlink(created)) << name;
    EXPECT_EQ(dir.Read(name), "new");
    EXPECT_EQ(ModeOf(created), 0600u) << name;
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // symlink_status looks at the entry itself; a check that followed links would miss a link left
    // behind with no target.
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir.path() / lower))) << lower;
  }
  EXPECT_EQ(dir.Read("victim.fon"), "precious");
  EXPECT_EQ(ModeOf(victim), 0644u);
  FileHandle h = -1;
  EXPECT_EQ(files.Create("NODIR\\X.DRX", &h), 3);
}

TEST_F(DosFilesTest, RenameNeverReplaces) {
  dir.Write("kolter.drx", "new");
  dir.Write("kolter.fon", "old");
  EXPECT_EQ(files.Rename("KOLTER.DRX", "kolter.fon"), 5);
  // No entry is spelt KOLTER.FON, so a check of the exact spelling alone would pass and leave two
  // files whose names differ in case alone; a mixed-case lookup would then find neither.
  EXPECT_EQ(files.Rename("KOLTER.DRX", "KOLTER.FON"), 5);  // the same file in other letters
  EXPECT_EQ(dir.Read("kolter.fon"), "old");
  EXPECT_EQ(dir.Read("kolter.drx"), "new");
  // Moving the old file aside frees its name, and the new one can take it after that; the order
  // matters because Rename won't replace.
  EXPECT_EQ(files.Rename("KOLTER.FON", "kolter.baq"), 0);
  EXPECT_EQ(dir.Read("kolter.baq"), "old");
  EXPECT_FALSE(fs::exists(dir.path() / "kolter.fon"));
  EXPECT_EQ(files.Rename("KOLTER.DRX", "kolter.fon"), 0);
  EXPECT_EQ(dir.Read("kolter.fon"), "new");
  EXPECT_EQ(files.Rename("KOLTER.DRX", "x.fon"), 2);
  EXPECT_EQ(files.Erase("KOLTER.BAQ"), 0);
  EXPECT_EQ(files.Erase("KOLTER.BAQ"), 2);
}

// The save's own last step: the one rename that replaces, in one step, the
// entry found in any letter case; never a folder.
TEST_F(DosFilesTest, ReplaceTakesTheEntryThatIsThereInOneStep) {
  dir.Write("kolter.drx", "new");
  dir.Write("kolter.fon", "old");
  EXPECT_EQ(files.Replace("KOLTER.DRX", "KOLTER.FON"), 0);
  EXPECT_EQ(dir.Read("kolter.fon"), "new");
  EXPECT_FALSE(fs::exists(dir.path() / "kolter.drx"));
  EXPECT_FALSE(fs::exists(dir.path() / "KOLTER.FON")) << "a second entry in other letters";
  dir.Write("b.drx", "b");
  EXPECT_EQ(files.Replace("B.DRX", "B.FON"), 0);  // nothing there: made as spelt
  EXPECT_EQ(dir.Read("B.FON"), "b");
  fs::create_directory(dir.path() / "folder.fon");
  dir.Write("c.drx", "c");
  EXPECT_EQ(files.Replace("C.DRX", "FOLDER.FON"), 5);
  EXPECT_TRUE(fs::is_directory(dir.path() / "folder.fon"));
  EXPECT_EQ(files.Replace("MISSING.DRX", "B.FON"), 2);
}

// A second name for a file: the same file, found in any letter case; never
// over anything that stands at the new name.
TEST_F(DosFilesTest, LinkGivesTheFileASecondName) {
  const fs::path fon = dir.Write("kolter.fon", "old");
  EXPECT_EQ(files.Link("KOLTER.FON", "kolter.baq"), 0);
  EXPECT_TRUE(fs::equivalent(fon, dir.path() / "kolter.baq"));
  EXPECT_EQ(fs::hard_link_count(fon), 2u);
  dir.Write("other", "keep");
  EXPECT_EQ(files.Link("KOLTER.FON", "OTHER"), 5);
  EXPECT_EQ(dir.Read("other"), "keep");
  EXPECT_EQ(files.Link("MISSING.FON", "M.BAQ"), 2);
}

TEST_F(DosFilesTest, OwnerAndModeOfAnOpenFile) {
  FileHandle h = -1;
  ASSERT_EQ(files.Create("X.DRX", &h), 0);
  EXPECT_EQ(files.SetMode(h, 0640), 0);
  if (::geteuid() == 0) {
    EXPECT_EQ(files.SetOwner(h, 4321, 4322), 0);
  } else {
    EXPECT_NE(files.SetOwner(h, 0, 0), 0);  // not ours to give away
  }
  EXPECT_EQ(files.SetOwner(h, -1, -1), 0);  // nothing changes, nothing refused
  EXPECT_EQ(files.Close(h), 0);
  FileInfo info;
  ASSERT_EQ(files.Probe("X.DRX", &info), 0);
  EXPECT_EQ(ModeOf(dir.path() / "X.DRX"), 0640u);
  if (::geteuid() == 0) {
    EXPECT_EQ(info.owner, 4321u);
    EXPECT_EQ(info.group, 4322u);
  }
  EXPECT_EQ(files.UserId(), static_cast<std::uint32_t>(::geteuid()));
}

// A folder of the user's alone: made private with what is missing above
// it, taken as it is when private, refused otherwise (open to others, a
// link, a file).
TEST_F(DosFilesTest, PrivateFolderIsMadeOrRefused) {
  const fs::path made = dir.path() / "state" / "deep" / "drx";
  EXPECT_EQ(files.PrivateFolder(made.string()), 0);
  EXPECT_EQ(ModeOf(made), 0700u);
  EXPECT_EQ(ModeOf(made.parent_path()), 0700u);
  EXPECT_EQ(files.PrivateFolder(made.string() + "/"), 0);  // as it is
  fs::create_directory(dir.path() / "open");
  fs::permissions(dir.path() / "open", static_cast<fs::perms>(0750));
  EXPECT_EQ(files.PrivateFolder((dir.path() / "open").string()), 5);
  fs::create_directory_symlink(made, dir.path() / "link");
  EXPECT_EQ(files.PrivateFolder((dir.path() / "link").string()), 5);
  dir.Write("file", "x");
  EXPECT_NE(files.PrivateFolder((dir.path() / "file").string()), 0);
  EXPECT_NE(files.PrivateFolder((dir.path() / "file" / "below").string()), 0);
}

TEST_F(DosFilesTest, ListFolderAndHostPath) {
  dir.Write("Sub/a.fon", "a");
  dir.Write("Sub/B.FON", "b");
  std::vector<std::string> names;
  EXPECT_EQ(files.ListFolder("SUB\\", &names), 0);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"B.FON", "a.fon"}));
  EXPECT_EQ(files.ListFolder("", &names), 0);
  EXPECT_EQ(names, std::vector<std::string>{"Sub"});
  EXPECT_EQ(files.ListFolder("NONE\\", &names), 2);
  EXPECT_EQ(files.HostPathOf("SUB\\A.FON"), (dir.path() / "Sub" / "a.fon").string());
  EXPECT_EQ(files.HostPathOf("sub/new.fon"), (dir.path() / "Sub" / "new.fon").string());
  EXPECT_EQ(files.HostPathOf("NONE\\X.FON"), "");
}

TEST_F(DosFilesTest, FreeSpaceIsThatOfTheNamesDirectory) {
  dir.Write("sub/x.fon", "x");
  std::int64_t bytes = -1;
  EXPECT_EQ(files.FreeSpace("SUB\\X.FON", &bytes), 0);
  EXPECT_GT(bytes, 0);
  EXPECT_EQ(files.FreeSpace("NEW.FON", &bytes), 0);
  EXPECT_GT(bytes, 0);
  EXPECT_EQ(files.FreeSpace("MISSING\\X.FON", &bytes), 3);
  EXPECT_EQ(files.SyncDir("SUB\\X.FON"), 0);
  EXPECT_EQ(files.SyncDir("MISSING\\X.FON"), 3);
}

// As names are: in the host's bytes, whatever code page 437 holds.
TEST_F(DosFilesTest, EnvironmentAndProgramDirectoryInTheHostsBytes) {
  HostProcess given{dir.str(),
                    {{"KOLTER", "/opt/k\xC3\xA9"}, {"PATH", "/bin:/home/\xC4\x81:/usr/bin"}},
                    "/opt/drx/"};
  HostDosFiles named(given);
  EXPECT_EQ(named.GetEnv("KOLTER"), "/opt/k\xC3\xA9");
  EXPECT_EQ(named.GetEnv("PATH"), "/bin:/home/\xC4\x81:/usr/bin");
  EXPECT_EQ(named.GetEnv("HOME"), std::nullopt);
  EXPECT_EQ(named.ProgramDir(), "/opt/drx");
  given.programDir = "/opt/\xD0\x97/";
  EXPECT_EQ(HostDosFiles(given).ProgramDir(), "/opt/\xD0\x97");
  given.programDir = "/";
  EXPECT_EQ(HostDosFiles(given).ProgramDir(), "/");
}

// The process's own: its environment as getenv has it, and the folder
// holding this very test program.
TEST(ThisProcess, EnvironmentAndProgramDirectory) {
  // The value holds an equals sign of its own, so an entry must be split at the first one.
  ASSERT_EQ(setenv("DRX_TEST_PLACE", "/opt/k\xC3\xA9=x", 1), 0);
  HostDosFiles files(ThisProcess());
  // Unsetting the variable before the lookup shows that the values were taken when the layer was
  // built, not at the GetEnv call.
  unsetenv("DRX_TEST_PLACE");
  EXPECT_EQ(files.GetEnv("DRX_TEST_PLACE"), "/opt/k\xC3\xA9=x");
  EXPECT_EQ(files.GetEnv("DRX_TEST_NOT_SET"), std::nullopt);
  if (const char* path = std::getenv("PATH")) {
    EXPECT_EQ(files.GetEnv("PATH"), path);
  }

  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  ASSERT_GT(n, 0);
  const fs::path self(std::string(exe, static_cast<std::size_t>(n)));
  EXPECT_EQ(files.ProgramDir(), self.parent_path().string());
  FileInfo info;
  ASSERT_EQ(files.Probe(files.ProgramDir() + "/" + self.filename().string(), &info), 0);
  EXPECT_TRUE(info.regular);
}

}  // namespace
}  // namespace drx

namespace drx {
namespace {

TEST_F(DosFilesTest, ModificationTimeToTheNanosecond) {
  dir.Write("one.fon", "x");
  fs::create_symlink("one.fon", dir.path() / "link.fon");
  // The first entry, the access time, is left alone; the second sets the modification time. The
  // link itself was made just now, so the old second count through LINK.FON shows that Probe
  // reports the target's time.
  const struct timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 123456789}};
  ASSERT_EQ(utimensat(AT_FDCWD, (dir.path() / "one.fon").c_str(), times, 0), 0);
  for (const char* name : {"ONE.FON", "LINK.FON"}) {
    FileInfo info;
    ASSERT_EQ(files.Probe(name, &info), 0);
    EXPECT_EQ(info.modifiedSec, 1000000000) << name;
    EXPECT_EQ(info.modifiedNsec, 123456789) << name;
  }
}

// Whether a program that locks the file now finds another's lock on it.
bool Held(const test::TempDir& dir, std::string_view name) {
  HostDosFiles looker{HostProcess{dir.str(), {}, {}}};
  FileHandle h = -1;
  bool held = false;
  EXPECT_EQ(looker.Lock(name, &h, &held), 0);
  return held;
}

// Two file layers in one process see each other's locks: they belong to
// the open file description, not to the process. So does closing another
// descriptor of the file leave them, as a load's own read does.
TEST_F(DosFilesTest, LocksAreSharedSeenByOthersAndLastUntilUnlocked) {
  dir.Write("one.fon", std::string(100, 'x'));
  FileHandle mine = -1;
  bool held = true;
  ASSERT_EQ(files.Lock("ONE.FON", &mine, &held), 0);
  EXPECT_NE(mine, -1);
  EXPECT_FALSE(held);

  HostDosFiles second{HostProcess{dir.str(), {}, {}}};
  FileHandle theirs = -1;
  ASSERT_EQ(second.Lock("one.fon", &theirs, &held), 0);
  EXPECT_NE(theirs, -1) << "a shared lock beside another";
  EXPECT_TRUE(held);

  // Classic fcntl locks of a process vanish as soon as it closes any descriptor of the file; this
  // open and close would expose that.
  FileHandle read = -1;
  ASSERT_EQ(files.Open("ONE.FON", FileMode::ReadOnly, &read), 0);
  ASSERT_EQ(files.Close(read), 0);
  second.Unlock(theirs);
  EXPECT_TRUE(Held(dir, "ONE.FON"));
  files.Unlock(mine);
  EXPECT_FALSE(Held(dir, "ONE.FON"));

  {
    HostDosFiles gone{HostProcess{dir.str(), {}, {}}};
    ASSERT_EQ(gone.Lock("ONE.FON", &mine, &held), 0);
    EXPECT_TRUE(Held(dir, "ONE.FON"));
  }
  EXPECT_FALSE(Held(dir, "ONE.FON")) << "the file layer's end gives its locks up";

  FileHandle none = 0;
  EXPECT_EQ(files.Lock("GONE.FON", &none, &held), 2);
  EXPECT_EQ(none, -1);
  ASSERT_EQ(mkfifo((dir.path() / "pipe.fon").c_str(), 0600), 0);
  EXPECT_EQ(files.Lock("PIPE.FON", &none, &held), 5);
  EXPECT_EQ(none, -1);
}

// Another process: a second DRX with its shared lock, or a program that
// holds an exclusive one, which keeps DRX's from being taken. Neither ever
// makes DRX wait.
TEST_F(DosFilesTest, AnotherProcessesLockIsSeenAndNeverWaitedFor) {
  dir.Write("one.fon", std::string(100, 'x'));
  const std::string path = (dir.path() / "one.fon").string();
  enum class Child { SecondDrx, ExclusiveLock };
  for (Child kind : {Child::SecondDrx, Child::ExclusiveLock}) {
    // ready carries the child's report that it holds the lock, and done tells it to finish. The
    // parent therefore tests while the lock is surely held, with no sleeping or guessing.
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      bool ok = false;
      if (kind == Child::SecondDrx) {
        // The child builds its own layer after the fork, because a descriptor inherited from the
        // parent would share the parent's open file description and so its lock.
        HostDosFiles child{HostProcess{dir.str(), {}, {}}};
        FileHandle h = -1;
        bool held = false;
        ok = child.Lock("ONE.FON", &h, &held) == 0 && h != -1;
        char c = ok ? 'y' : 'n';
        if (write(ready[1], &c, 1) != 1 || read(done[0], &c, 1) != 1) _exit(2);
        // _exit ends the child without unwinding into the test framework or the fixture, whose
        // temporary folder the parent still uses. The lock is left for the kernel to release.
        _exit(0);
      }
      const int fd = open(path.c_str(), O_RDWR);
      // With start and length zeroed, the lock covers the whole file, and F_SETLK fails at once
      // instead of waiting.
      struct flock l {};
      l.l_type = F_WRLCK;
      l.l_whence = SEEK_SET;
      ok = fd >= 0 && fcntl(fd, F_SETLK, &l) == 0;
      char c = ok ? 'y' : 'n';
      if (write(ready[1], &c, 1) != 1 || read(done[0], &c, 1) != 1) _exit(2);
      _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');

    FileHandle h = -1;
    bool held = false;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(files.Lock("ONE.FON", &h, &held), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_TRUE(held);
    // A foreign exclusive lock is no error: status stays 0 and held is true, but the handle is -1
    // because no lock was got. Unlock below must accept that -1.
    EXPECT_EQ(h != -1, kind == Child::SecondDrx);
    files.Unlock(h);

    ASSERT_EQ(write(done[1], "x", 1), 1);
    int status = -1;
    // Waiting for the child's end first makes sure its lock is gone before the file is looked at
    // again.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_EQ(status, 0);
    for (int fd : {ready[0], ready[1], done[0], done[1]}) close(fd);
    EXPECT_FALSE(Held(dir, "ONE.FON")) << "the lock goes with the process";
  }
}

}  // namespace
}  // namespace drx
