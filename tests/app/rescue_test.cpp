// The rescue on the way out: a hang-up, the end of input, SIGTERM or a
// fault with the heap sound put every unsaved directory into a new file of
// its own beside its .FON, and nothing else on the disk changes.
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/rescue.h"
#include "directory/fon_names.h"
#include "host/errno_status.h"
#include "support/faulty_files.h"
#include "support/program_harness.h"

namespace drx {
namespace {

namespace fs = std::filesystem;
using test::FonBytes;
using test::Record;

const std::string kAlpha = FonBytes({Record("ALPHA", "555-1234"), Record("BETA")});
// KOLTER.FON after "RZZZ": the name of entry 1 typed over.
const std::string kAlphaEdited = FonBytes({Record("ZZZHA", "555-1234"), Record("BETA")});
const std::string kBravo = FonBytes({Record("BRAVO")});
const std::string kBravoEdited = FonBytes({Record("YYYVO")});

unsigned ModeOf(const fs::path& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777u : 0u;
}

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The directories of these tests by name, anything else by its size, so
// that a failure shows which file holds what.
std::string Label(const std::string& bytes) {
  if (bytes == kAlpha) return "alpha";
  if (bytes == kAlphaEdited) return "alpha edited";
  if (bytes == kBravo) return "bravo";
  if (bytes == kBravoEdited) return "bravo edited";
  return std::to_string(bytes.size()) + " other bytes";
}

// The whole program on the fault-injecting file layer over a folder of its
// own.
struct Session : test::ProgramOn<FaultyDosFiles> {
  // The fallback folders inside the test's own (or a folder the test
  // shares between two sessions).
  explicit Session(const fs::path& fallbacks = {}) {
    const fs::path base = fallbacks.empty() ? host.dir.path() : fallbacks;
    host.SetEnv("XDG_STATE_HOME", (base / "state").string());
    host.SetEnv("TMPDIR", (base / "tmp").string());
    host.dir.Write("KOLTER.FON", kAlpha);
    host.dir.Write("B.FON", kBravo);
  }
  fs::path Path(const std::string& name) const { return host.dir.path() / name; }
  // Every file in the folder with what it holds.
  std::vector<std::pair<std::string, std::string>> Files() const {
    std::vector<std::pair<std::string, std::string>> all;
    for (auto& e : fs::directory_iterator(host.dir.path()))
      if (e.is_regular_file())
        all.emplace_back(e.path().filename().string(), Label(Read(e.path())));
    std::sort(all.begin(), all.end());
    return all;
  }
  // Runs the keys; when they run out the program ends as `sig` would end
  // it (0: the input ends).
  int Run(std::string_view keys, int sig, std::function<void()> atEnd = nullptr) {
    terminal.Type(keys);
    terminal.onInputEmpty = [this, sig, atEnd] {
      if (atEnd) atEnd();
      terminal.pendingSignal = sig;
    };
    return RunProgram(program, {});
  }
  const std::string& errors() const { return kept.standardError; }
  // The fallback folders, as the program works them out.
  fs::path State() const { return fs::path(host.process.environment.at("XDG_STATE_HOME")) / "drx"; }
  fs::path Tmp() const {
    return fs::path(host.process.environment.at("TMPDIR")) / ("drx-" + std::to_string(::geteuid()));
  }
  // A rescue's name in a fallback folder, for the .FON of this session.
  std::string FallbackName(const fs::path& folder, const std::string& fon, int n = 0) {
    return FallbackRescueName(folder.string(), fon, (host.dir.path() / fon).string(), n);
  }
};

std::string Kept(const std::string& fon, const std::string& rescue) {
  return "drx: unsaved changes to " + fon + " kept in " + rescue + "\n";
}

TEST(RescueName, SaveBeforeTheExtensionThenANumber) {
  const struct {
    const char* fon;
    int n;
    const char* rescue;
    const char* typed;  // what the user types to load it again
  } rows[] = {
      {"KOLTER.FON", 0, "KOLTER-SAVE.FON", "KOLTER-SAVE"},
      {"KOLTER.FON", 1, "KOLTER-SAVE1.FON", "KOLTER-SAVE1"},
      {"KOLTER.FON", 999, "KOLTER-SAVE999.FON", "KOLTER-SAVE999"},
      {"mylist.fon", 0, "mylist-save.fon", "mylist-save"},
      {"mylist.fon", 2, "mylist-save2.fon", "mylist-save2"},
      {"Mixed.Fon", 0, "Mixed-SAVE.Fon", "Mixed-SAVE.Fon"},
      {"C:\\A.B\\KOLTER.FON", 3, "C:\\A.B\\KOLTER-SAVE3.FON", "C:\\A.B\\KOLTER-SAVE3"},
      {"/home/u/dial.d/kolter.FON", 0, "/home/u/dial.d/kolter-SAVE.FON",
       "/home/u/dial.d/kolter-SAVE"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.fon);
    EXPECT_EQ(RescueName(row.fon, row.n), row.rescue);
    // The name loads with one command: the extension rule gives it back.
    EXPECT_EQ(ForceFonExtension(row.typed), row.rescue);
  }
}

// Each way out, with the edit in one directory: the rescue file holds what
// a save would have written, mode 0600, and the .FON is as it was.
TEST(Rescue, EveryWayOutKeepsTheUnsavedDirectory) {
  const struct {
    const char* what;
    int sig;
    int code;
  } ways[] = {{"end of input", 0, 129},
              {"SIGHUP", SIGHUP, 129},
              {"SIGTERM", SIGTERM, 143},
              {"SIGINT", SIGINT, 130}};
  for (const auto& way : ways) {
    SCOPED_TRACE(way.what);
    Session s;
    EXPECT_EQ(s.Run("RZZZ{Esc}", way.sig), way.code);
    EXPECT_EQ(s.errors(), Kept("KOLTER.FON", "KOLTER-SAVE.FON"));
    EXPECT_EQ(Label(Read(s.Path("KOLTER-SAVE.FON"))), Label(kAlphaEdited));
    EXPECT_EQ(ModeOf(s.Path("KOLTER-SAVE.FON")), 0600u);
    EXPECT_EQ(
        s.Files(),
        (std::vector<std::pair<std::string, std::string>>{
            {"B.FON", "bravo"}, {"KOLTER-SAVE.FON", "alpha edited"}, {"KOLTER.FON", "alpha"}}));
  }
}

// The file is the save's own image: what eXit with a save writes.
TEST(Rescue, TheFileIsWhatTheSaveWrites) {
  Session rescued, saved;
  // Every field of an entry edited, through the form the save reads back.
  const std::string edit = "R{Down}{Down}Q{Tab}9{Tab}{Tab}{Tab}{Esc}";
  rescued.Run(edit, SIGHUP);
  EXPECT_EQ(saved.Run(edit + "XYY", SIGHUP), 0);
  ASSERT_EQ(saved.errors(), "") << "the save left nothing unsaved";
  const std::string image = Read(saved.Path("KOLTER.FON"));
  EXPECT_TRUE(Read(rescued.Path("KOLTER-SAVE.FON")) == image);
  EXPECT_EQ(image.size(), kAlpha.size());
  EXPECT_FALSE(image == kAlpha) << "nothing was edited";
}

TEST(Rescue, EachChangedDirectoryAndNoOther) {
  const struct {
    const char* what;
    const char* keys;
    std::vector<std::pair<std::string, std::string>> rescued;
    std::string said;
  } rows[] = {
      {"both changed",
       "RZZZ{Esc}LB.FON{Enter}yRYYY{Esc}",
       {{"B-SAVE.FON", "bravo edited"}, {"KOLTER-SAVE.FON", "alpha edited"}},
       Kept("KOLTER.FON", "KOLTER-SAVE.FON") + Kept("B.FON", "B-SAVE.FON")},
      {"only the first",
       "RZZZ{Esc}LB.FON{Enter}y",
       {{"KOLTER-SAVE.FON", "alpha edited"}},
       Kept("KOLTER.FON", "KOLTER-SAVE.FON")},
      {"only the second",
       "LB.FON{Enter}yRYYY{Esc}",
       {{"B-SAVE.FON", "bravo edited"}},
       Kept("B.FON", "B-SAVE.FON")},
      {"none", "LB.FON{Enter}y", {}, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    Session s;
    EXPECT_EQ(s.Run(row.keys, SIGHUP), 129);
    std::vector<std::pair<std::string, std::string>> expected = {{"B.FON", "bravo"},
                                                                 {"KOLTER.FON", "alpha"}};
    expected.insert(expected.end(), row.rescued.begin(), row.rescued.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(s.Files(), expected);
    EXPECT_EQ(s.errors(), row.said);
    EXPECT_EQ(s.files.CountCalls(FileOp::CreateNew), static_cast<int>(row.rescued.size()));
  }
}

// Names already taken, in any letter case or by something other than a
// file, are passed over and left as they are.
TEST(Rescue, TakesTheNextFreeName) {
  Session s;
  s.host.dir.Write("KOLTER.BAQ", "old backup");
  s.host.dir.Write("KOLTER-SAVE.FON", "an earlier rescue");
  s.host.dir.Write("kolter-save1.fon", "in small letters");
  fs::create_directory(s.Path("KOLTER-SAVE2.FON"));
  fs::create_symlink("nowhere", s.Path("KOLTER-SAVE3.FON"));
  // No to the notice of the earlier rescue.
  EXPECT_EQ(s.Run("nRZZZ{Esc}", SIGTERM), 143);
  EXPECT_EQ(s.errors(), Kept("KOLTER.FON", "KOLTER-SAVE4.FON"));
  EXPECT_EQ(Label(Read(s.Path("KOLTER-SAVE4.FON"))), Label(kAlphaEdited));
  EXPECT_EQ(Read(s.Path("KOLTER-SAVE.FON")), "an earlier rescue");
  EXPECT_EQ(Read(s.Path("kolter-save1.fon")), "in small letters");
  EXPECT_TRUE(fs::is_directory(s.Path("KOLTER-SAVE2.FON")));
  EXPECT_TRUE(fs::is_symlink(s.Path("KOLTER-SAVE3.FON")));
  EXPECT_FALSE(fs::exists(s.Path("nowhere")));
  EXPECT_EQ(Read(s.Path("KOLTER.BAQ")), "old backup");
  EXPECT_EQ(Label(Read(s.Path("KOLTER.FON"))), Label(kAlpha));
}

// A directory whose own .FON has gone from the disk still keeps its name
// for itself: the other directory's rescue does not take it.
TEST(Rescue, NeverAtTheNameOfALoadedDirectory) {
  Session s;
  s.host.dir.Write("KOLTER-SAVE.FON", kBravo);
  // KOLTER-SAVE.FON loaded beside and changed, then removed from the disk.
  EXPECT_EQ(s.Run("nRZZZ{Esc}LKOLTER-SAVE.FON{Enter}yRYYY{Esc}", SIGHUP,
                  [&] { fs::remove(s.Path("KOLTER-SAVE.FON")); }),
            129);
  EXPECT_EQ(s.errors(), Kept("KOLTER.FON", "KOLTER-SAVE1.FON") +
                            Kept("KOLTER-SAVE.FON", "KOLTER-SAVE-SAVE.FON"));
  EXPECT_FALSE(fs::exists(s.Path("KOLTER-SAVE.FON")));
  EXPECT_EQ(Label(Read(s.Path("KOLTER-SAVE1.FON"))), Label(kAlphaEdited));
  EXPECT_EQ(Label(Read(s.Path("KOLTER-SAVE-SAVE.FON"))), Label(kBravoEdited));
}

// Each place in turn cannot take the file whole: it is removed, and the
// line names every place tried.
TEST(Rescue, AFileThatCannotBeWrittenWholeIsRemovedAndSaidLost) {
  const struct {
    FileOp op;
    int err;
  } faults[] = {{FileOp::Write, ENOSPC}, {FileOp::Sync, EIO}, {FileOp::Close, EIO}};
  for (const auto& f : faults) {
    SCOPED_TRACE(FileOpName(f.op));
    Session s;
    const std::string state = s.FallbackName(s.State(), "KOLTER.FON");
    const std::string tmp = s.FallbackName(s.Tmp(), "KOLTER.FON");
    for (const std::string& name : {std::string("KOLTER-SAVE.FON"), state, tmp})
      s.files.FailCall(f.op, f.err, 1, name);
    EXPECT_EQ(s.Run("RZZZ{Esc}", SIGHUP), 129);
    const std::string error =
        "(error " +
        std::to_string(f.op == FileOp::Write ? TransferStatusFromErrno(f.err, true)
                                             : IoStatusFromErrno(f.err, true)) +
        ")";
    EXPECT_EQ(s.errors(),
              "drx: unsaved changes to KOLTER.FON lost: KOLTER-SAVE.FON cannot be "
              "written " +
                  error + "; " + state + " cannot be written " + error + "; " + tmp +
                  " cannot be written " + error + "\n");
    EXPECT_FALSE(fs::exists(s.Path("KOLTER-SAVE.FON")));
    EXPECT_FALSE(fs::exists(state));
    EXPECT_FALSE(fs::exists(tmp));
    EXPECT_EQ(Label(Read(s.Path("KOLTER.FON"))), Label(kAlpha));
  }
}

// Where the .FON's folder cannot take the rescue (read-only, full), it goes
// to the first fallback folder that is a folder of the user's alone, made
// private when missing; the line names where it went and what was tried.
TEST(Rescue, FallsBackOnAPrivateFolderOfTheUsers) {
  const struct {
    const char* what;
    std::function<void(Session&)> prepare;
    bool inState;       // else in the temporary folder
    std::string tried;  // after the beside failure, "" for none
  } rows[] = {
      {"the state folder, made", [](Session&) {}, true, ""},
      {"the state folder, as it is",
       [](Session& s) {
         fs::create_directories(s.State());
         fs::permissions(s.State(), static_cast<fs::perms>(0700));
       },
       true, ""},
      {"the state folder open to others",
       [](Session& s) {
         fs::create_directories(s.State());
         fs::permissions(s.State(), static_cast<fs::perms>(0755));
       },
       false, "; {state}/ is no private folder of this user's (error 5)"},
      {"the state folder a link to a private one",
       [](Session& s) {
         fs::create_directories(s.host.dir.path() / "private");
         fs::permissions(s.host.dir.path() / "private", static_cast<fs::perms>(0700));
         fs::create_directories(s.State().parent_path());
         fs::create_directory_symlink(s.host.dir.path() / "private", s.State());
       },
       false, "; {state}/ is no private folder of this user's (error 5)"},
      {"the state folder a file", [](Session& s) { s.host.dir.Write("state/drx", "a file"); },
       false, "; {state}/ is no private folder of this user's (error 5)"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    Session s;
    row.prepare(s);
    // The .FON's folder refuses new files, as a read-only one does.
    s.files.FailCall(FileOp::CreateNew, EROFS, 1, "-SAVE.FON");
    EXPECT_EQ(s.Run("RZZZ{Esc}", SIGTERM), 143);
    const fs::path folder = row.inState ? s.State() : s.Tmp();
    const std::string rescue = s.FallbackName(folder, "KOLTER.FON");
    std::string tried = row.tried;
    if (const auto at = tried.find("{state}"); at != std::string::npos)
      tried.replace(at, 7, s.State().string());
    EXPECT_EQ(s.errors(), "drx: unsaved changes to KOLTER.FON kept in " + rescue +
                              " (tried first: KOLTER-SAVE.FON cannot be written (error " +
                              std::to_string(IoStatusFromErrno(EROFS, true)) + ")" + tried + ")\n");
    EXPECT_EQ(Label(Read(rescue)), Label(kAlphaEdited));
    EXPECT_EQ(ModeOf(rescue), 0600u);
    EXPECT_EQ(ModeOf(folder), 0700u);
    EXPECT_FALSE(fs::exists(s.Path("KOLTER-SAVE.FON")));
    EXPECT_EQ(Label(Read(s.Path("KOLTER.FON"))), Label(kAlpha));
  }
}

// Two KOLTER.FON of different folders rescued to one fallback folder: each
// gets a name of its own, and each finds its own rescues, beside it and in
// the fallback folders, and no other's.
TEST(Rescue, TwoFonsOfOneNameNeverMeetInTheFallbackFolder) {
  test::TempDir shared;
  Session a(shared.path()), b(shared.path());
  // a: an earlier rescue beside it, and one in the fallback folder.
  a.host.dir.Write("KOLTER-SAVE.FON", kBravo);
  fs::create_directories(a.State());
  fs::permissions(a.State(), static_cast<fs::perms>(0700));
  std::ofstream(a.FallbackName(a.State(), "KOLTER.FON")) << "an earlier rescue";
  a.files.FailCall(FileOp::CreateNew, EACCES, 1, "-SAVE1.FON");
  b.files.FailCall(FileOp::CreateNew, EACCES, 1, "-SAVE.FON");
  // a is told of its earlier rescues first: No.
  EXPECT_EQ(a.Run("nRZZZ{Esc}", SIGHUP), 129);
  EXPECT_EQ(b.Run("RZZZ{Esc}", SIGHUP), 129);
  const std::string aNew = a.FallbackName(a.State(), "KOLTER.FON", 1);
  const std::string bNew = b.FallbackName(b.State(), "KOLTER.FON", 0);
  EXPECT_NE(a.errors().find("kept in " + aNew), std::string::npos) << a.errors();
  EXPECT_NE(b.errors().find("kept in " + bNew), std::string::npos) << b.errors();
  EXPECT_EQ(Label(Read(aNew)), Label(kAlphaEdited));
  EXPECT_EQ(Label(Read(bNew)), Label(kAlphaEdited));
  EXPECT_EQ(Read(a.FallbackName(a.State(), "KOLTER.FON")), "an earlier rescue");

  const RescuePlaces places = FallbackPlaces(a.host.files);
  EXPECT_EQ(
      FindRescues(a.host.files, "KOLTER.FON", places),
      (std::vector<std::string>{"KOLTER-SAVE.FON", a.FallbackName(a.State(), "KOLTER.FON"), aNew}));
  EXPECT_EQ(FindRescues(b.host.files, "KOLTER.FON", places), std::vector<std::string>{bNew});
}

// A file name with control characters reaches standard error as visible
// escapes, never raw.
TEST(Rescue, NamesOnStandardErrorAreEscaped) {
  Session s;
  s.host.dir.Write("K\x1b[2J\x9b.FON", kAlpha);
  s.terminal.Type("RZZZ{Esc}");
  s.terminal.onInputEmpty = [&] { s.terminal.pendingSignal = SIGHUP; };
  EXPECT_EQ(RunProgram(s.program, {"K\x1b[2J\x9b.FON"}), 129);
  EXPECT_EQ(s.errors(),
            "drx: unsaved changes to K\\x1B[2J\\x9B.FON kept in "
            "K\\x1B[2J\\x9B-SAVE.FON\n");
}

// Everything on the screen, row after row, each time the program waits
// for a key.
std::string* WatchScreen(Session& s, std::string& seen) {
  s.terminal.beforeRead = [&s, &seen] {
    for (int row = 1; row <= 25; ++row) seen += s.program.term.screen.RowText(row, 1, 80) + "\n";
  };
  return &seen;
}

// A save cut short between its steps: the next start names what it left,
// in a window before the directory can be saved over it, and on standard
// error when the start-up ends there.
TEST(Rescue, TheNextStartNamesWhatACutShortSaveLeft) {
  {
    Session s;
    std::string seen;
    WatchScreen(s, seen);
    s.host.dir.Write("KOLTER.DRX", kAlphaEdited);
    fs::rename(s.Path("KOLTER.FON"), s.Path("KOLTER.BAQ"));
    // Esc for the notice, then for the two messages; no new directory is
    // offered while what the save left stands there.
    const int code = s.Run("{Esc}{Esc}{Esc}", 0);
    EXPECT_NE(seen.find(" Save Cut Short "), std::string::npos);
    EXPECT_EQ(seen.find(" New Directory "), std::string::npos);
    EXPECT_EQ(code, 3) << s.errors() << "|" << s.kept.standardOutput;
    const std::string dir;  // as the name was given
    EXPECT_NE(s.errors().find("drx: " + dir + "KOLTER.FON is not there; a save cut short left " +
                              dir + "KOLTER.DRX (the directory as saved, whole) and " + dir +
                              "KOLTER.BAQ (the directory before it); " + dir +
                              "KOLTER.DRX is the newer\n"),
              std::string::npos)
        << s.errors();
    EXPECT_NE(s.errors().find("mv " + dir + "KOLTER.DRX " + dir + "KOLTER.FON"), std::string::npos)
        << s.errors();
  }
  {
    Session s;
    std::string seen;
    WatchScreen(s, seen);
    s.host.dir.Write("KOLTER.DRX", kAlphaEdited);
    EXPECT_EQ(s.Run("{Esc}", 0), 129);
    EXPECT_NE(seen.find("KOLTER.DRX, a whole directory newer than KOLTER.FON, was left"),
              std::string::npos)
        << seen;
    // Told at the start, it is not told again at the end, when a save may
    // have replaced it.
    EXPECT_EQ(s.errors().find("KOLTER.DRX"), std::string::npos) << s.errors();
    EXPECT_EQ(Label(Read(s.Path("KOLTER.DRX"))), Label(kAlphaEdited));
    EXPECT_NE(s.program.dirs.currentFon, nullptr);
  }
}

// The signal comes while a save waits at its question (too little room:
// may the .FON go?): the rescue writes its own file and touches none of
// the save's.
TEST(Rescue, DuringASaveTouchesNothingOfTheSave) {
  Session s;
  s.files.SetFreeSpace(100);
  EXPECT_EQ(s.Run("RZZZ{Esc}XYY", SIGTERM), 143);
  EXPECT_EQ(s.errors(), Kept("KOLTER.FON", "KOLTER-SAVE.FON"));
  EXPECT_EQ(s.Files(),
            (std::vector<std::pair<std::string, std::string>>{
                {"B.FON", "bravo"}, {"KOLTER-SAVE.FON", "alpha edited"}, {"KOLTER.FON", "alpha"}}));
  for (const FaultyDosFiles::Call& call : s.files.log) {
    const bool rescue = call.name.ends_with("-SAVE.FON") || call.name.empty();
    const bool changes =
        call.op != FileOp::Probe && call.op != FileOp::Open && call.op != FileOp::Read &&
        call.op != FileOp::FreeSpace && call.op != FileOp::GetAttr && call.op != FileOp::Seek &&
        call.op != FileOp::ListFolder && call.op != FileOp::Lock && call.op != FileOp::Unlock;
    EXPECT_TRUE(rescue || !changes) << FileOpName(call.op) << " " << call.name;
  }
}

// A signal at the late space question, once the old backup went and the
// .FON got its second name: the old directory never left the .FON's name,
// the .BAQ is the same file, the edits are in the rescue file.
TEST(Rescue, AtTheLateSpaceQuestionTheFonKeepsItsName) {
  Session s;
  s.host.dir.Write("KOLTER.BAQ", kBravo);
  s.files.SetFreeSpace(100);
  EXPECT_EQ(s.Run("RZZZ{Esc}XYY", SIGTERM), 143);
  EXPECT_EQ(s.errors(), Kept("KOLTER.FON", "KOLTER-SAVE.FON"));
  EXPECT_EQ(s.Files(),
            (std::vector<std::pair<std::string, std::string>>{{"B.FON", "bravo"},
                                                              {"KOLTER-SAVE.FON", "alpha edited"},
                                                              {"KOLTER.BAQ", "alpha"},
                                                              {"KOLTER.FON", "alpha"}}));
}

// Before the first rescue file is made, a further signal may end the
// program at once.
TEST(HeapSound, TheHeapChecksOutAndHoldsEveryDirectory) {
  Heap heap(1 << 20);
  auto* fon = HeapNew<FonBuffer>(heap);
  const FonBuffer* loaded[] = {fon, nullptr};
  EXPECT_TRUE(HeapSound(heap, loaded));
  // A directory pointer that is no block of the heap.
  FonBuffer elsewhere;
  const FonBuffer* stray[] = {fon, &elsewhere};
  EXPECT_FALSE(HeapSound(heap, stray));
  // Inside a block but not its start.
  const FonBuffer* inside[] = {
      reinterpret_cast<const FonBuffer*>(reinterpret_cast<const std::uint8_t*>(fon) + 16)};
  EXPECT_FALSE(HeapSound(heap, inside));
  HeapDelete(heap, fon);
  EXPECT_FALSE(HeapSound(heap, loaded)) << "released";
}

// A fault cannot be caught in-process: the run happens in a child, which
// tells its folder before it faults, so that the parent can look in it.
class RescueAfterAFault : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
  void TearDown() override {
    if (!folder.empty()) fs::remove_all(folder);
    std::remove(folderPath.c_str());
    std::remove(errorPath.c_str());
  }
  std::string folderPath = ::testing::TempDir() + "drx_rescue_folder.txt";
  std::string errorPath = ::testing::TempDir() + "drx_rescue_errors.txt";
  fs::path folder;
};

[[noreturn]] void FaultAfterAnEdit(const std::string& folderPath, const std::string& errorPath,
                                   std::function<void(Program&)> fault) {
  if (!std::freopen(errorPath.c_str(), "w", stderr)) std::abort();
  test::FailingFindHarness h;
  h.WriteFile("KOLTER.FON", kAlpha);
  h.program.fault = [&] {
    std::ofstream(folderPath) << h.dir().str();
    fault(h.program);
  };
  h.Run({}, "RZZZ{Esc}F");
  std::exit(3);  // not reached: the signal path ends the process
}

TEST_F(RescueAfterAFault, OnlyWhileTheHeapIsSound) {
  const struct {
    const char* what;
    std::function<void(Program&)> fault;
    bool rescued;
  } cases[] = {
      {"segmentation fault", [](Program&) { std::raise(SIGSEGV); }, true},
      {"arithmetic", [](Program&) { std::raise(SIGFPE); }, true},
      // An abort is memory found damaged (or a check given up on).
      {"abort", [](Program&) { std::abort(); }, false},
      // The directory is no longer a block of the heap (a stray release,
      // damaged records): its bytes may be anything.
      {"directory released",
       [](Program& p) {
         p.heap.Release(p.dirs.firstFon);
         std::raise(SIGSEGV);
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove(folderPath.c_str());
    EXPECT_EXIT(FaultAfterAnEdit(folderPath, errorPath, c.fault), ::testing::ExitedWithCode(1), "");
    folder = Read(folderPath);
    // No ASSERT inside the loop: the child of a later case runs through the
    // earlier ones on its way to its own.
    if (folder.empty()) {
      ADD_FAILURE() << "the child did not tell its folder";
      continue;
    }
    const std::string errors = Read(errorPath);
    EXPECT_TRUE(errors.starts_with(" DRX suffered an embarassing, terminal failure.")) << errors;
    EXPECT_EQ(Label(Read(folder / "KOLTER.FON")), Label(kAlpha));
    if (c.rescued) {
      EXPECT_NE(errors.find(Kept("KOLTER.FON", "KOLTER-SAVE.FON") + "HeapOrg:"), std::string::npos)
          << "the rescue said after the report, before the heap figures: " << errors;
      EXPECT_EQ(Label(Read(folder / "KOLTER-SAVE.FON")), Label(kAlphaEdited));
      EXPECT_EQ(ModeOf(folder / "KOLTER-SAVE.FON"), 0600u);
    } else {
      EXPECT_EQ(errors.find("drx: unsaved changes"), std::string::npos) << errors;
      EXPECT_FALSE(fs::exists(folder / "KOLTER-SAVE.FON"));
    }
    fs::remove_all(folder);
    folder.clear();
  }
}

}  // namespace
}  // namespace drx
