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
#include "directory/blank_line.h"
#include "editor/block_commands.h"

namespace drx::test {
namespace {

namespace fs = std::filesystem;

const std::string kOld = FonBytes({Record("OLD ONE", "555-1111"), Record("OLD TWO", "555-2222")});
// Must stay what kOld becomes when the three bytes "NEW" are written over the name of entry 1:
// "OLD ONE" turns into "NEW ONE", and nothing else differs. Change one of the two and the other
// has to follow.
const std::string kNew = FonBytes({Record("NEW ONE", "555-1111"), Record("OLD TWO", "555-2222")});
const std::string kBak = FonBytes({Record("BACKUP")});
// As large as a real directory, so that erasing it frees room for a whole new one.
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
  // Comparison is by whole contents, so a backup cut to kTiny bytes or a half-written file ends
  // here. No row of the table expects this word, which is how a damaged file makes a row fail.
  return "other";
}

constexpr std::size_t kWhole = kFonFileSize;
constexpr std::size_t kTiny = 100;
// The markers sit at the bottom of the range because a row may ask for a negative number of spare
// bytes, as StillShortAfterErasing does with -10000. A plain -1 would be a possible figure.
constexpr std::int64_t kPlenty = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kNoFigure = kPlenty + 1;  // the drive reports no free space

// Saved and Failed are the two results SaveDirectory can return; Abandoned means that it did not
// return to its caller at all.
enum class Outcome { Saved, Failed, Abandoned };

// One call to fail: the first one of this kind whose file name ends in the suffix. A rename is
// known by the name it starts from, so ".FON" is the step that makes the backup and ".DRX" the one
// that puts the new file in place.
struct Fault {
  FileOp op;
  int err;
  const char* suffix;
};

struct SaveCase {
  const char* what;
  // False takes the .FON away after the load, since the directory in memory has to come from a
  // file first.
  bool fon;
  std::size_t baq;  // bytes of the old backup; 0: none
  bool drx;
  std::int64_t spare;  // free bytes when the save starts (kPlenty: no limit)
  std::vector<Fault> faults;
  // The answers typed at the questions. A row must list exactly as many as the save reads, because
  // keys left over fail the test.
  const char* keys;
  Outcome outcome;
  std::vector<Message> messages;
  std::vector<std::string> asked;
  // Words as Holding gives them. "*" skips the check at the end for the .BAQ or the .DRX; the .FON
  // has no such way out.
  const char *fonAfter, *baqAfter, *drxAfter;
};

// GoogleTest finds this through the type's namespace and prints the row's name in a failure
// instead of the bytes of the struct.
void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.what; }

class SaveTable : public ::testing::TestWithParam<SaveCase> {};

