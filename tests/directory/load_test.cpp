#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/cp437.h"
#include "directory/date_text.h"
#include "directory/fon_names.h"
#include "directory/load.h"
#include "directory/record_conversion.h"
#include "host/errno_status.h"
#include "support/fake_host.h"
#include "support/faulty_files.h"
#include "support/fon_fixtures.h"
#include "support/upcalls.h"

namespace drx {
namespace {

namespace fs = std::filesystem;
using test::SampleRecord;
using test::SetI16;
using test::SetI32;
using test::SetString;

const std::size_t kFonBlock = (sizeof(FonBuffer) + 15) / 16 * 16;

// 200 records, each telling its file and entry apart.
std::vector<FonRecord> Records(char file) {
  std::vector<FonRecord> records(kEntries);
  for (int n = 1; n <= kEntries; ++n) {
    FonRecord& r = records[n - 1];
    r = SampleRecord();
    SetString(r, rec::kName, std::string("File ") + file + " entry " + std::to_string(n));
    SetI32(r, rec::kTotalCalls, n);
    SetI16(r, rec::kLastCall, n == 1 ? 0 : n * 300);  // 1 January 1900 to 2064
    r.bytes[rec::kWord28] = static_cast<std::uint8_t>(n);
  }
  return records;
}

// The parts a load reads and sets, its files seen through the fault
// injector.
struct Env {
  explicit Env(std::size_t heapBytes = Heap::kDefaultCapacity)
      : host(25, heapBytes), faulty(host.files), files(faulty) {
    colours[NormalColour] = 0x1E;
    config.defaultBaud = 115200;
  }
  fs::path Write(const std::string& relative, char file) {
    const auto records = Records(file);
    return host.dir.Write(relative, test::FonBytes(records));
  }
  bool Load(std::string_view name, bool first = true) {
    messages.clear();
    return LoadDirectory(load, name, first);
  }
  // Shows file's entries, laid out as the load lays them out.
  ::testing::AssertionResult Holds(const FonBuffer* fon, char file) {
    if (!fon) return ::testing::AssertionFailure() << "no directory";
    const auto records = Records(file);
    for (int n = 1; n <= kEntries; ++n)
      if (fon->Entry(n).bytes !=
          RecordToEntryLine(records[n - 1], n, config.dateFormat.View()).bytes)
        return ::testing::AssertionFailure() << "entry " << n << " differs";
    return ::testing::AssertionSuccess();
  }
  test::FakeHost host;
  FaultyDosFiles faulty;
  FilesState files;
  ConfigSettings config;
  ColourTable colours;
  DirectoryState s;
  Topic helpTopic = Topic::MainScreen;
  test::QuietUpcalls up;
  std::vector<Message>& messages = up.messages;
  LoadContext load{files, host.heap, config, colours, s, helpTopic, up};
};

TEST(LoadDirectory, LoadsAndResetsANewDirectory) {
  Env e;
  e.Write("KOLTER.FON", 'A');
  e.helpTopic = Topic::MainScreen;
  e.s.currentPage = 4;
  e.s.cursorRow = 3;
  e.s.cursorColumn = 9;
  e.s.columnView = 1;
  ASSERT_TRUE(e.Load("KOLTER.TXT"));
  EXPECT_TRUE(e.messages.empty());
  EXPECT_EQ(e.helpTopic, Topic::Loading);
  ASSERT_NE(e.s.currentFon, nullptr);
  EXPECT_EQ(e.s.firstFon, e.s.currentFon);
  EXPECT_EQ(e.s.secondFon, nullptr);
  const FonBuffer& fon = *e.s.currentFon;
  EXPECT_TRUE(e.Holds(&fon, 'A'));
  EXPECT_EQ(fon.Entry(1).View(1, 3), "1  ");
  EXPECT_EQ(fon.Entry(200).View(1, 3), "200");
  EXPECT_EQ(fon.fullName.View(), "KOLTER.FON");
  EXPECT_EQ(fon.displayName.View(), "KOLTER.FON" + std::string(54, ' '));
  EXPECT_EQ(e.s.currentPage, 1);
  EXPECT_EQ(e.s.cursorRow, 1);
  EXPECT_EQ(e.s.cursorColumn, 1);
  EXPECT_EQ(e.s.columnView, 1);
  EXPECT_EQ(fon.savedPage, 1);
  EXPECT_EQ(fon.savedRow, 1);
  EXPECT_EQ(fon.savedColumn, 1);
  EXPECT_EQ(fon.savedView, 0);
  for (int n = 1; n <= kEntries; ++n) ASSERT_EQ(fon.lineColours[n - 1], 0x1E);
  EXPECT_FALSE(fon.changed);
  EXPECT_FALSE(fon.marksOn);
  EXPECT_NE(fon.fileInode, 0u);
  // Converted back, every entry is its record again, byte for byte, its
  // date on either side of 2000 included.
  const auto records = Records('A');
  for (int n = 1; n <= kEntries; ++n)
    ASSERT_EQ(EntryLineToRecord(fon.Entry(n), "mm-dd-yy", 2026).bytes, records[n - 1].bytes) << n;
  // A new directory brings a BlankLine of the settings of the moment.
  EXPECT_EQ(e.s.blankLine.View(el::kBaud, 6), "115200");
}

TEST(LoadDirectory, LoadingOverADirectoryReleasesItsUndoList) {
  Env e;
  e.Write("A.FON", 'A');
  e.Write("B.FON", 'B');
  ASSERT_TRUE(e.Load("A"));
  FonBuffer* fon = e.s.currentFon;
  const std::size_t freeAfterLoad = e.host.heap.MemAvail();
  for (int i = 0; i < 3; ++i) {
    auto* b = HeapNew<UndoBackup>(e.host.heap);
    b->lines = static_cast<EntryLine*>(e.host.heap.Allocate(10 * sizeof(EntryLine)));
    b->prev = fon->newestBackup;
    if (fon->newestBackup) fon->newestBackup->next = b;
    fon->newestBackup = b;
    if (!fon->oldestBackup) fon->oldestBackup = b;
  }
  fon->undoAvailable = true;
  fon->undoCount = 3;
  fon->changed = true;
  fon->marksOn = true;
  fon->markStart = 3;
  fon->markEnd = 9;
  fon->savedView = 1;
  fon->LineColour(5) = 0x70;
  ASSERT_TRUE(e.Load("B"));
  EXPECT_EQ(e.s.currentFon, fon);  // the same buffer, reused
  EXPECT_TRUE(e.Holds(fon, 'B'));
  EXPECT_EQ(e.host.heap.MemAvail(), freeAfterLoad);
  EXPECT_TRUE(e.host.heap.CheckConsistent());
  EXPECT_EQ(fon->newestBackup, nullptr);
  EXPECT_EQ(fon->oldestBackup, nullptr);
  EXPECT_FALSE(fon->undoAvailable);
  EXPECT_EQ(fon->undoCount, 0);
  EXPECT_FALSE(fon->changed);
  EXPECT_FALSE(fon->marksOn);
  EXPECT_EQ(fon->markStart, 0);
  EXPECT_EQ(fon->markEnd, 0);
  EXPECT_EQ(fon->savedView, 0);
  EXPECT_EQ(fon->LineColour(5), 0x1E);
}

TEST(LoadDirectory, RefusesMissingAndWrongSizedFiles) {
  Env e;
  e.host.dir.Write("SHORT.FON", std::string(kFonFileSize - 1, '\0'));
  e.host.dir.Write("LONG.FON", std::string(kFonFileSize + 1, '\0'));
  fs::create_directory(e.host.dir.path() / "DIR.FON");
  const struct {
    const char* name;
    Message message;
  } cases[] = {{"NOSUCH", Message::FonNotFound},
               {"SHORT", Message::FonWrongSize},
               {"LONG", Message::FonWrongSize},
               {"DIR", Message::FonNotFound}};
  for (const auto& c : cases) {
    EXPECT_FALSE(e.Load(c.name)) << c.name;
    EXPECT_EQ(e.messages, std::vector<Message>{c.message}) << c.name;
    EXPECT_EQ(e.s.currentFon, nullptr);
    EXPECT_EQ(e.s.firstFon, nullptr);
  }
  EXPECT_EQ(e.host.heap.MemAvail(), e.host.heap.Capacity());
}

TEST(LoadDirectory, TheSameFileCannotBeInBothSlots) {
  Env e;
  const fs::path a = e.Write("A.FON", 'A');
  e.Write("B.FON", 'B');
  fs::create_symlink(a, e.host.dir.path() / "LINK.FON");
  ASSERT_TRUE(e.Load("A"));
  FonBuffer* first = e.s.firstFon;
  // Into the empty second slot: by its own name, by its absolute name, by a
  // link to it.
  for (std::string name : {std::string("A"), a.string(), std::string("LINK")}) {
    e.s.currentFon = nullptr;
    EXPECT_FALSE(e.Load(name, false)) << name;
    EXPECT_EQ(e.messages, std::vector<Message>{Message::AlreadyLoaded}) << name;
    EXPECT_EQ(e.s.secondFon, nullptr);
    EXPECT_EQ(e.s.firstFon, first);
  }
  e.s.currentFon = nullptr;
  ASSERT_TRUE(e.Load("B", false));
  EXPECT_EQ(e.s.secondFon, e.s.currentFon);
  EXPECT_NE(e.s.secondFon, first);
  // Over the first slot's own file: allowed; over the second's: refused.
  e.s.currentFon = first;
  EXPECT_TRUE(e.Load("A", true));
  EXPECT_FALSE(e.Load("B", true));
  EXPECT_EQ(e.messages, std::vector<Message>{Message::AlreadyLoaded});
  EXPECT_TRUE(e.Holds(first, 'A'));
}

TEST(LoadDirectory, OutOfMemory) {
  {  // no directory loaded: NoMemoryToOperate ends the program
    Env e(1024);
    e.Write("A.FON", 'A');
    EXPECT_FALSE(e.Load("A"));
    EXPECT_EQ(e.messages, std::vector<Message>{Message::NoMemoryToOperate});
    EXPECT_EQ(e.s.firstFon, nullptr);
  }
  {  // another directory loaded: NotEnoughMemory and back to it
    Env e(kFonBlock + 1024);
    e.Write("A.FON", 'A');
    e.Write("B.FON", 'B');
    ASSERT_TRUE(e.Load("A"));
    FonBuffer* first = e.s.firstFon;
    e.s.currentFon = nullptr;
    EXPECT_FALSE(e.Load("B", false));
    EXPECT_EQ(e.messages, std::vector<Message>{Message::NotEnoughMemory});
    EXPECT_EQ(e.s.currentFon, first);
    EXPECT_EQ(e.s.secondFon, nullptr);
  }
  {  // a new buffer but no file block: the buffer is given back
    Env e(kFonBlock + 64);
    e.Write("A.FON", 'A');
    EXPECT_FALSE(e.Load("A"));
    EXPECT_EQ(e.messages, std::vector<Message>{Message::NotEnoughMemory});
    EXPECT_EQ(e.s.currentFon, nullptr);
    EXPECT_EQ(e.s.firstFon, nullptr);
    EXPECT_EQ(e.host.heap.MemAvail(), e.host.heap.Capacity());
  }
  {  // loading over a directory without room to read: it stays as it was
    Env e(kFonBlock + 1024);
    e.Write("A.FON", 'A');
    e.Write("B.FON", 'B');
    ASSERT_TRUE(e.Load("A"));
    e.s.currentFon->changed = true;
    EXPECT_FALSE(e.Load("B"));
    EXPECT_EQ(e.messages, std::vector<Message>{Message::NotEnoughMemory});
    EXPECT_TRUE(e.Holds(e.s.firstFon, 'A'));
    EXPECT_TRUE(e.s.firstFon->changed);
    void* filler = e.host.heap.Allocate(e.host.heap.MaxAvail());
    ASSERT_NE(filler, nullptr);
    EXPECT_FALSE(e.Load("B"));  // not even the file block
    EXPECT_EQ(e.messages, std::vector<Message>{Message::NotEnoughMemory});
    EXPECT_TRUE(e.Holds(e.s.firstFon, 'A'));
  }
}

// The number of Open calls a good load of the name makes, so that a test can
// fail the last one: the open that reads the file.
int OpensOfALoad(const std::string& name) {
  Env e;
  e.Write(name + ".FON", 'A');
  EXPECT_TRUE(e.Load(name));
  return e.faulty.CountCalls(FileOp::Open);
}

TEST(LoadDirectory, OpenAndReadFailures) {
  const int opens = OpensOfALoad("A");
  struct Case {
    const char* what;
    void (*fault)(FaultyDosFiles&, int opens);
    Message message;
    IoStatus status;
  } cases[] = {
      {"open refused", [](FaultyDosFiles& f, int n) { f.FailCall(FileOp::Open, EACCES, n); },
       Message::FonOpenFailed, IoStatusFromErrno(EACCES, false)},
      {"vanished before the open",
       [](FaultyDosFiles& f, int n) { f.FailCall(FileOp::Open, ENOENT, n); },
       Message::FonOpenFailed, 2},
      {"read error", [](FaultyDosFiles& f, int) { f.FailCall(FileOp::Read, EIO); },
       Message::FonReadFailed, TransferStatusFromErrno(EIO, false)},
      {"short read", [](FaultyDosFiles& f, int) { f.ShortTransfer(FileOp::Read, 1000); },
       Message::FonReadFailed, 100},
  };
  for (const Case& c : cases) {
    // Into a new buffer of the second slot: it is given back, and the first
    // directory is current again.
    Env e;
    e.Write("A.FON", 'A');
    e.Write("B.FON", 'B');
    ASSERT_TRUE(e.Load("B"));
    FonBuffer* first = e.s.firstFon;
    const std::size_t freeBefore = e.host.heap.MemAvail();
    e.s.currentFon = nullptr;
    c.fault(e.faulty, opens);
    EXPECT_FALSE(e.Load("A", false)) << c.what;
    EXPECT_EQ(e.messages, std::vector<Message>{c.message}) << c.what;
    EXPECT_EQ(e.files.ioErrorCode, c.status) << c.what;
    EXPECT_EQ(e.s.currentFon, first);
    EXPECT_EQ(e.s.secondFon, nullptr);
    EXPECT_EQ(e.host.heap.MemAvail(), freeBefore) << c.what;
    int opened = 0;
    for (const auto& call : e.faulty.log) opened += call.op == FileOp::Open && call.status == 0;
    EXPECT_EQ(opened, e.faulty.CountCalls(FileOp::Close)) << c.what << ": a file left open";

    // Over a directory: it stays as it was, undo list and all.
    e.faulty.ClearFaults();
    e.s.currentFon = first;
    first->changed = true;
    first->Entry(5)[el::kName] = 'Z';
    const EntryLine edited = first->Entry(5);
    c.fault(e.faulty, opens);
    EXPECT_FALSE(e.Load("A")) << c.what;
    EXPECT_EQ(e.messages, std::vector<Message>{c.message}) << c.what;
    EXPECT_EQ(e.s.currentFon, first);
    EXPECT_TRUE(first->changed);
    EXPECT_EQ(first->Entry(5).bytes, edited.bytes);
    EXPECT_EQ(first->fullName.View(), "B.FON");
  }
}

TEST(LoadDirectory, AReadOnlyFileLoadsAndStaysReadOnly) {
  Env e;
  const fs::path a = e.Write("A.FON", 'A');
  fs::permissions(a, fs::perms::owner_read | fs::perms::group_read);
  const auto before = fs::last_write_time(a);
  ASSERT_TRUE(e.Load("A"));
  EXPECT_TRUE(e.Holds(e.s.currentFon, 'A'));
  EXPECT_EQ(fs::status(a).permissions(), fs::perms::owner_read | fs::perms::group_read);
  EXPECT_EQ(fs::last_write_time(a), before);
  EXPECT_TRUE(e.s.currentFon->fileAttr & kAttrReadOnly);
  EXPECT_EQ(e.faulty.CountCalls(FileOp::SetAttr), 0);
  EXPECT_EQ(e.faulty.CountCalls(FileOp::Create), 0);
  EXPECT_EQ(e.faulty.CountCalls(FileOp::Write), 0);
}

TEST(LoadDirectory, WhereABareNameIsLookedFor) {
  // The same name in the program's directory, on PATH and in Kolter's
  // directory (spelled in lower case there); which one loads?
  Env e;
  e.Write("bin/MYLIST.FON", 'P');
  e.Write("path/MYLIST.FON", 'Q');
  e.Write("kolter/mylist.fon", 'K');
  e.host.SetEnv("PATH", (e.host.dir.path() / "path").string());
  const std::string kolterDir = UpCase437((e.host.dir.path() / "kolter").string() + "/");

  e.files.kolterDir = kolterDir;
  ASSERT_TRUE(e.Load("mylist"));
  EXPECT_TRUE(e.Holds(e.s.currentFon, 'K'));
  EXPECT_EQ(fs::path(std::string(e.s.currentFon->fullName.View())).filename(), "mylist.fon");
  e.files.kolterDir.pop_back();  // without its separator it is still a directory
  ASSERT_TRUE(e.Load("MYLIST"));
  EXPECT_TRUE(e.Holds(e.s.currentFon, 'K'));

  e.files.kolterDir.clear();
  ASSERT_TRUE(e.Load("MYLIST"));
  EXPECT_TRUE(e.Holds(e.s.currentFon, 'P'));
  fs::remove(e.host.dir.path() / "bin/MYLIST.FON");
  ASSERT_TRUE(e.Load("MYLIST"));
  EXPECT_TRUE(e.Holds(e.s.currentFon, 'Q'));

  // With Kolter's directory known, nowhere else.
  fs::remove(e.host.dir.path() / "kolter/mylist.fon");
  e.files.kolterDir = kolterDir;
  EXPECT_FALSE(e.Load("MYLIST"));
  EXPECT_EQ(e.messages, std::vector<Message>{Message::FonNotFound});

  // The current directory comes first; a name with a directory part is
  // looked for only there.
  e.Write("Mylist.Fon", 'C');
  ASSERT_TRUE(e.Load("MYLIST.TXT"));
  EXPECT_TRUE(e.Holds(e.s.currentFon, 'C'));
  e.files.kolterDir.clear();
  EXPECT_FALSE(e.Load("sub\\MYLIST"));
  EXPECT_EQ(e.messages, std::vector<Message>{Message::FonNotFound});
}

TEST(ForceFonExtension, Table) {
  const struct {
    const char *name, *forced;
  } cases[] = {{"FOO", "FOO.FON"},
               {"FOO.TXT", "FOO.FON"},
               {"C:\\A.B\\FOO", "C:\\A.B\\FOO.FON"},
               {"FOO.", "FOO.FON"},
               {"A.B.C", "A.B.FON"},
               // The user's spelling of FON stays; small letters get small.
               {"foo.fon", "foo.fon"},
               {"foo.Fon", "foo.Fon"},
               {"foo.txt", "foo.fon"},
               {"dir.D/list", "dir.D/list.fon"},
               {"MyList", "MyList.FON"},
               {"caf\xC3\xA9", "caf\xC3\xA9.fon"},
               {"2024", "2024.FON"}};
  for (const auto& c : cases) EXPECT_EQ(ForceFonExtension(c.name), c.forced) << c.name;
}

TEST(MakeDisplayName, SixtyFourCharacters) {
  const std::string a40(40, 'A'), b15(15, 'B'), n51(51, 'N');
  const struct {
    std::string full, shown;
  } cases[] = {
      {"C:\\KOLTER\\KOLTER.FON", "C:\\KOLTER\\KOLTER.FON" + std::string(44, ' ')},
      // Three dots before the last separator; the start fills the rest.
      {"C:\\KOLTER\\" + n51 + ".FON", "C:\\KO...\\" + n51 + ".FON"},
      {"C:\\" + a40 + "\\" + b15 + "\\KOLTER.FON", "C:\\" + a40 + "\\BBBBBB...\\KOLTER.FON"},
      {"/home/" + a40 + "/" + b15 + "/dialing/KOLTER.FON", "/home/" + a40 + "/BBB.../KOLTER.FON"},
      // A file name longer than the field keeps its end.
      {std::string(70, 'N') + ".FON", "..." + std::string(57, 'N') + ".FON"},
      {"C:\\" + std::string(70, 'N') + ".FON", "..." + std::string(57, 'N') + ".FON"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(c.shown.size(), 64u) << c.shown;
    EXPECT_EQ(MakeDisplayName(c.full), c.shown) << c.full;
  }
}

}  // namespace
}  // namespace drx
