// The save's question about a .FON another program wrote since DRX read it,
// and the lock each loaded .FON holds.
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "commands/directories.h"
#include "commands/save.h"
#include "commands_rig.h"
#include "host/host_files.h"

namespace drx::test {
namespace {

namespace fs = std::filesystem;

const std::string kOld = FonBytes({Record("OLD ONE", "555-1111")});
const std::string kNew = FonBytes({Record("NEW ONE", "555-1111")});
const std::string kTheirs = FonBytes({Record("THEIRS", "555-9999")});

std::string Holding(const CommandsRig& r, const std::string& name) {
  if (!r.Exists(name)) return "-";
  const std::string bytes = r.Read(name);
  if (bytes == kNew) return "new";
  if (bytes == kOld) return "old";
  if (bytes == kTheirs) return "theirs";
  return "other";
}

// KOLTER.FON loaded and changed in memory.
void LoadChanged(CommandsRig& r) {
  r.Write("KOLTER.FON", kOld);
  ASSERT_TRUE(r.Load("KOLTER.FON"));
  std::memcpy(&r.Entry(1)[el::kName], "NEW", 3);
  SetChanged(r.s.dirs.Current());
}

// What another program does to the file behind DRX's back. Only other
// bytes, or no file, are a change: the file's times say nothing either way.
enum class Outside {
  RewriteInPlace,       // other bytes, a later time
  RewriteTimeRestored,  // other bytes, the time put back (touch -r, cp -p, rsync -t)
  RenameOver,           // another file with other bytes in its place
  SameBytesRenameOver,  // another file with the same bytes in its place
  SameBytesInPlace,     // the same bytes written again
  TouchOnly,            // the same bytes, a later time
  ChmodOnly,
  HardLink,  // a second name, as a backup tool makes one
  Remove,
};

void RewriteInPlace(const fs::path& fon, const std::string& bytes) {
  std::fstream out(fon, std::ios::in | std::ios::out | std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void DoOutside(CommandsRig& r, Outside what) {
  const fs::path fon = r.host.dir.path() / "KOLTER.FON";
  const auto before = fs::last_write_time(fon);
  switch (what) {
    case Outside::RewriteInPlace:
      RewriteInPlace(fon, kTheirs);
      // The file system's clock is coarse: a write this soon after the load
      // could carry the same time, which a program writing later would not.
      fs::last_write_time(fon, before + std::chrono::milliseconds(10));
      break;
    case Outside::RewriteTimeRestored:
      RewriteInPlace(fon, kTheirs);
      fs::last_write_time(fon, before);
      break;
    case Outside::RenameOver:
    case Outside::SameBytesRenameOver:
      r.Write("KOLTER.NEW", what == Outside::RenameOver ? kTheirs : kOld);
      fs::rename(r.host.dir.path() / "KOLTER.NEW", fon);
      break;
    case Outside::SameBytesInPlace:
      RewriteInPlace(fon, kOld);
      fs::last_write_time(fon, before + std::chrono::milliseconds(10));
      break;
    case Outside::TouchOnly: fs::last_write_time(fon, before + std::chrono::nanoseconds(1)); break;
    case Outside::ChmodOnly: fs::permissions(fon, static_cast<fs::perms>(0600)); break;
    case Outside::HardLink: fs::create_hard_link(fon, r.host.dir.path() / "backup.lnk"); break;
    case Outside::Remove: fs::remove(fon); break;
  }
}

struct ChangedCase {
  const char* what;
  Outside outside;
  const char* answer;
  bool saved;
  const char* asked;  // nullptr: no question
  const char *fonAfter, *baqAfter;
};

void PrintTo(const ChangedCase& c, std::ostream* os) { *os << c.what; }

class ChangedOnDisk : public ::testing::TestWithParam<ChangedCase> {};

TEST_P(ChangedOnDisk, AskedBeforeAnythingOnDiskChanges) {
  const ChangedCase& c = GetParam();
  CommandsRig r;
  LoadChanged(r);
  DoOutside(r, c.outside);
  std::vector<Topic> topics;  // the help topic while the question is up
  r.terminal.onByte = [&](std::uint8_t) {
    const std::string q = QuestionShown(r.ui.term.screen);
    if (!q.empty()) r.asked.push_back(q);
    if (q == "changed" || q == "removed") topics.push_back(r.s.screen.helpTopic);
  };
  const std::vector<std::string> asked =
      c.asked ? std::vector<std::string>{c.asked} : std::vector<std::string>{};

  bool saved = false;
  const bool returned = r.Command([&] { saved = SaveDirectory(r.s); }, c.answer);
  EXPECT_EQ(returned && saved, c.saved);
  EXPECT_EQ(returned, c.saved) << "No and Esc abandon the command";
  EXPECT_EQ(r.asked, asked);
  EXPECT_EQ(topics, c.asked ? std::vector<Topic>{Topic::ChangedOnDisk} : std::vector<Topic>{});
  EXPECT_EQ(r.s.screen.helpTopic, Topic::Saving);
  EXPECT_TRUE(r.messages.empty());
  EXPECT_EQ(Holding(r, "KOLTER.FON"), c.fonAfter);
  EXPECT_EQ(Holding(r, "KOLTER.BAQ"), c.baqAfter);
  EXPECT_FALSE(r.Exists("KOLTER.DRX"));
  EXPECT_FALSE(r.Exists("KOLTER.NEW"));
  EXPECT_EQ(r.s.dirs.Current().changed, !c.saved);
  EXPECT_EQ(r.Name(1).substr(0, 7), "NEW ONE");

  // Saved, the file is DRX's own again; refused, it is still the other
  // program's, and the next save asks again.
  r.asked.clear();
  std::memcpy(&r.Entry(1)[el::kName], "NEW", 3);
  SetChanged(r.s.dirs.Current());
  ASSERT_TRUE(r.Command([&] { saved = SaveDirectory(r.s); }, c.saved ? "" : "y"));
  EXPECT_TRUE(saved);
  EXPECT_EQ(r.asked, c.saved ? std::vector<std::string>{} : asked);
}

const ChangedCase kChangedCases[] = {
    {"RewriteInPlaceYes", Outside::RewriteInPlace, "y", true, "changed", "new", "theirs"},
    {"RewriteInPlaceNo", Outside::RewriteInPlace, "n", false, "changed", "theirs", "-"},
    {"RewriteInPlaceEsc", Outside::RewriteInPlace, "{Esc}", false, "changed", "theirs", "-"},
    {"RewriteTimeRestoredYes", Outside::RewriteTimeRestored, "y", true, "changed", "new", "theirs"},
    {"RewriteTimeRestoredNo", Outside::RewriteTimeRestored, "n", false, "changed", "theirs", "-"},
    {"RenameOverYes", Outside::RenameOver, "y", true, "changed", "new", "theirs"},
    {"RenameOverNo", Outside::RenameOver, "n", false, "changed", "theirs", "-"},
    {"RenameOverEsc", Outside::RenameOver, "{Esc}", false, "changed", "theirs", "-"},
    {"SameBytesRenameOver", Outside::SameBytesRenameOver, "", true, nullptr, "new", "old"},
    {"SameBytesInPlace", Outside::SameBytesInPlace, "", true, nullptr, "new", "old"},
    {"TouchOnly", Outside::TouchOnly, "", true, nullptr, "new", "old"},
    {"ChmodOnly", Outside::ChmodOnly, "", true, nullptr, "new", "old"},
    {"HardLink", Outside::HardLink, "", true, nullptr, "new", "old"},
    {"RemovedYes", Outside::Remove, "y", true, "removed", "new", "-"},
    {"RemovedNo", Outside::Remove, "n", false, "removed", "-", "-"},
    {"RemovedEsc", Outside::Remove, "{Esc}", false, "removed", "-", "-"},
};

INSTANTIATE_TEST_SUITE_P(Save, ChangedOnDisk, ::testing::ValuesIn(kChangedCases),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(ChangedOnDisk, TheQuestionNamesTheFile) {
  CommandsRig r;
  LoadChanged(r);
  DoOutside(r, Outside::RenameOver);
  std::vector<std::string> inside;
  std::string title, bottom;
  r.terminal.onByte = [&](std::uint8_t) {
    if (!inside.empty() || QuestionShown(r.ui.term.screen) != "changed") return;
    title = r.Row(14).substr(14, 52);
    for (int row = 15; row <= 19; ++row) inside.push_back(r.Row(row).substr(15, 50));
    bottom = r.Row(r.ui.term.screen.Rows());
  };
  r.Command([&] { SaveDirectory(r.s); }, "n");
  EXPECT_NE(title.find(" File Changed "), std::string::npos);
  const std::vector<std::string> expected = {
      "                                                  ",
      "  KOLTER.FON was changed by another program       ",
      "  since DRX read it. Replace it with DRX's        ",
      "  copy? [Y/N/Esc]                                 ",
      "                                                  ",
  };
  EXPECT_EQ(inside, expected);
  EXPECT_NE(bottom.find(" [Y]es to Replace the File     [N]o or [ESC] to Return to Editor "),
            std::string::npos);
}

// The save of a file DRX itself left asks nothing, whatever the save did:
// replaced it, left the new contents in the .DRX, or erased it for room.
TEST(ChangedOnDisk, WhatDrxsOwnSaveLeftAsksNothing) {
  CommandsRig r;
  LoadChanged(r);
  auto saveAgain = [&](std::string_view keys) {
    std::memcpy(&r.Entry(1)[el::kName], "NEW", 3);
    SetChanged(r.s.dirs.Current());
    bool saved = false;
    EXPECT_TRUE(r.Command([&] { saved = SaveDirectory(r.s); }, keys));
    return saved;
  };
  EXPECT_TRUE(saveAgain(""));
  EXPECT_TRUE(saveAgain(""));
  EXPECT_EQ(Holding(r, "KOLTER.BAQ"), "new");

  // The .DRX cannot take the .FON's place: the next save finds the .FON
  // as this one left it, the file it had saved before.
  r.disk.FailCall(FileOp::Replace, EACCES, 1, ".DRX");
  EXPECT_TRUE(saveAgain(""));
  EXPECT_EQ(r.messages, std::vector<Message>{Message::FonRenameFailed});
  ASSERT_TRUE(r.Exists("KOLTER.FON"));
  fs::remove(r.host.dir.path() / "KOLTER.DRX");
  EXPECT_TRUE(saveAgain(""));

  // Short of room, the user gives the .FON up and the save still fails.
  r.messages.clear();
  fs::remove(r.host.dir.path() / "KOLTER.BAQ");
  r.disk.capacity = r.disk.Used() - 10000;
  EXPECT_FALSE(saveAgain("y"));
  EXPECT_EQ(r.messages, std::vector<Message>{Message::DiskFull});
  ASSERT_FALSE(r.Exists("KOLTER.FON"));
  r.disk.capacity = -1;
  EXPECT_TRUE(saveAgain(""));
  EXPECT_EQ(r.asked, (std::vector<std::string>{"full FON"}));
}

// Yes, then a save that fails before the file is touched: the file is still
// the other program's, and the next save asks again.
TEST(ChangedOnDisk, AFailedSaveAfterYesAsksAgain) {
  CommandsRig r;
  LoadChanged(r);
  DoOutside(r, Outside::RewriteInPlace);
  r.disk.FailCall(FileOp::Create, EACCES, 1, ".DRX");
  bool saved = true;
  ASSERT_TRUE(r.Command([&] { saved = SaveDirectory(r.s); }, "y"));
  EXPECT_FALSE(saved);
  EXPECT_EQ(Holding(r, "KOLTER.FON"), "theirs");
  ASSERT_TRUE(r.Command([&] { saved = SaveDirectory(r.s); }, "y"));
  EXPECT_TRUE(saved);
  EXPECT_EQ(r.asked, (std::vector<std::string>{"changed", "changed"}));
  EXPECT_EQ(Holding(r, "KOLTER.BAQ"), "theirs");
}

// After No, the other program's file loads beside DRX's copy, to Kopy from;
// while the file is still the one DRX read, it is the same directory.
TEST(ChangedOnDisk, TheChangedFileLoadsBesideDrxsCopy) {
  {
    CommandsRig r;
    LoadChanged(r);
    EXPECT_FALSE(r.LoadSecond("KOLTER.FON"));
    EXPECT_EQ(r.messages, std::vector<Message>{Message::AlreadyLoaded});
  }
  for (Outside outside : {Outside::RewriteInPlace, Outside::RenameOver}) {
    CommandsRig r;
    LoadChanged(r);
    DoOutside(r, outside);
    EXPECT_FALSE(r.Command([&] { SaveDirectory(r.s); }, "n"));
    ASSERT_TRUE(r.LoadSecond("KOLTER.FON"));
    EXPECT_TRUE(r.messages.empty()) << "DRX's own lock is no other program's";
    EXPECT_EQ(r.Name(1).substr(0, 6), "THEIRS");
    EXPECT_EQ(std::string(r.s.dirs.firstFon->Entry(1).View(el::kName, 7)), "NEW ONE");
    // Saving the file loaded last asks nothing; DRX's first copy is asked
    // about once the file changed under it again.
    r.s.dirs.currentFon = r.s.dirs.secondFon;
    SetChanged(r.s.dirs.Current());
    ASSERT_TRUE(SaveDirectory(r.s));
    r.s.dirs.currentFon = r.s.dirs.firstFon;
    EXPECT_FALSE(r.Command([&] { SaveDirectory(r.s); }, "{Esc}"));
    EXPECT_EQ(r.asked, (std::vector<std::string>{"changed", "changed"}));
  }
}

// Another program with the file layer's lock, as a second DRX holds it. The
// locks belong to open file descriptions, so a second file layer in this
// process stands for the other program.
struct OtherProgram {
  explicit OtherProgram(const CommandsRig& r) : files(ProcessIn(r.host.dir)) {}
  HostDosFiles files;
  FileHandle lock = -1;
  bool heldElsewhere = false;
  void Take(std::string_view name) { files.Lock(name, &lock, &heldElsewhere); }
  // Whether a program that loads the file now is warned.
  bool Warned(std::string_view name) {
    FileHandle h = -1;
    bool held = false;
    files.Lock(name, &h, &held);
    files.Unlock(h);
    return held;
  }
};

TEST(FileLock, ALockedFileLoadsWithAWarningAndSavesAsUsual) {
  CommandsRig r;
  r.Write("KOLTER.FON", kOld);
  OtherProgram other(r);
  other.Take("KOLTER.FON");
  ASSERT_NE(other.lock, -1);
  ASSERT_TRUE(r.Load("KOLTER.FON"));
  EXPECT_EQ(r.messages, std::vector<Message>{Message::FileInUse});
  EXPECT_EQ(r.Name(1).substr(0, 7), "OLD ONE");
  EXPECT_TRUE(other.Warned("KOLTER.FON"));

  r.messages.clear();
  std::memcpy(&r.Entry(1)[el::kName], "NEW", 3);
  SetChanged(r.s.dirs.Current());
  bool saved = false;
  ASSERT_TRUE(r.Command([&] { saved = SaveDirectory(r.s); }));
  EXPECT_TRUE(saved);
  EXPECT_TRUE(r.messages.empty());
  EXPECT_TRUE(r.asked.empty());
  EXPECT_EQ(Holding(r, "KOLTER.FON"), "new");
  // The lock went with the save to the new file; the other program's is
  // still on the old one, now the backup.
  EXPECT_TRUE(other.Warned("KOLTER.FON"));
  other.files.Unlock(other.lock);
  EXPECT_FALSE(other.Warned("KOLTER.BAQ"));
}

TEST(FileLock, NoLockNoWarningAndAFileThatCannotBeLockedStillLoads) {
  CommandsRig r;
  r.Write("KOLTER.FON", kOld);
  r.disk.FailCall(FileOp::Lock, ENOLCK);
  ASSERT_TRUE(r.Load("KOLTER.FON"));
  EXPECT_TRUE(r.messages.empty());
  EXPECT_EQ(r.s.dirs.Current().fileLock, -1);

  CommandsRig plain;
  plain.Write("KOLTER.FON", kOld);
  ASSERT_TRUE(plain.Load("KOLTER.FON"));
  EXPECT_TRUE(plain.messages.empty());
  EXPECT_NE(plain.s.dirs.Current().fileLock, -1);
}

TEST(FileLock, QuitAndLoadOverTheSlotGiveTheLockUp) {
  CommandsRig r;
  r.Write("ONE.FON", kOld);
  r.Write("TWO.FON", kOld);
  r.Write("THREE.FON", kOld);
  OtherProgram other(r);
  ASSERT_TRUE(r.Load("ONE.FON"));
  ASSERT_TRUE(r.LoadSecond("TWO.FON"));
  EXPECT_TRUE(other.Warned("ONE.FON"));
  EXPECT_TRUE(other.Warned("TWO.FON"));

  r.Script({{"Qy", nullptr}});  // quits TWO, the current one
  EXPECT_TRUE(other.Warned("ONE.FON"));
  EXPECT_FALSE(other.Warned("TWO.FON"));

  r.Script({{"LTHREE{Enter}n", nullptr}});  // THREE in ONE's place
  EXPECT_EQ(r.s.dirs.Current().fullName.Str(), "THREE.FON");
  EXPECT_FALSE(other.Warned("ONE.FON"));
  EXPECT_TRUE(other.Warned("THREE.FON"));
  EXPECT_TRUE(r.messages.empty());

  // Loading a file over itself keeps one lock on it, and no warning.
  r.Script({{"LTHREE{Enter}n", nullptr}});
  EXPECT_TRUE(r.messages.empty());
  EXPECT_TRUE(other.Warned("THREE.FON"));
  EXPECT_EQ(r.disk.CountCalls(FileOp::Lock) - r.disk.CountCalls(FileOp::Unlock), 1);
}

}  // namespace
}  // namespace drx::test