// The rig, noting what the .FON and the .DRX hold while each message is on
// screen: a hang-up there must find the files as the save leaves them.
struct FilesAtMessages : CommandsRig {
  std::vector<std::string> atMessage;
  void ShowMessage(Message m) override {
    // Noted before the base class handles the message, so the entry shows the files at the moment
    // the save reports. "old -" means the old directory is under its own name and no .DRX is left.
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
  // Changed goes only once the new contents stand under the .FON's name.
  EXPECT_EQ(r.s.dirs.Current().changed, std::string(c.fonAfter) != "new");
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
    // The old backup was too small to make room: the old .FON, the backup
    // now as well, goes only if the user agrees.
    {"ShortTinyBackupYes", true, kTiny, false, kShort, {}, "y", Outcome::Saved, {},
     {"full BAQ"}, "new", "-", "-"},
    // No or Esc there: the old .FON never left its name, and the backup of
    // it, a second name that takes no room, stays; the older backup is gone.
    {"ShortTinyBackupNo", true, kTiny, false, kShort, {}, "n", Outcome::Failed, {M::DiskFull},
     {"full BAQ"}, "old", "old", "-"},
    {"ShortTinyBackupEsc", true, kTiny, false, kShort, {}, "{Esc}", Outcome::Failed, {M::DiskFull},
     {"full BAQ"}, "old", "old", "-"},
    {"StillShortAfterErasing", true, 0, false, -10000, {}, "y", Outcome::Failed, {M::DiskFull},
     {"full FON"}, "-", "-", "-"},
    // A drive without a figure counts as full, however much is erased.
    {"NoFreeSpaceFigure", true, kWhole, false, kNoFigure, {}, "n", Outcome::Failed, {M::DiskFull},
     {"full BAQ"}, "old", "old", "-"},
    // The directory's own sync comes after the rename: too late to matter.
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
    // Where the file system or the host refuses a second name, the backup
    // is a copy; a copy that fails is the backup step failing.
    {"NoHardLinks", true, kWhole, false, kPlenty, {{FileOp::Link, EPERM, ".FON"}}, "",
     Outcome::Saved, {}, {}, "new", "old", "-"},
    {"NoHardLinksCopyFails", true, kWhole, false, kPlenty,
     {{FileOp::Link, EPERM, ".FON"}, {FileOp::Write, ENOSPC, ".BAQ"}}, "", Outcome::Failed,
     {M::BackupRenameFailed}, {}, "old", "-", "new"},
    {"LateWriteFails", true, 0, false, kShort, {{FileOp::Write, ENOSPC, ".DRX"}}, "y",
     Outcome::Failed, {M::TempWriteFailed, M::TempSaveFailed}, {"full FON"}, "-", "-", "-"},
    // The room the old backup left was not enough after all: the .FON
    // stands as it was, its new backup beside it.
    {"LateWriteFailsAfterTheBackupWent", true, kWhole, false, kShort,
     {{FileOp::Write, ENOSPC, ".DRX"}}, "", Outcome::Failed,
     {M::TempWriteFailed, M::TempSaveFailed}, {}, "old", "old", "-"},
    {"LateCreateFailsAfterTheBackupWent", true, kWhole, false, kShort,
     {{FileOp::Create, EACCES, ".DRX"}}, "", Outcome::Failed,
     {M::TempCreateFailed, M::TempSaveFailed}, {}, "old", "old", "-"},
    // The new file cannot take the .FON's place: it stays the .DRX, and the
    // old one stays where it was.
    {"ReplaceFails", true, kWhole, false, kPlenty, {{FileOp::Replace, EACCES, ".DRX"}}, "",
     Outcome::Saved, {M::FonRenameFailed}, {}, "old", "old", "new"},
    // clang-format on
};

// The row's name becomes part of the test's name, so GoogleTest needs it to be unique and made of
// letters and digits only.
INSTANTIATE_TEST_SUITE_P(Save, SaveTable, ::testing::ValuesIn(kSaveCases),
                         [](const auto& info) { return std::string(info.param.what); });

// Builds the usual case for the tests below: KOLTER.FON and a backup.
void LoadChanged(CommandsRig& r) {
  r.Write("KOLTER.FON", kOld);
  r.Write("KOLTER.BAQ", kBak);
  // A failed ASSERT returns from this helper alone, and the calling test goes on. ASSERT also
  // requires the function to return void.
  ASSERT_TRUE(r.Load("KOLTER.FON"));
  std::memcpy(&r.Entry(1)[el::kName], "NEW", 3);
  SetChanged(r.s.dirs.Current());
}

// Gives the position of a call in the disk's log, so that two positions can be compared for order,
// or -1 when there was no such call. An empty suffix matches any name. Since -1 is smaller than
// any real position, a "less than" check also passes when the earlier call is missing, unless that
// is ruled out separately.
int FirstCall(const SmallDisk& d, FileOp op, std::string_view suffix) {
  for (std::size_t i = 0; i < d.log.size(); ++i)
    if (d.log[i].op == op && d.log[i].name.ends_with(suffix)) return static_cast<int>(i);
  return -1;
}

TEST(Save, ErrorCodesGoWithTheFileMessages) {
  struct Row {
    std::vector<Fault> faults;
    unsigned code;
  } rows[] = {
      {{{FileOp::Create, EACCES, ".DRX"}}, 5},
      {{{FileOp::Write, ENOSPC, ".DRX"}}, kWriteFailed},
      {{{FileOp::Link, EPERM, ".FON"}, {FileOp::Create, EACCES, ".BAQ"}}, 5},
      {{{FileOp::Replace, ENOENT, ".DRX"}}, 2},
  };
  for (const Row& row : rows) {
    CommandsRig r;
    LoadChanged(r);
    for (const Fault& f : row.faults) r.disk.FailCall(f.op, f.err, 1, f.suffix);
    SaveDirectory(r.s);
    ASSERT_FALSE(r.codes.empty());
    EXPECT_EQ(r.codes.front(), row.code)
        << FileOpName(row.faults.back().op) << " " << row.faults.back().suffix;
  }
}

// After a save the directory is in another file than the one loaded: under
// the .FON's name, or after FonRenameFailed in the .DRX. That is the file the
// duplicate test must know.
TEST(Save, TheFilesIdentityIsTakenAgain) {
  for (const bool renameFails : {false, true}) {
    CommandsRig r;
    LoadChanged(r);
    if (renameFails) r.disk.FailCall(FileOp::Replace, EACCES, 1, ".DRX");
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
  const int linked = FirstCall(r.disk, FileOp::Link, ".FON");
  const int synced = FirstCall(r.disk, FileOp::Sync, "");
  const int replaced = FirstCall(r.disk, FileOp::Replace, ".DRX");
  EXPECT_EQ(r.disk.CountCalls(FileOp::Sync), 1);  // the .DRX, once
  EXPECT_EQ(r.disk.CountCalls(FileOp::Rename), 0);
  ASSERT_GE(created, 0);
  EXPECT_LT(created, synced);
  EXPECT_LT(synced, erased);
  EXPECT_LT(erased, linked);
  EXPECT_LT(linked, replaced);
  EXPECT_GT(FirstCall(r.disk, FileOp::SyncDir, ""), replaced);
}

TEST(Save, ShortOfRoomTheDrxIsWrittenAfterTheBackupGoes) {
  CommandsRig r;
  LoadChanged(r);
  r.disk.capacity = r.disk.Used() + kShort;
  ASSERT_TRUE(SaveDirectory(r.s));
  EXPECT_GT(FirstCall(r.disk, FileOp::Create, ".DRX"), FirstCall(r.disk, FileOp::Erase, ".BAQ"));
}

TEST(Save, LeftoverDrxShortOfRoomIsWrittenFirst) {
  CommandsRig r;
  LoadChanged(r);
  r.Write("KOLTER.DRX", kJunk);
  r.disk.capacity = r.disk.Used() + 1000;
  ASSERT_TRUE(SaveDirectory(r.s));
  // Once the leftover .DRX is gone, its size plus the 1000 spare bytes hold a new directory, so
  // the backup can stay until the new file is written, just as on a disk with room.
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
  r.disk.FailCall(FileOp::Link, EPERM, 1, ".FON");
  r.disk.FailCall(FileOp::Create, EACCES, 1, ".BAQ");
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
  // The file now holds the cleared entry, so bringing the old one back makes memory differ from
  // the disk. Restoring the flag as it stood before the clearing would give "unchanged", which was
  // true only of the earlier file.
  UndoLast(r.s.edit);
  EXPECT_TRUE(r.s.dirs.Current().changed);
}

TEST(Save, UnchangedDirectoryIsWrittenBackByteForByte) {
  CommandsRig r;
  std::vector<FonRecord> records;
  // The two remainders pair each speed with and without a script within the first four entries:
  // 2400 without, 9600 with, 2400 with, 9600 without.
  for (int i = 0; i < 30; ++i)
    records.push_back(Record("ENTRY " + std::to_string(i), "1-800-555-" + std::to_string(1000 + i),
                             i % 2 ? 9600 : 2400, i % 3 ? "LOGON.SCR" : ""));
  const std::string image = FonBytes(records);
  r.Write("KOLTER.FON", image);
  ASSERT_TRUE(r.Load("KOLTER.FON"));
  // Saved without being marked changed: the save still writes the file and makes a backup, as the
  // .BAQ check shows.
  ASSERT_TRUE(SaveDirectory(r.s));
  EXPECT_TRUE(SameImage(r.Read("KOLTER.FON"), image));
  EXPECT_TRUE(SameImage(r.Read("KOLTER.BAQ"), image));
}

// fontool and DRX agree byte for byte: a directory DRX saves comes back
// from fontool's dump and build unchanged, and an entry DRX clears is saved
// as the empty entry that fontool writes for a row its text leaves out.
TEST(Save, FontoolGivesBackWhatDrxSavesAndWritesItsEmptyEntry) {
  CommandsRig r;
  const std::string sample = DRX_BINARY_DIR "/KOLTER.FON";
  std::ifstream in(sample, std::ios::binary);
  ASSERT_TRUE(in) << sample;
  r.Write("KOLTER.FON", std::string(std::istreambuf_iterator<char>(in), {}));
  ASSERT_TRUE(r.Load("KOLTER.FON"));
  // Entry 1 cleared as Clear clears: BlankLine's text over it.
  std::copy(r.s.dirs.blankLine.bytes.begin() + 7, r.s.dirs.blankLine.bytes.begin() + 119,
            r.Entry(1).bytes.begin() + 7);
  SetChanged(r.s.dirs.Current());
  ASSERT_TRUE(SaveDirectory(r.s));
  const std::string saved = r.Read("KOLTER.FON");
  const FonRecord empty = EmptyFonRecord();
  EXPECT_EQ(saved.substr(0, kFonRecordSize),
            std::string(reinterpret_cast<const char*>(empty.bytes.data()), kFonRecordSize));

  const std::string dir = r.host.dir.str();
  const std::string tool = "'" DRX_BINARY_DIR "/fontool'";
  ASSERT_EQ(std::system((tool + " dump '" + dir + "/KOLTER.FON' >'" + dir + "/dump.txt'").c_str()),
            0);
  ASSERT_EQ(std::system((tool + " build '" + dir + "/dump.txt' '" + dir + "/BUILT.FON'").c_str()),
            0);
  EXPECT_TRUE(SameImage(r.Read("BUILT.FON"), saved));
  // What DRX saves, its fields show whole: no entry needs raw bytes.
  const std::string dump = r.Read("dump.txt");
  int entries = 0;
  for (std::size_t at = dump.find('\n') + 1; at < dump.size(); at = dump.find('\n', at) + 1) {
    const std::size_t end = dump.find('\n', at);
    ++entries;
    EXPECT_EQ(dump[end - 1], '\t') << "raw bytes in " << dump.substr(at, end - at);
  }
  EXPECT_EQ(entries, kEntries);
  ASSERT_EQ(std::system((tool + " build /dev/null '" + dir + "/NEW.FON'").c_str()), 0);
  std::string emptyDirectory;
  for (int n = 1; n <= kEntries; ++n)
    emptyDirectory.append(reinterpret_cast<const char*>(empty.bytes.data()), kFonRecordSize);
  EXPECT_TRUE(SameImage(r.Read("NEW.FON"), emptyDirectory));
}

// The real file layer, no fault wrapper in the way.
TEST(SaveOnDisk, LowerCaseNamesAndPermissionBitsAreKept) {
  CommandsRig r;
  const fs::path fon = r.Write("kolter.fon", kOld);
  ::chmod(fon.c_str(), 0640);
  // The name is given in capitals while the file is in lower case; the files the save makes must
  // follow the spelling on the disk.
  ASSERT_TRUE(r.Load("KOLTER.FON"));
  std::memcpy(&r.Entry(1)[el::kName], "NEW", 3);
  SetChanged(r.s.dirs.Current());
  ASSERT_TRUE(SaveDirectory(r.s));
  EXPECT_EQ(r.Names(), (std::vector<std::string>{"kolter.baq", "kolter.fon"}));
  EXPECT_TRUE(SameImage(r.Read("kolter.fon"), kNew));
  EXPECT_TRUE(SameImage(r.Read("kolter.baq"), kOld));
  struct stat st {};
  ASSERT_EQ(::stat((r.host.dir.path() / "kolter.fon").c_str(), &st), 0);
  // The new .FON is another file than the one given mode 0640, so the save has to carry the bits
  // over. The mask drops the file type, which st_mode holds as well.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  ASSERT_EQ(::stat((r.host.dir.path() / "kolter.baq").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(SaveOnDisk, NothingIsWrittenThroughALinkAtTheTemporaryName) {
  CommandsRig r;
  r.Write("kolter.fon", kOld);
  // The mode is checked along with the contents, because setting permissions by name follows a
  // link and would alter this file without writing to it.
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
    // Looks at the name itself without following it, so a link replaced by the folder it leads to
    // would be noticed.
    const auto before = fs::symlink_status(fon).type();
    EXPECT_FALSE(SaveDirectory(r.s));
    EXPECT_EQ(r.messages, std::vector<Message>{Message::TempSaveFailed});
    EXPECT_EQ(fs::symlink_status(fon).type(), before);
    EXPECT_FALSE(r.Exists("KOLTER.BAQ"));
    EXPECT_FALSE(r.Exists("KOLTER.DRX"));
    // No rename and no create at all: moving the thing away and putting it back would leave the
    // same end state but is not allowed either.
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
    // A leading "@" stands for the scratch folder, whose path is known only at run time. The other
    // targets are relative and are resolved from the folder that holds the link.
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
    // The second round starts with a backup already there and would show whether the first save
    // had put a plain file in the link's place. Entry 1 goes from "OLD ONE" to "NEW ONE" to "TWO
    // ONE".
    for (const char* edit : {"NEW", "TWO"}) {
      std::memcpy(&r.Entry(1)[el::kName], edit, 3);
      SetChanged(r.s.dirs.Current());
      const std::string previous = r.Read("data/phones.fon");
      ASSERT_TRUE(SaveDirectory(r.s));
      EXPECT_TRUE(r.messages.empty());
      EXPECT_TRUE(fs::is_symlink(r.host.dir.path() / "kolter.fon"));
      EXPECT_EQ(fs::read_symlink(r.host.dir.path() / "kolter.fon"), linkBefore);
      // Entry 1 is the first record, so no record offset is needed. In the file the name's text
      // starts one byte into its field, while the edit in memory writes at the start of el::kName.
      EXPECT_EQ(r.Read("data/phones.fon").substr(rec::kName + 1, 3), edit);
      EXPECT_TRUE(SameImage(r.Read("data/phones.baq"), previous));
      EXPECT_FALSE(fs::is_symlink(target));
      EXPECT_EQ(fs::status(target).permissions(), static_cast<fs::perms>(0640));
      std::vector<std::string> links;
      for (const auto& link : row.links) links.push_back(link.first);
      std::sort(links.begin(), links.end());
      EXPECT_EQ(r.Names(), links);  // no backup or temporary file beside the link
    }
    // The directory keeps the name it was loaded by, not that of the file behind the link;
    // otherwise the second save would no longer go through the link.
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
  // Only the target goes, so the link now leads nowhere. The stamp from the load is kept, which is
  // why the save asks before making the file anew.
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
  // Just one question, about the backup: a read-only .FON is replaced without asking, and its mode
  // passes to the new file.
  EXPECT_EQ(r.asked, std::vector<std::string>{"read-only BAQ"});
  EXPECT_TRUE(SameImage(r.Read("KOLTER.FON"), kNew));
  struct stat st {};
  ASSERT_EQ(::stat(fon.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0444u);
}

TEST(Save, ReadOnlyBackupAnswers) {
  struct Row {
    const char* keys;
    // Whether SaveDirectory comes back to its caller. Both refusals abandon the command; "n" shows
    // BackupReadOnly first, while Esc leaves without a message.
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
    // After a refusal the backup is still the older one, so the question must come before anything
    // is erased or renamed over it.
    EXPECT_EQ(Holding(r, "KOLTER.BAQ"), row.baqAfter) << row.keys;
  }
}

}  // namespace
}  // namespace drx::test

namespace drx::test {
namespace {

struct stat StatOf(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return st;
}

// The backup is the old file under a second name where the file system
// allows one; else a copy of it, synced, with the old file's mode. Either
// way the .FON's name is never without a whole directory, and nothing is
// renamed aside.
TEST(SaveOnDisk, TheBackupIsASecondNameOfTheOldFileElseACopy) {
  for (const bool links : {true, false}) {
    SCOPED_TRACE(links ? "with hard links" : "without hard links");
    CommandsRig r;
    LoadChanged(r);
    const fs::path fon = r.host.dir.path() / "KOLTER.FON";
    ::chmod(fon.c_str(), 0640);
    const ino_t oldInode = StatOf(fon).st_ino;
    if (!links) r.disk.FailCall(FileOp::Link, EPERM, 1, ".FON");
    ASSERT_TRUE(SaveDirectory(r.s));
    EXPECT_TRUE(r.messages.empty());
    EXPECT_EQ(r.Names(), (std::vector<std::string>{"KOLTER.BAQ", "KOLTER.FON"}));
    EXPECT_TRUE(SameImage(r.Read("KOLTER.FON"), kNew));
    EXPECT_TRUE(SameImage(r.Read("KOLTER.BAQ"), kOld));
    const struct stat baq = StatOf(r.host.dir.path() / "KOLTER.BAQ");
    EXPECT_EQ(baq.st_ino == oldInode, links);
    EXPECT_EQ(baq.st_mode & 07777, 0640u);
    EXPECT_NE(StatOf(fon).st_ino, oldInode);
    EXPECT_EQ(r.disk.CountCalls(FileOp::Rename), 0);
    EXPECT_EQ(r.disk.CountCalls(FileOp::Sync), links ? 1 : 2);  // the .DRX, and the copy
  }
}

// The lock DRX holds on its .FON is a descriptor of the file: erased with
// the lock still held, the file would keep its blocks and the room the user
// agreed to give would never come. The small disk counts such a file.
TEST(SaveOnDisk, YesToEraseForSpaceFreesTheRoomTheLockHeld) {
  {
    CommandsRig r;
    r.Write("HELD.FON", kOld);
    FileHandle lock = -1;
    bool elsewhere = false;
    ASSERT_EQ(r.disk.Lock("HELD.FON", &lock, &elsewhere), 0);
    const std::int64_t used = r.disk.Used();
    ASSERT_EQ(r.disk.Erase("HELD.FON"), 0);
    EXPECT_EQ(r.disk.Used(), used) << "an erased file held open still takes its room";
    r.disk.Unlock(lock);
    EXPECT_EQ(r.disk.Used(), used - static_cast<std::int64_t>(kOld.size()));
  }
  struct Row {
    const char* what;
    std::size_t baq;  // bytes of an older backup; 0: none
    const char* keys;
    std::vector<std::string> asked;
  } rows[] = {
      {"the .FON given up", 0, "y", {"full FON"}},
      {"the .FON, become the backup, given up", kTiny, "y", {"full BAQ"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    CommandsRig r;
    r.Write("KOLTER.FON", kOld);
    if (row.baq) r.Write("KOLTER.BAQ", kBak.substr(0, row.baq));
    ASSERT_TRUE(r.Load("KOLTER.FON"));
    std::memcpy(&r.Entry(1)[el::kName], "NEW", 3);
    SetChanged(r.s.dirs.Current());
    ASSERT_GE(r.s.dirs.Current().fileLock, 0);
    r.disk.capacity = r.disk.Used() + kShort;
    bool saved = false;
    ASSERT_TRUE(r.Command([&] { saved = SaveDirectory(r.s); }, row.keys));
    EXPECT_TRUE(saved);
    EXPECT_TRUE(r.messages.empty());
    EXPECT_EQ(r.asked, row.asked);
    EXPECT_TRUE(SameImage(r.Read("KOLTER.FON"), kNew));
    const int unlocked = FirstCall(r.disk, FileOp::Unlock, "");
    const int erased = FirstCall(r.disk, FileOp::Erase, "KOLTER.FON");
    ASSERT_GE(erased, 0);
    EXPECT_GE(unlocked, 0);
    EXPECT_LT(unlocked, erased) << "the lock was still held when the file was erased";
    // The lock is taken again, on the file that now holds the directory.
    const FileHandle lock = r.s.dirs.Current().fileLock;
    ASSERT_GE(lock, 0);
    struct stat held {};
    ASSERT_EQ(::fstat(lock, &held), 0);
    EXPECT_EQ(held.st_ino, StatOf(r.host.dir.path() / "KOLTER.FON").st_ino);
    EXPECT_EQ(r.disk.HeldByErasedFiles(), 0);
  }
}

// The other directory holds a lock on the same file (loaded again after
// another program rewrote it in place): its lock goes for the room too, and
// comes back on what its name holds afterwards.
TEST(SaveOnDisk, YesToEraseForSpaceGivesUpTheOtherDirectorysLockOnTheFileToo) {
  CommandsRig r;
  const fs::path fon = r.Write("KOLTER.FON", kOld);
  ASSERT_TRUE(r.Load("KOLTER.FON"));
  {
    std::fstream out(fon, std::ios::in | std::ios::out | std::ios::binary);
    out.write(kBak.data(), static_cast<std::streamsize>(kBak.size()));
  }
  ASSERT_TRUE(r.LoadSecond("KOLTER.FON"));
  ASSERT_GE(r.s.dirs.firstFon->fileLock, 0);
  ASSERT_GE(r.s.dirs.secondFon->fileLock, 0);
  std::memcpy(&r.Entry(1)[el::kName], "NEW", 3);
  SetChanged(r.s.dirs.Current());
  r.disk.capacity = r.disk.Used() + kShort;
  bool saved = false;
  ASSERT_TRUE(r.Command([&] { saved = SaveDirectory(r.s); }, "y"));
  EXPECT_TRUE(saved);
  EXPECT_TRUE(r.messages.empty());
  EXPECT_EQ(r.asked, std::vector<std::string>{"full FON"});
  EXPECT_EQ(r.disk.HeldByErasedFiles(), 0);
  EXPECT_GE(r.s.dirs.firstFon->fileLock, 0);
  EXPECT_GE(r.s.dirs.secondFon->fileLock, 0);
}

// The new file belongs to whom the old one did, and has its permission bits
// but never setuid, setgid or sticky. Where the host refuses the owner (not
// root), the group alone is given; where it refuses that too, the file is
// the saving user's.
TEST(SaveOnDisk, OwnerAndGroupKeptSpecialBitsDropped) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user takes root";
  constexpr uid_t kOwner = 4321;
  constexpr gid_t kGroup = 4322;
  struct Row {
    const char* what;
    unsigned mode, expectedMode;
    int ownerRefusals;  // SetOwner calls that fail with EPERM
    bool links;
    uid_t owner;
    gid_t group;
  } rows[] = {
      {"setuid and setgid dropped", 06755, 0755, 0, true, kOwner, kGroup},
      {"sticky dropped", 01640, 0640, 0, true, kOwner, kGroup},
      {"plain bits kept", 0604, 0604, 0, true, kOwner, kGroup},
      {"the backup a copy", 06750, 0750, 0, false, kOwner, kGroup},
      {"owner refused: the group alone", 0640, 0640, 1, true, 0, kGroup},
      {"both refused: the saving user's", 0640, 0640, 2, true, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    CommandsRig r;
    LoadChanged(r);
    const fs::path fon = r.host.dir.path() / "KOLTER.FON";
    ASSERT_EQ(::chown(fon.c_str(), kOwner, kGroup), 0);
    ASSERT_EQ(::chmod(fon.c_str(), row.mode), 0);
    for (int i = 0; i < row.ownerRefusals; ++i) r.disk.FailCall(FileOp::SetOwner, EPERM, i + 1);
    if (!row.links) r.disk.FailCall(FileOp::Link, EPERM, 1, ".FON");
    ASSERT_TRUE(SaveDirectory(r.s));
    EXPECT_TRUE(r.messages.empty());
    const struct stat now = StatOf(fon);
    EXPECT_EQ(now.st_uid, row.owner);
    EXPECT_EQ(now.st_gid, row.group);
    EXPECT_EQ(now.st_mode & 07777, row.expectedMode);
    const struct stat baq = StatOf(r.host.dir.path() / "KOLTER.BAQ");
    EXPECT_EQ(baq.st_uid, row.links ? kOwner : row.owner);
    EXPECT_EQ(baq.st_mode & 07777, row.links ? row.mode : row.expectedMode);
  }
}

}  // namespace
}  // namespace drx::test
