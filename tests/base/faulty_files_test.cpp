/*
 * Exercises the layer that stands between a caller and the host's files and makes chosen calls
 * fail or fall short. The tests put real files in a temporary directory, arm faults, then check
 * the returned status against what the disk holds.
 */
#include "support/faulty_files.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "support/fake_host.h"

namespace drx {
namespace {

// Declaration order matters: the host takes the directory's path and the fault layer wraps the
// host, so each must exist before the next.
class FaultyFilesTest : public ::testing::Test {
 protected:
  test::TempDir dir;
  HostDosFiles host{HostProcess{dir.str(), {}, {}}};
  FaultyDosFiles faulty{host};
};

TEST_F(FaultyFilesTest, TheChosenCallFailsAndTheOthersPassThrough) {
  dir.Write("a.fon", "A");
  dir.Write("b.fon", "B");
  faulty.FailCall(FileOp::Probe, ENOENT, 2);
  FileInfo info;
  EXPECT_EQ(faulty.Probe("A.FON", &info), 0);
  EXPECT_EQ(info.realName, "a.fon");
  EXPECT_EQ(faulty.Probe("A.FON", &info), 2);  // the second call
  EXPECT_EQ(faulty.Probe("A.FON", &info), 0);  // and only that one

  // A name filter counts only the calls about that file.
  faulty.FailCall(FileOp::Erase, EROFS, 1, ".baq");
  EXPECT_EQ(faulty.Erase("B.FON"), 0);
  dir.Write("b.baq", "old");
  EXPECT_EQ(faulty.Erase("B.BAQ"), 13 * 256 + 83);
  EXPECT_EQ(dir.Read("b.baq"), "old");  // a failed call changes nothing

  // The log keeps calls that passed as well as those that failed: three Probes, then two Erases,
  // so index 1 is the failed Probe and 4 the failed Erase.
  ASSERT_EQ(faulty.log.size(), 5u);
  EXPECT_EQ(faulty.log[1].op, FileOp::Probe);
  EXPECT_EQ(faulty.log[1].status, 2);
  EXPECT_EQ(faulty.log[4].name, "B.BAQ");
  EXPECT_EQ(faulty.CountCalls(FileOp::Probe), 3);
  EXPECT_EQ(faulty.CountCalls(FileOp::Rename), 0);
  EXPECT_STREQ(FileOpName(FileOp::FreeSpace), "FreeSpace");
}

TEST_F(FaultyFilesTest, HandleCallsAreFilteredByTheFilesName) {
  dir.Write("k.fon", std::string(100, 'x'));
  FileHandle fon = -1, drx = -1;
  ASSERT_EQ(faulty.Open("K.FON", FileMode::ReadOnly, &fon), 0);
  ASSERT_EQ(faulty.Create("K.DRX", &drx), 0);
  faulty.FailCall(FileOp::Write, ENOSPC, 1, ".DRX");
  faulty.FailCall(FileOp::Read, EIO, 1, ".FON");
  char buf[100];
  // Starts at 7 so that the 0 below shows the failed read cleared it.
  std::size_t done = 7;
  EXPECT_EQ(faulty.Read(fon, buf, sizeof buf, &done), 11 * 256 + 83);
  EXPECT_EQ(done, 0u);
  EXPECT_EQ(faulty.Write(drx, buf, 10, &done), 101);
  EXPECT_EQ(done, 0u);
  // The fault was spent on the call before, so these three bytes reach the file.
  EXPECT_EQ(faulty.Write(drx, "abc", 3, &done), 0);
  // A failed close still lets the descriptor go.
  faulty.FailCall(FileOp::Close, EIO, 1, "k.drx");
  EXPECT_EQ(faulty.Close(drx), 10 * 256 + 83);
  // Asked of the host itself, past the fault layer: 6 says the handle is already gone.
  EXPECT_EQ(host.Close(drx), 6);
  EXPECT_EQ(faulty.Close(fon), 0);
  EXPECT_EQ(dir.Read("K.DRX"), "abc");
}

TEST_F(FaultyFilesTest, ShortTransfersAndChosenFreeSpace) {
  dir.Write("k.fon", std::string(100, 'x'));
  FileHandle h = -1;
  ASSERT_EQ(faulty.Open("K.FON", FileMode::ReadWrite, &h), 0);
  faulty.ShortTransfer(FileOp::Read, 30);
  faulty.ShortTransfer(FileOp::Write, 4);
  char buf[100];
  std::size_t done = 0;
  EXPECT_EQ(faulty.Read(h, buf, sizeof buf, &done), 0);
  EXPECT_EQ(done, 30u);
  EXPECT_EQ(faulty.Write(h, "abcdefgh", 8, &done), 0);
  EXPECT_EQ(done, 4u);
  EXPECT_EQ(faulty.Close(h), 0);
  // The short read moved the position to 30, so the four bytes written land there: 30 + 4 + 66 =
  // 100.
  EXPECT_EQ(dir.Read("k.fon"), std::string(30, 'x') + "abcd" + std::string(66, 'x'));

  std::int64_t bytes = 0;
  faulty.SetFreeSpace(1000);
  EXPECT_EQ(faulty.FreeSpace("K.FON", &bytes), 0);
  EXPECT_EQ(bytes, 1000);
  faulty.SetFreeSpace(-1);  // no figure at all
  EXPECT_EQ(faulty.FreeSpace("K.FON", &bytes), 11 * 256 + 83);
  faulty.ClearFaults();
  EXPECT_EQ(faulty.FreeSpace("K.FON", &bytes), 0);
  EXPECT_GT(bytes, 1000);
}

}  // namespace
}  // namespace drx
