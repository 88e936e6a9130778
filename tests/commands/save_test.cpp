#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

#include "commands/directories.h"
#include "commands/save.h"
#include "commands_rig.h"
#include "editor/block_commands.h"

namespace drx::test {
namespace {

namespace fs = std::filesystem;

const std::string kOld = FonBytes({Record("OLD ONE", "555-1111"), Record("OLD TWO", "555-2222")});
const std::string kNew = FonBytes({Record("NEW ONE", "555-1111"), Record("OLD TWO", "555-2222")});
const std::string kBak = FonBytes({Record("BACKUP")});
const std::string kJunk(kFonFileSize, 'j');

// What a name holds afterwards: the new or old directory, the old backup,
// the leftover temporary file, nothing ("-"), or anything ("*").
std::string Holding(const CommandsRig& r, const std::string& name) {
  if (!r.Exists(name)) return "-";
  const std::string bytes = r.Read(name);
  if (bytes == kNew) return "new";
  if (bytes == kOld) return "old";
  if (bytes == kBak) return "bak";
  if (bytes == kJunk) return "junk";
  return "other";
}

constexpr std::size_t kWhole = kFonFileSize;
constexpr std::size_t kTiny = 100;
constexpr std::int64_t kPlenty = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kNoFigure = kPlenty + 1;  // the drive reports no free space

enum class Outcome { Saved, Failed, Abandoned };

struct Fault {
  FileOp op;
  int err;
  const char* suffix;
};

struct SaveCase {
  const char* what;
  bool fon;
  std::size_t baq;  // bytes of the old backup; 0: none
  bool drx;
  std::int64_t spare;  // free bytes when the save starts (kPlenty: no limit)
  std::vector<Fault> faults;
  const char* keys;
  Outcome outcome;
  std::vector<Message> messages;
  std::vector<std::string> asked;
  const char *fonAfter, *baqAfter, *drxAfter;
};

void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.what; }

class SaveTable : public ::testing::TestWithParam<SaveCase> {};

// The rig, noting what the .FON and the .DRX hold while each message is on
// screen: a hang-up there must find the files as the save leaves them.
struct FilesAtMessages : CommandsRig {
  std::vector<std::string> atMessage;
  void ShowMessage(Message m) override {
    atMessage.push_back(Holding(*this, "KOLTER.FON") + " " + Holding(*this, "KOLTER.DRX"));
    CommandsRig::ShowMessage(m);
  }
};

TEST_P(SaveTable, MessagesResultAndFiles) {
  const SaveCase& c = GetParam();
  FilesAtMessages r;
  r.Write("KOLTER.FON", kOld);
  ASSERT_TRUE(r.Load("KOLTER.FON"));
  std::memcpy(&r.Entry(1)[el::kName], "NEW", 3);
  SetChanged(r.s.dirs.Current());
  if (!c.fon) {
    // As after a save of DRX's own that left the new contents in the .DRX:
    // no file is expected at the name, and none is there.
    fs::remove(r.host.dir.path() / "KOLTER.FON");
    r.s.dirs.Current().diskStamp = FileStamp{};
  }
  if (c.baq) r.Write("KOLTER.BAQ", kBak.substr(0, c.baq));
  if (c.drx) r.Write("KOLTER.DRX", kJunk);
  if (c.spare == kNoFigure) {
    r.disk.SetFreeSpace(-1);
  } else if (c.spare != kPlenty) {
    r.disk.capacity = r.disk.Used() + c.spare;
  }
  for (const Fault& f : c.faults) r.disk.FailCall(f.op, f.err, 1, f.suffix);
  const auto linesBefore = r.s.dirs.Current().lines;

  bool saved = false;
  const bool returned = r.Command([&] { saved = SaveDirectory(r.s); }, c.keys);

  const Outcome outcome = !returned ? Outcome::Abandoned : saved ? Outcome::Saved : Outcome::Failed;
  EXPECT_EQ(outcome, c.outcome);
  EXPECT_EQ(r.messages, c.messages);
  EXPECT_EQ(r.asked, c.asked);
  EXPECT_EQ(r.terminal.input.size(), 0u) << "keys left unread";
  EXPECT_EQ(Holding(r, "KOLTER.FON"), c.fonAfter);
  if (std::string(c.baqAfter) != "*") {
    EXPECT_EQ(Holding(r, "KOLTER.BAQ"), c.baqAfter);
  }
  if (std::string(c.drxAfter) != "*") {
    EXPECT_EQ(Holding(r, "KOLTER.DRX"), c.drxAfter);
  }
  EXPECT_EQ(r.s.dirs.Current().changed, outcome != Outcome::Saved);
  EXPECT_TRUE(SameLines(r.s.dirs.Current().lines, linesBefore))
      << "the directory in memory changed";
  EXPECT_EQ(r.s.screen.helpTopic, Topic::Saving);
  for (const std::string& files : r.atMessage)
    EXPECT_EQ(files, std::string(c.fonAfter) + " " + c.drxAfter) << "(.FON .DRX) at a message";
}

constexpr std::int64_t kShort = 10000;  // less than a directory, until a file goes

using M = Message;

const SaveCase kSaveCases[] = {
    // clang-format off
    {"RoomWithBackup", true, kWhole, false, kPlenty, {}, "", Outcome::Saved, {}, {},
     "new", "old", "-"},
    {"RoomFonOnly", true, 0, false, kPlenty, {}, "", Outcome::Saved, {}, {},
     "new", "old", "-"},
    {"RoomNoFonOnDisk", false, 0, false, kPlenty, {}, "", Outcome::Saved, {}, {},
     "new", "-", "-"},
    {"RoomLeftoverDrx", true, 0, true, kPlenty, {}, "", Outcome::Saved, {}, {},
     "new", "old", "-"},
    // Erasing the old backup makes the room: no question.
    {"ShortWithBackup", true, kWhole, false, kShort, {}, "", Outcome::Saved, {}, {},
     "new", "old", "-"},
    {"ShortLeftoverDrx", true, kWhole, true, 1000, {}, "", Outcome::Saved, {}, {},
     "new", "old", "-"},
    {"ShortFonOnlyYes", true, 0, false, kShort, {}, "y", Outcome::Saved, {}, {"full FON"},
     "new", "-", "-"},
    {"ShortFonOnlyNo", true, 0, false, kShort, {}, "n", Outcome::Failed, {M::DiskFull},
     {"full FON"}, "old", "-", "-"},
    {"ShortFonOnlyEsc", true, 0, false, kShort, {}, "{Esc}", Outcome::Abandoned, {},
     {"full FON"}, "old", "-", "-"},
    {"ShortBackupOnlyYes", false, kWhole, false, kShort, {}, "y", Outcome::Saved, {},
     {"full BAQ"}, "new", "-", "-"},
    {"ShortBackupOnlyNo", false, kWhole, false, kShort, {}, "n", Outcome::Failed, {M::DiskFull},
     {"full BAQ"}, "-", "bak", "-"},
    {"ShortNothingToErase", false, 0, false, kShort, {}, "", Outcome::Failed, {M::DiskFull}, {},
     "-", "-", "-"},
    // The old backup was too small to make room: the old .FON, now the
    // backup, goes only if the user agrees.
    {"ShortTinyBackupYes", true, kTiny, false, kShort, {}, "y", Outcome::Saved, {},
     {"full BAQ"}, "new", "-", "-"},
    // No or Esc there: the old .FON goes back under its name; the older
    // backup it replaced is gone.
    {"ShortTinyBackupNo", true, kTiny, false, kShort, {}, "n", Outcome::Failed, {M::DiskFull},
     {"full BAQ"}, "old", "-", "-"},
    {"ShortTinyBackupEsc", true, kTiny, false, kShort, {}, "{Esc}", Outcome::Failed, {M::DiskFull},
     {"full BAQ"}, "old", "-", "-"},
    {"StillShortAfterErasing", true, 0, false, -10000, {}, "y", Outcome::Failed, {M::DiskFull},
     {"full FON"}, "-", "-", "-"},
    // A drive without a figure counts as full, however much is erased.
    {"NoFreeSpaceFigure", true, kWhole, false, kNoFigure, {}, "n", Outcome::Failed, {M::DiskFull},
     {"full BAQ"}, "old", "-", "-"},
    // The directory's own sync comes after the renames: too late to matter.
    {"SyncDirFails", true, kWhole, false, kPlenty, {{FileOp::SyncDir, EIO, ""}}, "",
     Outcome::Saved, {}, {}, "new", "old", "-"},
    {"CreateFails", true, kWhole, false, kPlenty, {{FileOp::Create, EACCES, ".DRX"}}, "",
     Outcome::Failed, {M::TempCreateFailed, M::TempSaveFailed}, {}, "old", "bak", "-"},
    {"WriteFails", true, kWhole, false, kPlenty, {{FileOp::Write, ENOSPC, ".DRX"}}, "",
     Outcome::Failed, {M::TempWriteFailed, M::TempSaveFailed}, {}, "old", "bak", "-"},
    {"SyncFails", true, kWhole, false, kPlenty, {{FileOp::Sync, EIO, ".DRX"}}, "",
     Outcome::Failed, {M::TempWriteFailed, M::TempSaveFailed}, {}, "old", "bak", "-"},
    {"CloseFails", true, kWhole, false, kPlenty, {{FileOp::Close, EIO, ".DRX"}}, "",
     Outcome::Failed, {M::TempCloseFailed, M::TempSaveFailed}, {}, "old", "bak", "-"},
    {"EraseBackupFails", true, kWhole, false, kPlenty, {{FileOp::Erase, EACCES, ".BAQ"}}, "",
     Outcome::Failed, {M::BackupEraseFailed}, {}, "old", "bak", "new"},
    {"RenameFonFails", true, kWhole, false, kPlenty, {{FileOp::Rename, EACCES, ".FON"}}, "",
     Outcome::Failed, {M::BackupRenameFailed}, {}, "old", "-", "new"},
    {"LateWriteFails", true, 0, false, kShort, {{FileOp::Write, ENOSPC, ".DRX"}}, "y",
     Outcome::Failed, {M::TempWriteFailed, M::TempSaveFailed}, {"full FON"}, "-", "-", "-"},
    // The room the old backup left was not enough after all: the .FON,
    // already renamed, goes back.
    {"LateWriteFailsAfterTheBackupWent", true, kWhole, false, kShort,
     {{FileOp::Write, ENOSPC, ".DRX"}}, "", Outcome::Failed,
     {M::TempWriteFailed, M::TempSaveFailed}, {}, "old", "-", "-"},
    {"LateCreateFailsAfterTheBackupWent", true, kWhole, false, kShort,
     {{FileOp::Create, EACCES, ".DRX"}}, "", Outcome::Failed,
     {M::TempCreateFailed, M::TempSaveFailed}, {}, "old", "-", "-"},
    {"RenameDrxFails", true, kWhole, false, kPlenty, {{FileOp::Rename, EACCES, ".DRX"}}, "",
     Outcome::Saved, {M::FonRenameFailed}, {}, "-", "old", "new"},
    // clang-format on
};

INSTANTIATE_TEST_SUITE_P(Save, SaveTable, ::testing::ValuesIn(kSaveCases),
                         [](const auto& info) { return std::string(info.param.what); });

// Builds the usual case for the tests below: KOLTER.FON and a backup.
void LoadChanged(CommandsRig& r) {
  r.Write("KOLTER.FON", kOld);
  r.Write("KOLTER.BAQ", kBak);
  ASSERT_TRUE(r.Load("KOLTER.FON"));
  std::memcpy(&r.Entry(1)[el::kName], "NEW", 3);
  SetChanged(r.s.dirs.Current());
}

int FirstCall(const SmallDisk& d, FileOp op, std::string_view suffix) {
  for (std::size_t i = 0; i < d.log.size(); ++i)
    if (d.log[i].op == op && d.log[i].name.ends_with(suffix)) return static_cast<int>(i);
  return -1;
}

TEST(Save, ErrorCodesGoWithTheFileMessages) {
  struct Row {
    FileOp op;
    int err;
    const char* suffix;
    unsigned code;
  } rows[] = {
      {FileOp::Create, EACCES, ".DRX", 5},
      {FileOp::Write, ENOSPC, ".DRX", kWriteFailed},
      {FileOp::Rename, EACCES, ".FON", 5},
      {FileOp::Rename, ENOENT, ".DRX", 2},
  };
  for (const Row& row : rows) {
    CommandsRig r;
    LoadChanged(r);
    r.disk.FailCall(row.op, row.err, 1, row.suffix);
    SaveDirectory(r.s);
    ASSERT_FALSE(r.codes.empty());
    EXPECT_EQ(r.codes.front(), row.code) << FileOpName(row.op) << " " << row.suffix;
  }
}

// After a save the directory is in another file than the one loaded: under
// the .FON's name, or after FonRenameFailed in the .DRX. That is the file the
// duplicate test must know.
TEST(Save, TheFilesIdentityIsTakenAgain) {
  for (const bool renameFails : {false, true}) {
    CommandsRig r;
    LoadChanged(r);
    if (renameFails) r.disk.FailCall(FileOp::Rename, EACCES, 1, ".DRX");
    ASSERT_TRUE(SaveDirectory(r.s));
    EXPECT_EQ(r.messages, renameFails ? std::vector<Message>{Message::FonRenameFailed}
                                      : std::vector<Message>{});
    struct stat st {};
    ASSERT_EQ(
        ::stat((r.host.dir.path() / (renameFails ? "KOLTER.DRX" : "KOLTER.FON")).c_str(), &st), 0);
    EXPECT_EQ(r.s.dirs.Current().fileInode, st.st_ino) << renameFails;
    EXPECT_EQ(r.s.dirs.Current().fileDevice, st.st_dev) << renameFails;
  }
}

TEST(Save, WithRoomTheDrxIsWrittenBeforeTheBackupGoes) {
  CommandsRig r;
  LoadChanged(r);
  ASSERT_TRUE(SaveDirectory(r.s));
  const int created = FirstCall(r.disk, FileOp::Create, ".DRX");
  const int erased = FirstCall(r.disk, FileOp::Erase, ".BAQ");
  const int renamed = FirstCall(r.disk, FileOp::Rename, ".FON");
  const int synced = FirstCall(r.disk, FileOp::Sync, "");
  EXPECT_EQ(r.disk.CountCalls(FileOp::Sync), 1);  // the .DRX, once
  ASSERT_GE(created, 0);
  EXPECT_LT(created, synced);
  EXPECT_LT(synced, erased);
  EXPECT_LT(erased, renamed);
  EXPECT_GT(FirstCall(r.disk, FileOp::SyncDir, ""), FirstCall(r.disk, FileOp::Rename, ".DRX"));
}

TEST(Save, ShortOfRoomTheDrxIsWrittenAfterTheBackupGoes) {
  CommandsRig r;
  LoadChanged(r);
  r.disk.capacity = r.disk.Used() + kShort;
  ASSERT_TRUE(SaveDirectory(r.s));
  EXPECT_GT(FirstCall(r.disk, FileOp::Create, ".DRX"), FirstCall(r.disk, FileOp::Rename, ".FON"));
}

TEST(Save, LeftoverDrxShortOfRoomIsWrittenFirst) {
  CommandsRig r;
  LoadChanged(r);
  r.Write("KOLTER.DRX", kJunk);
  r.disk.capacity = r.disk.Used() + 1000;
  ASSERT_TRUE(SaveDirectory(r.s));
  EXPECT_LT(FirstCall(r.disk, FileOp::Create, ".DRX"), FirstCall(r.disk, FileOp::Erase, ".BAQ"));
}

TEST(Save, NoHeapForTheImageChangesNothing) {
  CommandsRig r;
  LoadChanged(r);
  void* filler = r.s.heap.Allocate(r.s.heap.MaxAvail() - kFonFileSize / 2);
  ASSERT_NE(filler, nullptr);
  EXPECT_FALSE(SaveDirectory(r.s));
  EXPECT_EQ(r.messages, std::vector<Message>{Message::NotEnoughMemory});
  EXPECT_EQ(r.disk.CountCalls(FileOp::Create), 0);
  EXPECT_EQ(r.disk.CountCalls(FileOp::Rename), 0);
  EXPECT_EQ(r.disk.CountCalls(FileOp::Erase), 0);
  EXPECT_TRUE(SameImage(r.Read("KOLTER.FON"), kOld));
  r.s.heap.Release(filler);
  EXPECT_TRUE(r.s.heap.CheckConsistent());
}

TEST(Save, GivesBackWhatItTakesFromTheHeap) {
  CommandsRig r;
  LoadChanged(r);
  const std::size_t before = r.s.heap.MemAvail();
  r.disk.FailCall(FileOp::Rename, EACCES, 1, ".FON");
  EXPECT_FALSE(SaveDirectory(r.s));
  EXPECT_EQ(r.s.heap.MemAvail(), before);
  EXPECT_TRUE(SaveDirectory(r.s));
  EXPECT_EQ(r.s.heap.MemAvail(), before);
}

TEST(Save, UndoingAChangeMadeBeforeTheSaveMarksTheDirectoryChanged) {
  CommandsRig r;
  r.Write("KOLTER.FON", kOld);
  ASSERT_TRUE(r.Load("KOLTER.FON"));
  ClearEntries(r.s.edit);  // the cursor entry, with an undo backup
  FinishCommand(r.s.edit);
  ASSERT_TRUE(SaveDirectory(r.s));
  EXPECT_FALSE(r.s.dirs.Current().changed);
  UndoLast(r.s.edit);
  EXPECT_TRUE(r.s.dirs.Current().changed);
}

TEST(Save, UnchangedDirectoryIsWrittenBackByteForByte) {
  CommandsRig r;
  std::vector<FonRecord> records;
  for (int i = 0; i < 30; ++i)
    records.push_back(Record("ENTRY " + std::to_string(i), "1-800-555-" + std::to_string(1000 + i),
                             i % 2 ? 9600 : 2400, i % 3 ? "LOGON.SCR" : ""));
  const std::string image = FonBytes(records);
  r.Write("KOLTER.FON", image);
  ASSERT_TRUE(r.Load("KOLTER.FON"));
  ASSERT_TRUE(SaveDirectory(r.s));
  EXPECT_TRUE(SameImage(r.Read("KOLTER.FON"), image));
  EXPECT_TRUE(SameImage(r.Read("KOLTER.BAQ"), image));
}

// What DRX saves for a directory loaded and left alone is what fontool
// builds from fontool's dump of it: the two converters agree byte for byte.
TEST(Save, UnchangedSampleIsWhatFontoolBuildsFromItsDump) {
  CommandsRig r;
  const std::string sample = DRX_BINARY_DIR "/KOLTER.FON";
  std::ifstream in(sample, std::ios::binary);
  ASSERT_TRUE(in) << sample;
  r.Write("KOLTER.FON", std::string(std::istreambuf_iterator<char>(in), {}));
  const std::string dir = r.host.dir.str();
  const std::string tool = "'" DRX_BINARY_DIR "/fontool'";
  ASSERT_EQ(std::system((tool + " dump '" + dir + "/KOLTER.FON' >'" + dir + "/dump.txt'").c_str()),
            0);
  ASSERT_EQ(std::system((tool + " build '" + dir + "/dump.txt' '" + dir + "/BUILT.FON'").c_str()),
            0);
  ASSERT_TRUE(r.Load("KOLTER.FON"));
  ASSERT_TRUE(SaveDirectory(r.s));
  EXPECT_TRUE(SameImage(r.Read("KOLTER.FON"), r.Read("BUILT.FON")));
}

// The real file layer, no fault wrapper in the way.
TEST(SaveOnDisk, LowerCaseNamesAndPermissionBitsAreKept) {
  CommandsRig r;
  const fs::path fon = r.Write("kolter.fon", kOld);
  ::chmod(fon.c_str(), 0640);
  ASSERT_TRUE(r.Load("KOLTER.FON"));
  std::memcpy(&r.Entry(1)[el::kName], "NEW", 3);
  SetChanged(r.s.dirs.Current());
  ASSERT_TRUE(SaveDirectory(r.s));
  EXPECT_EQ(r.Names(), (std::vector<std::string>{"kolter.baq", "kolter.fon"}));
  EXPECT_TRUE(SameImage(r.Read("kolter.fon"), kNew));
  EXPECT_TRUE(SameImage(r.Read("kolter.baq"), kOld));
  struct stat st {};
  ASSERT_EQ(::stat((r.host.dir.path() / "kolter.fon").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  ASSERT_EQ(::stat((r.host.dir.path() / "kolter.baq").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(SaveOnDisk, NothingIsWrittenThroughALinkAtTheTemporaryName) {
  CommandsRig r;
  r.Write("kolter.fon", kOld);
  const fs::path victim = r.Write("elsewhere/victim.dat", "keep me");
  ::chmod(victim.c_str(), 0400);
  fs::create_symlink(victim, r.host.dir.path() / "kolter.drx");
  ASSERT_TRUE(r.Load("KOLTER.FON"));
  std::memcpy(&r.Entry(1)[el::kName], "NEW", 3);
  ASSERT_TRUE(SaveDirectory(r.s));
  EXPECT_TRUE(SameImage(r.Read("kolter.fon"), kNew));
  EXPECT_EQ(r.Read("elsewhere/victim.dat"), "keep me");
  struct stat st {};
  ASSERT_EQ(::stat(victim.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0400u);
  EXPECT_FALSE(r.Exists("kolter.drx"));
}

// Only a regular file is ever renamed to the backup: whatever else has
// taken the .FON's name since the load refuses the save, and stays as it is.
TEST(SaveOnDisk, SomethingElseAtTheFonNameRefusesTheSave) {
  struct Row {
    const char* what;
    std::function<void(const fs::path&)> put;
  } rows[] = {
      {"a folder", [](const fs::path& p) { fs::create_directory(p); }},
      {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }},
      {"a link to a folder",
       [](const fs::path& p) {
         fs::create_directory(p.parent_path() / "folder");
         fs::create_symlink("folder", p);
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    CommandsRig r;
    r.Write("KOLTER.FON", kOld);
    ASSERT_TRUE(r.Load("KOLTER.FON"));
    std::memcpy(&r.Entry(1)[el::kName], "NEW", 3);
    SetChanged(r.s.dirs.Current());
    const fs::path fon = r.host.dir.path() / "KOLTER.FON";
    fs::remove(fon);
    row.put(fon);
    ::chmod(fon.c_str(), 0755);
    const auto before = fs::symlink_status(fon).type();
    EXPECT_FALSE(SaveDirectory(r.s));
    EXPECT_EQ(r.messages, std::vector<Message>{Message::TempSaveFailed});
    EXPECT_EQ(fs::symlink_status(fon).type(), before);
    EXPECT_FALSE(r.Exists("KOLTER.BAQ"));
    EXPECT_FALSE(r.Exists("KOLTER.DRX"));
    EXPECT_EQ(r.disk.CountCalls(FileOp::Rename), 0);
    EXPECT_EQ(r.disk.CountCalls(FileOp::Create), 0);
    EXPECT_TRUE(r.s.dirs.Current().changed);
  }
}

// A .FON reached through a symbolic link: the file at the end of the link
// gets the new contents, keeps its mode and has its backup beside it; the
// link stays the link the user made, and keeps doing so save after save.
TEST(SaveOnDisk, ThroughASymbolicLinkTheFileItLeadsToIsSaved) {
  struct Row {
    const char* what;
    std::vector<std::pair<std::string, std::string>> links;  // name -> what it holds
  } rows[] = {
      {"absolute", {{"kolter.fon", "@/data/phones.fon"}}},
      {"relative", {{"kolter.fon", "data/phones.fon"}}},
      {"a chain", {{"kolter.fon", "hop.fon"}, {"hop.fon", "data/../data/phones.fon"}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    CommandsRig r;
    const fs::path target = r.Write("data/phones.fon", kOld);
    ::chmod(target.c_str(), 0640);
    for (const auto& [name, to] : row.links)
      fs::create_symlink(to[0] == '@' ? r.host.dir.str() + to.substr(1) : to,
                         r.host.dir.path() / name);
    const auto linkBefore = fs::read_symlink(r.host.dir.path() / "kolter.fon");
    ASSERT_TRUE(r.Load("KOLTER.FON"));
    for (const char* edit : {"NEW", "TWO"}) {
      std::memcpy(&r.Entry(1)[el::kName], edit, 3);
      SetChanged(r.s.dirs.Current());
      const std::string previous = r.Read("data/phones.fon");
      ASSERT_TRUE(SaveDirectory(r.s));
      EXPECT_TRUE(r.messages.empty());
      EXPECT_TRUE(fs::is_symlink(r.host.dir.path() / "kolter.fon"));
      EXPECT_EQ(fs::read_symlink(r.host.dir.path() / "kolter.fon"), linkBefore);
      EXPECT_EQ(r.Read("data/phones.fon").substr(rec::kName + 1, 3), edit);
      EXPECT_TRUE(SameImage(r.Read("data/phones.baq"), previous));
      EXPECT_FALSE(fs::is_symlink(target));
      EXPECT_EQ(fs::status(target).permissions(), static_cast<fs::perms>(0640));
      std::vector<std::string> links;
      for (const auto& link : row.links) links.push_back(link.first);
      std::sort(links.begin(), links.end());
      EXPECT_EQ(r.Names(), links);  // no backup or temporary file beside the link
    }
    EXPECT_EQ(r.s.dirs.Current().fullName.View(), "kolter.fon");
    std::vector<std::string> beside;
    for (const auto& e : fs::directory_iterator(r.host.dir.path() / "data"))
      beside.push_back(e.path().filename().string());
    std::sort(beside.begin(), beside.end());
    EXPECT_EQ(beside, (std::vector<std::string>{"phones.baq", "phones.fon"}));
  }
}

// The file a link leads to went away during the session: the save makes it
// anew where it was, and the link leads to the directory again.
TEST(SaveOnDisk, ALinkWhoseFileWentAwayGetsItBack) {
  CommandsRig r;
  r.Write("data/phones.fon", kOld);
  fs::create_symlink("data/phones.fon", r.host.dir.path() / "kolter.fon");
  ASSERT_TRUE(r.Load("KOLTER.FON"));
  std::memcpy(&r.Entry(1)[el::kName], "NEW", 3);
  SetChanged(r.s.dirs.Current());
  fs::remove(r.host.dir.path() / "data/phones.fon");
  bool saved = false;
  ASSERT_TRUE(r.Command([&] { saved = SaveDirectory(r.s); }, "y"));
  ASSERT_TRUE(saved);
  EXPECT_EQ(r.asked, std::vector<std::string>{"removed"});
  EXPECT_TRUE(r.messages.empty());
  EXPECT_TRUE(fs::is_symlink(r.host.dir.path() / "kolter.fon"));
  EXPECT_TRUE(SameImage(r.Read("data/phones.fon"), kNew));
  EXPECT_EQ(r.Names(), std::vector<std::string>{"kolter.fon"});
}

TEST(SaveOnDisk, ReadOnlyBackupQuestionThenReadOnlyFonStaysReadOnly) {
  CommandsRig r;
  const fs::path fon = r.Write("KOLTER.FON", kOld);
  const fs::path baq = r.Write("KOLTER.BAQ", kBak);
  ::chmod(fon.c_str(), 0444);
  ::chmod(baq.c_str(), 0444);
  ASSERT_TRUE(r.Load("KOLTER.FON"));
  std::memcpy(&r.Entry(1)[el::kName], "NEW", 3);
  bool saved = false;
  ASSERT_TRUE(r.Command([&] { saved = SaveDirectory(r.s); }, "y"));
  EXPECT_TRUE(saved);
  EXPECT_EQ(r.asked, std::vector<std::string>{"read-only BAQ"});
  EXPECT_TRUE(SameImage(r.Read("KOLTER.FON"), kNew));
  struct stat st {};
  ASSERT_EQ(::stat(fon.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0444u);
}

TEST(Save, ReadOnlyBackupAnswers) {
  struct Row {
    const char* keys;
    bool returns;
    std::vector<Message> messages;
    const char* baqAfter;
  } rows[] = {
      {"y", true, {}, "old"},
      {"n", false, {Message::BackupReadOnly}, "bak"},
      {"{Esc}", false, {}, "bak"},
  };
  for (const Row& row : rows) {
    CommandsRig r;
    LoadChanged(r);
    ::chmod((r.host.dir.path() / "KOLTER.BAQ").c_str(), 0444);
    EXPECT_EQ(r.Command([&] { SaveDirectory(r.s); }, row.keys), row.returns) << row.keys;
    EXPECT_EQ(r.messages, row.messages) << row.keys;
    EXPECT_EQ(r.asked, std::vector<std::string>{"read-only BAQ"}) << row.keys;
    EXPECT_EQ(Holding(r, "KOLTER.BAQ"), row.baqAfter) << row.keys;
  }
}

}  // namespace
}  // namespace drx::test
