/*
 * Checks the guarded file calls on real files in a temporary folder, with errors and short
 * transfers injected underneath. An open hands out a file, its attributes and a status; transfers
 * then count whole records of the size given at the open, and the close needs the same attributes
 * to put them back. Calls without a status parameter leave theirs pending in the shared
 * FilesState, where reading it also clears it. The tests therefore check both the returned status
 * and that nothing stale stays pending.
 */
#include "files/guarded_files.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "support/fake_host.h"
#include "support/faulty_files.h"

namespace drx {
namespace {

namespace fs = std::filesystem;

// The status for EIO on an open, a read or a size query: 2899. A failed sync uses 10 in place of
// 11 and gives 2643.
constexpr IoStatus kReadFault = 11 * 256 + 83;

// Keeps the permission, set-id and sticky bits and drops the file type, so results compare
// directly with octal modes.
unsigned ModeOf(const fs::path& p) {
  struct stat st;
  EXPECT_EQ(stat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777;
}

// The file state on the real file layer in a temporary folder, seen through
// the fault injector.
class GuardedFilesTest : public ::testing::Test {
 protected:
  // The layers are stacked in declaration order: host first, then the injector on its files, then
  // the state on the injector. Reordering the members would build one on another that does not
  // exist yet.
  GuardedFilesTest() : faulty(host.files), s(faulty) {}
  test::FakeHost host;
  FaultyDosFiles faulty;
  FilesState s;
  const test::TempDir& dir = host.dir;
};

TEST_F(GuardedFilesTest, PendingStatusIsReadOnce) {
  NoteIoStatus(s, 30);
  EXPECT_EQ(ReadIoStatus(s), 30);
  EXPECT_EQ(ReadIoStatus(s), 0);
}

TEST_F(GuardedFilesTest, OnlyReadableRegularFilesExist) {
  dir.Write("kolter.fon", std::string(23600, 'x'));
  // Opening a FIFO for reading normally blocks until a writer appears, so the checks on this name
  // must also return without waiting.
  ASSERT_EQ(mkfifo((dir.path() / "pipe.fon").c_str(), 0600), 0);
  fs::create_directory(dir.path() / "folder.fon");
  EXPECT_TRUE(FileExists(s, "KOLTER.FON"));
  EXPECT_FALSE(FileExists(s, ""));
  EXPECT_FALSE(FileExists(s, "MISSING.FON"));
  EXPECT_FALSE(FileExists(s, "PIPE.FON"));
  EXPECT_FALSE(FileExists(s, "FOLDER.FON"));
  // A negative answer from FileExists leaves no status pending, unlike the size query for a
  // missing file below, which gives 0 and leaves status 2.
  EXPECT_EQ(ReadIoStatus(s), 0);
  EXPECT_EQ(FileSizeOf(s, "kolter.FON"), 23600);
  EXPECT_EQ(FileSizeOf(s, "PIPE.FON"), 0);
  EXPECT_EQ(FileSizeOf(s, "MISSING.FON"), 0);
  EXPECT_EQ(ReadIoStatus(s), 2);
}

TEST_F(GuardedFilesTest, LocateFileSearchesInItsOrder) {
  // The list starts with a folder that does not exist and an empty entry; the search has to get
  // past both to reach p1 and p2.
  host.SetEnv("PATH", dir.str() + "/nothere::" + dir.str() + "/p1:" + dir.str() + "/p2");
  // Each name is in several places; the contents tell which one was found.
  dir.Write("kdir/k.fon", "directory");
  dir.Write("kdir/cwd.fon", "directory");
  dir.Write("cwd.fon", "current");
  dir.Write("cwd2.fon", "current");
  dir.Write("bin/cwd2.fon", "program");
  dir.Write("bin/own.hlp", "program");
  dir.Write("p1/own.hlp", "path 1");
  dir.Write("p1/path.hlp", "path 1");
  dir.Write("p2/path.hlp", "path 2");
  dir.Write("p2/last.hlp", "path 2");
  dir.Write("bin/sub/deep.hlp", "program");
  dir.Write("p1/sub/deep.hlp", "path 1");
  // A FIFO in the current directory does not count as a find, so the search goes on to the copy in
  // bin.
  ASSERT_EQ(mkfifo((dir.path() / "fifo.hlp").c_str(), 0600), 0);
  dir.Write("bin/fifo.hlp", "program");
  const std::string d = dir.str();
  // The rows show the order: the given directory, the current one, the program's, then PATH from
  // left to right. SUB\DEEP.HLP exists under bin and p1 but is not found, because a name with a
  // folder part is not looked up in those places.
  struct Row {
    const char* directory;
    const char* name;
    std::string full;  // empty: not found
    const char* contents;
  } rows[] = {
      {"KDIR", "K.FON", "kdir/k.fon", "directory"},
      {"kdir\\", "K.FON", "kdir/k.fon", "directory"},
      {"KDIR", "CWD.FON", "kdir/cwd.fon", "directory"},
      {"ELSEWHERE", "CWD.FON", "cwd.fon", "current"},
      {"", "CWD2.FON", "cwd2.fon", "current"},
      {"", "OWN.HLP", d + "/bin/own.hlp", "program"},
      {"", "PATH.HLP", d + "/p1/path.hlp", "path 1"},
      {"", "LAST.HLP", d + "/p2/last.hlp", "path 2"},
      {"", "FIFO.HLP", d + "/bin/fifo.hlp", "program"},
      {"", "SUB\\DEEP.HLP", "", ""},
      {"", "NONE.HLP", "", ""},
  };
  for (const auto& r : rows) {
    // Goes in as the name wanted and comes back as the path found, in the spelling used on disk.
    // After a failed search it is unchanged.
    std::string name = r.name;
    std::int32_t size = -99;
    const bool found = LocateFile(s, r.directory, name, size);
    EXPECT_EQ(found, !r.full.empty()) << r.name;
    if (found) {
      EXPECT_EQ(name, r.full);
      EXPECT_EQ(dir.Read(name), r.contents) << r.name;
      EXPECT_EQ(size, static_cast<std::int32_t>(std::string(r.contents).size()));
    } else {
      EXPECT_EQ(name, r.name);  // unchanged
    }
    // Places tried in vain must not leave a status for the next caller to pick up.
    EXPECT_EQ(ReadIoStatus(s), 0);
  }
}

TEST_F(GuardedFilesTest, LocateFileGivesAFailedSizeQueryAsItsNegativeStatus) {
  dir.Write("k.fon", "x");
  std::string name = "K.FON";
  std::int32_t size = 0;
  faulty.FailCall(FileOp::Probe, EIO);
  // The file counts as found although its size is unknown, so a caller must test for a negative
  // size, here -2899, before using it as a length.
  EXPECT_TRUE(LocateFile(s, "", name, size));
  EXPECT_EQ(size, -kReadFault);
}

TEST_F(GuardedFilesTest, OpeningAMissingFileCreatesNothingUnlessAsked) {
  // Without the create flag, even read-write access must not bring the file into being.
  for (Access access : {Access::ReadOnly, Access::ReadWrite}) {
    GuardedFile file;
    FileAttr attr = 99;
    IoStatus status = 0;
    EXPECT_FALSE(GuardedOpen(s, "NEW.FON", file, 118, attr, status, false, access));
    EXPECT_EQ(status, 2);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_FALSE(fs::exists(dir.path() / "NEW.FON"));
  }
  fs::create_directory(dir.path() / "folder.fon");
  GuardedFile file;
  FileAttr attr = 0;
  IoStatus status = 0;
  // The create flag does not help with a folder: it is refused with status 5.
  EXPECT_FALSE(GuardedOpen(s, "FOLDER.FON", file, 118, attr, status, true));
  EXPECT_EQ(status, 5);

  EXPECT_TRUE(GuardedOpen(s, "NEW.DRX", file, 4, attr, status, true));
  EXPECT_EQ(attr, 0u);
  std::size_t done = 0;
  // Two records of 4 bytes each; done counts records, so it is 2 and not 8.
  EXPECT_TRUE(GuardedWrite(s, file, "abcdefgh", 2, done, status));
  EXPECT_EQ(done, 2u);
  EXPECT_TRUE(GuardedClose(s, file, attr, status));
  EXPECT_EQ(dir.Read("NEW.DRX"), "abcdefgh");
  EXPECT_EQ(faulty.CountCalls(FileOp::Sync), 1);  // on the disk before it is renamed
}

TEST_F(GuardedFilesTest, AnExplicitSyncLeavesTheCloseNothingToSyncUnlessItFailed) {
  GuardedFile file;
  FileAttr attr = 0;
  IoStatus status = 0;
  std::size_t done = 0;
  ASSERT_TRUE(GuardedOpen(s, "NEW.DRX", file, 4, attr, status, true));
  EXPECT_TRUE(GuardedWrite(s, file, "abcd", 1, done, status));
  EXPECT_TRUE(GuardedSync(s, file, status));
  EXPECT_TRUE(GuardedClose(s, file, attr, status));
  // The one sync is the explicit call; the close found nothing written since.
  EXPECT_EQ(faulty.CountCalls(FileOp::Sync), 1);

  ASSERT_TRUE(GuardedOpen(s, "NEW.DRX", file, 4, attr, status, true));
  EXPECT_TRUE(GuardedWrite(s, file, "efgh", 1, done, status));
  faulty.FailCall(FileOp::Sync, EIO);
  EXPECT_FALSE(GuardedSync(s, file, status));
  EXPECT_EQ(status, 10 * 256 + 83);
  EXPECT_TRUE(GuardedClose(s, file, attr, status));  // tries again
  // One sync from the first half, the one that failed, and the retry in the close. A failed sync
  // must leave the file marked as unsynced, or the close would report success for data that never
  // reached the disk.
  EXPECT_EQ(faulty.CountCalls(FileOp::Sync), 3);
  EXPECT_FALSE(GuardedSync(s, file, status));
  // Status 6 is what a call on a file already closed gives.
  EXPECT_EQ(status, 6);
}

TEST_F(GuardedFilesTest, ReadersLeaveAttributesAlone) {
  // 236 bytes are exactly two records of the 118 used in the open below.
  auto p = dir.Write("kolter.fon", std::string(236, 'r'));
  fs::permissions(p, static_cast<fs::perms>(0444));
  GuardedFile file;
  FileAttr attr = 0;
  IoStatus status = 0;
  ASSERT_TRUE(GuardedOpen(s, "KOLTER.FON", file, 118, attr, status, false, Access::ReadOnly));
  EXPECT_EQ(attr, AttrFromMode(0444));
  std::string buf(236, '\0');
  std::size_t done = 0;
  EXPECT_TRUE(GuardedRead(s, file, buf.data(), 2, done, status));
  EXPECT_EQ(done, 2u);
  EXPECT_TRUE(GuardedClose(s, file, attr, status));
  EXPECT_EQ(ModeOf(p), 0444u);
  // A read-only open still reports the attributes but never changes them, so the close has nothing
  // to restore or sync.
  EXPECT_EQ(faulty.CountCalls(FileOp::SetAttr), 0);
  EXPECT_EQ(faulty.CountCalls(FileOp::Sync), 0);
}

TEST_F(GuardedFilesTest, WritersClearAttributesAndGiveThemBackExactly) {
  // 0440 lacks the owner's write bit and 0640 has it. Opening for writing turns 0440 into 0640 and
  // leaves 0640 as it is; the close must return to the mode found, not to a fixed one.
  for (unsigned mode : {0440u, 0640u}) {
    auto p = dir.Write("kolter.fon", "old");
    fs::permissions(p, static_cast<fs::perms>(mode));
    GuardedFile file;
    FileAttr attr = 0;
    IoStatus status = 0;
    ASSERT_TRUE(GuardedOpen(s, "KOLTER.FON", file, 3, attr, status, false, Access::ReadWrite));
    EXPECT_EQ(ModeOf(p), mode | 0200);
    std::size_t done = 0;
    EXPECT_TRUE(GuardedWrite(s, file, "new", 1, done, status));
    EXPECT_TRUE(GuardedClose(s, file, attr, status));
    EXPECT_EQ(ModeOf(p), mode) << std::oct << mode;
    EXPECT_EQ(dir.Read("kolter.fon"), "new");
  }
  // An open that fails after the attributes were cleared puts them back.
  auto p = dir.Write("kolter.fon", "old");
  fs::permissions(p, static_cast<fs::perms>(0440));
  // The 2 picks the second open, which comes after the attributes were cleared, so this failure
  // has something to undo.
  faulty.FailCall(FileOp::Open, EIO, 2);  // the first open only looks
  GuardedFile file;
  FileAttr attr = 0;
  IoStatus status = 0;
  EXPECT_FALSE(GuardedOpen(s, "KOLTER.FON", file, 3, attr, status, false, Access::ReadWrite));
  EXPECT_EQ(status, kReadFault);
  EXPECT_EQ(ModeOf(p), 0440u);
  // A clearing that fails is reported, and nothing is opened.
  faulty.FailCall(FileOp::SetAttr, EPERM);
  EXPECT_FALSE(GuardedOpen(s, "KOLTER.FON", file, 3, attr, status, false, Access::ReadWrite));
  EXPECT_EQ(status, 5);
  EXPECT_FALSE(file.IsOpen());
}

TEST_F(GuardedFilesTest, ATransferShortOfTheWholeRecordFails) {
  dir.Write("short.fon", std::string(23000, 's'));
  GuardedFile file;
  FileAttr attr = 0;
  IoStatus status = 0;
  // Starts at 9 to show that a failed read sets the count to 0 itself.
  std::size_t done = 9;
  std::string buf(23600, '\0');
  ASSERT_TRUE(GuardedOpen(s, "SHORT.FON", file, 23600, attr, status, false, Access::ReadOnly));
  // The file has 23000 bytes and the single record needs 23600, so no whole record arrives and the
  // status is 100, not a read fault.
  EXPECT_FALSE(GuardedRead(s, file, buf.data(), 1, done, status));
  EXPECT_EQ(status, 100);
  EXPECT_EQ(done, 0u);
  // GuardedRead has moved the status into its own parameter, so none is left pending.
  EXPECT_EQ(ReadIoStatus(s), 0);  // already taken
  EXPECT_TRUE(GuardedClose(s, file, attr, status));

  // Records of 10 bytes: a read stopped after 25 bytes gives 2 whole ones.
  ASSERT_TRUE(GuardedOpen(s, "SHORT.FON", file, 10, attr, status, false, Access::ReadOnly));
  faulty.ShortTransfer(FileOp::Read, 25);
  EXPECT_FALSE(GuardedRead(s, file, buf.data(), 3, done, status));
  EXPECT_EQ(status, 100);
  EXPECT_EQ(done, 2u);
  faulty.FailCall(FileOp::Read, EIO);
  EXPECT_FALSE(GuardedRead(s, file, buf.data(), 1, done, status));
  EXPECT_EQ(status, kReadFault);
  EXPECT_TRUE(GuardedClose(s, file, attr, status));

  ASSERT_TRUE(GuardedOpen(s, "OUT.DRX", file, 23600, attr, status, true));
  // 1000 of 23600 bytes are written, which makes no whole record: status 101 and a count of 0. A
  // full disk, injected next, ends in the same status.
  faulty.ShortTransfer(FileOp::Write, 1000);
  EXPECT_FALSE(GuardedWrite(s, file, buf.data(), 1, done, status));
  EXPECT_EQ(status, 101);
  EXPECT_EQ(done, 0u);
  faulty.ClearFaults();
  faulty.FailCall(FileOp::Write, ENOSPC);
  EXPECT_FALSE(GuardedWrite(s, file, buf.data(), 1, done, status));
  EXPECT_EQ(status, 101);
  // A sync that fails fails the close; the file is closed all the same.
  faulty.FailCall(FileOp::Sync, EIO);
  EXPECT_FALSE(GuardedClose(s, file, attr, status));
  EXPECT_EQ(status, 10 * 256 + 83);
  EXPECT_FALSE(file.IsOpen());
  // The attribute call is the last one logged, so the attributes are given back even when the sync
  // before it failed.
  EXPECT_EQ(faulty.log.back().op, FileOp::SetAttr);
  EXPECT_FALSE(GuardedClose(s, file, attr, status));
  EXPECT_EQ(status, 6);
}

TEST_F(GuardedFilesTest, TextFilesReadByLinesFromAnyOffset) {
  const std::string text = "first\r\nsecond\n\n\r\na line longer than the buffer\nlast";
  dir.Write("drx.hlp", text);
  // Runs once without a caller's buffer and once with one of three bytes, so that line ends and
  // long lines fall across refills.
  for (std::size_t bufferSize : {std::size_t{0}, std::size_t{3}}) {
    std::uint8_t buffer[3];
    GuardedFile file;
    FileAttr attr = 0;
    IoStatus status = 0;
    ASSERT_TRUE(GuardedOpenText(s, "DRX.HLP", file, attr, status, bufferSize ? buffer : nullptr,
                                bufferSize));
    // Both CR LF and a bare LF end a line, empty lines are kept, and the last line counts although
    // no line end follows it.
    std::vector<std::string> lines;
    std::string line;
    while (GuardedReadLine(s, file, line)) lines.push_back(line);
    EXPECT_EQ(ReadIoStatus(s), 0);  // the end, no error
    EXPECT_EQ(lines, (std::vector<std::string>{"first", "second", "", "",
                                               "a line longer than the buffer", "last"}));
    // "first" with its CR LF takes offsets 0 to 6, so 7 is the start of "second". The seek must
    // also drop what is left in the buffer from reading to the end.
    ASSERT_TRUE(GuardedSeek(s, file, 7, status));
    ASSERT_TRUE(GuardedReadLine(s, file, line));
    EXPECT_EQ(line, "second");
    // A record read after a line takes the bytes the line left in the buffer.
    char two[2];
    std::size_t done = 0;
    // Records of a text file are single bytes. The two after "second" and its LF are the empty
    // line's LF and the CR of the next, so the line read that follows finds only an LF and returns
    // an empty line.
    EXPECT_TRUE(GuardedRead(s, file, two, 2, done, status));
    EXPECT_EQ(std::string(two, 2), "\n\r");
    ASSERT_TRUE(GuardedReadLine(s, file, line));
    EXPECT_EQ(line, "");
    EXPECT_TRUE(GuardedClose(s, file, attr, status));
  }
  // A read error is told apart from the end.
  GuardedFile file;
  FileAttr attr = 0;
  IoStatus status = 0;
  ASSERT_TRUE(GuardedOpenText(s, "DRX.HLP", file, attr, status));
  faulty.FailCall(FileOp::Read, EIO);
  std::string line;
  // The return value is false both at the end and on an error; only the pending status, 0 or 2899,
  // tells them apart.
  EXPECT_FALSE(GuardedReadLine(s, file, line));
  EXPECT_EQ(ReadIoStatus(s), kReadFault);
  EXPECT_TRUE(GuardedClose(s, file, attr, status));
}

}  // namespace
}  // namespace drx
