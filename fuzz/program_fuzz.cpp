// The whole program from a small script: a few bytes set up the folder,
// the disk and the terminal and choose which file calls fail and how; the
// rest are keys and what else a terminal sends (cursor reports, colour and
// status replies, pastes, resizes, a stop, an ending signal) and what other
// programs do to the files between keys.
//
// After every call that can change the disk, and before every byte the
// program reads:
// - each loaded directory exists whole under its .FON name, either as it
//   was before (as loaded, last saved, or last written by another program)
//   or as it is in memory now. Only once the user has agreed to give a file
//   up for space may it stand whole under the .DRX or .BAQ name instead, or
//   be in memory alone while the .DRX is written (or once a failed call has
//   left no way to write it);
// - every other file keeps its bytes: no rescue file, no temporary file
//   goes over a file that stood there, and only files the program made
//   itself go away;
// - a save that replaces a file another program rewrote (other bytes,
//   whatever its times say) has asked first.
// When the run ends by a signal or the end of the input, every directory
// with unsaved changes is in the rescue file the program names (and among
// the rescues the next start finds), or the program says it lost it
// because a call failed or the disk was full; the exit code is the
// signal's; an internal failure is a fault whatever the input.
//
// The script's layout: program_seeds.py, which writes the seeds by name.
//
// Each run is a fresh folder and program on a fake clock, so a run is the
// same every time.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/program.h"
#include "app/rescue.h"
#include "base/cp437.h"
#include "base/dos_names.h"
#include "directory/fon_image.h"
#include "fuzz_support.h"
#include "host/fatal_signals.h"
#include "host/host_paths.h"
#include "support/fake_host.h"
#include "support/faulty_files.h"
#include "terminal/key_reader.h"

namespace drx::fuzz {
namespace {

namespace fs = std::filesystem;

// The sample files the build makes, read once.
const std::string& Sample(const std::string& name) {
  static std::map<std::string, std::string> cache;
  auto it = cache.find(name);
  if (it == cache.end()) {
    std::ifstream in(std::string(DRX_BINARY_DIR) + "/" + name, std::ios::binary);
    it = cache.emplace(name, std::string(std::istreambuf_iterator<char>(in), {})).first;
    // The build's "sample" target makes them.
    FUZZ_CHECK(!it->second.empty());
  }
  return it->second;
}

// The sample with entry 1's name changed: another directory, or another
// program's rewrite of this one.
std::string Altered(std::string bytes, char mark) {
  if (bytes.size() == kFonFileSize && bytes[0] > 0) bytes[1] = mark;
  return bytes;
}

// A directory deep in folders, whose name is too long to show whole.
constexpr const char* kDeepName =
    "SUB/A-LONG-FOLDER-NAME-FOR-DRX/AND-ANOTHER-INSIDE-IT/ANOTHER.ONE/DIAL.FON";

// The calls a fault may hit, and how they fail.
constexpr FileOp kFaultOps[] = {
    FileOp::Create,  FileOp::CreateNew, FileOp::Write,    FileOp::Sync,      FileOp::Close,
    FileOp::SetAttr, FileOp::Erase,     FileOp::Rename,   FileOp::SyncDir,   FileOp::Open,
    FileOp::Read,    FileOp::Probe,     FileOp::GetAttr,  FileOp::FreeSpace, FileOp::Lock,
    FileOp::Replace, FileOp::Link,      FileOp::SetOwner, FileOp::SetMode,   FileOp::PrivateFolder,
};
constexpr int kFaultErrnos[] = {ENOSPC, EIO, EACCES, EPERM, EXDEV, EINTR};
// Which files a fault counts: any, or those whose name ends so.
const char* const kFaultNames[] = {"", ".FON", ".DRX", ".BAQ", "-SAVE.FON", ".CNF"};

// Keys and short key scripts (the syntax of scripted_terminal.h): the
// commands, EDIT mode, the answers to the questions, the file names the
// prompts take, and a few whole steps that reach a save quickly.
const char* const kTokens[] = {
    // clang-format off
    "C", "M", "E", "I", "P", "K", "D", "S", "F", "A", "W", "O", "L", "Q", "R", "X", "U", "Z", "H",
    "{^U}", "{F1}", "{F2}", "{F3}", "{F4}", "{F5}", "{F6}", "{F7}", "{F8}", "{F9}", "{F10}",
    "{Up}", "{Down}", "{Left}", "{Right}", "{PgUp}", "{PgDn}", "{Home}", "{End}", "{Tab}",
    "{S-Tab}", "{C-PgUp}", "{C-PgDn}", "{C-Left}", "{C-Right}", "{C-Home}", "{C-End}", "{Enter}",
    "{Esc}", "{Del}", "{Ins}", "{Bksp}", "{Alt-H}", "{Alt-C}", "{Alt-M}", "{Alt-E}", "{Alt-I}",
    "{Alt-P}", "{Alt-K}", "{Alt-D}", "{Alt-S}", "{Alt-F}", "{Alt-A}", "{Alt-W}", "{Alt-O}",
    "{Alt-U}", "{Alt-L}", "{Alt-Q}", "{Alt-X}", "{S-F1}", "{A-F1}",
    "y", "n", "Y", "N", "p", "b", "1", "2", "3", " ", "a", "Z", "7", "0", "-", ".", "/", "(", "9",
    "\x84", "\xE1", "{^Y}", "{^T}", "{^W}",
    "SECOND.FON{Enter}", "KOLTER.FON{Enter}", "NOSUCH{Enter}", "kolter-save{Enter}",
    "second{Enter}", "harbor{Enter}", "{End}{Bksp}",
    // Whole steps: an edit, then the ways a save starts.
    "RZZZ{Esc}", "R{Down}9{Esc}", "Xyy", "Xy", "Xn", "Qyy", "Qy", "L{Enter}ny", "L{Enter}yy",
    "LSECOND.FON{Enter}y", "LSECOND.FON{Enter}n", "Wy", "{Wait}", "{Esc}{Wait 40}",
    "LSUB\\A-LONG-FOLDER-NAME-FOR-DRX\\AND-ANOTHER-INSIDE-IT\\ANOTHER.ONE\\DIAL.FON{Enter}y",
    "Lsub/a-long-folder-name-for-drx/and-another-inside-it/another.one/dial{Enter}n", "LSUB{Enter}", "L.{Enter}",
    // clang-format on
};
constexpr int kTokenCount = static_cast<int>(std::size(kTokens));

// What terminals send besides keys.
const char* const kReplies[] = {
    // clang-format off
    "\x1b]11;rgb:0000/0000/0000\x1b\\", "\x1b]10;rgb:ffff/ffff/ffff\x07", "\x1b]4;1;rgb:cd/00/00\x07",
    "\x1bP1$r0m\x1b\\", "\x1bP>|xterm(367)\x1b\\", "\x1bP0$r\x1b\\", "\x1b_Gi=31;OK\x1b\\",
    "\x1bXsos text\x1b\\", "\x1b^pm text\x1b\\", "\x1b[?1;2c", "\x1b[>41;367;0c", "\x1b[?62;22c",
    "\x1b[0n", "\x1b[?2004;1$y", "\x1b[200~text\x1b]11;rgb:0/0/0\x07more\x1b[201~",
    "\x1b[200~a\x1b[200~inner\x1b[201~rest\x1b[201~", "\x1b[200~unended",
    "\x1b[97;5u", "\x1b[120;3u", "\x1b[27;5;100~", "\x1b[13;2u", "\x1b[1;5P", "\x1b[M !!",
    "\x1b[<0;10;5M", "\x1b[I", "\x1b[O", "\x1bOA", "\x1b[[A", "\x1b[11~", "\x1b[25~", "\x1b[2$",
    "\x1b[5^", "\x1b[0201~", "\x1bP", "\x1bX", "\x1b]", "\xC3\xA9", "\xE2\x82\xAC", "\xFF",
    ("\x9b" "A"), "\x90q\x9c", "\x1b\x1b[A", "\x1b[1;2;3;4;5;6;7;8;9;10A",
    // clang-format on
};

std::string Fold(std::string_view name) { return UpCase437(name); }

// What a file holds; none when there is no regular file at the path.
// Files are read again only when stat says they changed.
class DiskReader {
 public:
  std::optional<std::string> Read(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
      cache_.erase(path);
      return std::nullopt;
    }
    Entry& e = cache_[path];
    if (e.valid && e.ino == st.st_ino && e.size == st.st_size &&
        e.mtime == st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec &&
        e.ctime == st.st_ctim.tv_sec * 1000000000LL + st.st_ctim.tv_nsec)
      return e.bytes;
    std::ifstream in(path, std::ios::binary);
    e.bytes.assign(std::istreambuf_iterator<char>(in), {});
    e.valid = true;
    e.ino = st.st_ino;
    e.size = st.st_size;
    e.mtime = st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
    e.ctime = st.st_ctim.tv_sec * 1000000000LL + st.st_ctim.tv_nsec;
    return e.bytes;
  }
  void Forget() { cache_.clear(); }

 private:
  struct Entry {
    bool valid = false;
    ino_t ino = 0;
    off_t size = 0;
    long long mtime = 0, ctime = 0;
    std::string bytes;
  };
  std::map<std::string, Entry> cache_;
};

class Run;

// The fault-injecting layer with the checks after each call, and a disk of
// a chosen capacity whose free space is what the folder's files leave.
class CheckedDisk : public FaultyDosFiles {
 public:
  CheckedDisk(DosFiles& inner, Run& run, fs::path root)
      : FaultyDosFiles(inner), run_(run), root_(std::move(root)) {}
  std::int64_t capacity = -1;  // < 0: the real figure

  IoStatus Create(std::string_view name, FileHandle* handle) override;
  IoStatus CreateNew(std::string_view name, FileHandle* handle) override;
  IoStatus Write(FileHandle h, const void* src, std::size_t bytes, std::size_t* done) override;
  IoStatus Sync(FileHandle h) override;
  IoStatus Close(FileHandle h) override;
  IoStatus SetAttr(std::string_view name, FileAttr attr) override;
  IoStatus Erase(std::string_view name) override;
  IoStatus Rename(std::string_view from, std::string_view to) override;
  IoStatus Replace(std::string_view from, std::string_view to) override;
  IoStatus Link(std::string_view existing, std::string_view newName) override;
  IoStatus SetOwner(FileHandle h, std::int64_t owner, std::int64_t group) override;
  IoStatus SetMode(FileHandle h, unsigned mode) override;
  IoStatus PrivateFolder(std::string_view path) override;
  IoStatus SyncDir(std::string_view name) override;
  IoStatus Lock(std::string_view name, FileHandle* handle, bool* heldElsewhere) override;
  IoStatus FreeSpace(std::string_view name, std::int64_t* bytes) override;

  // Names the program made in this run, and the ones it still writes.
  std::set<std::string> made;
  std::map<FileHandle, std::string> writing;

 private:
  IoStatus After(IoStatus st);
  Run& run_;
  fs::path root_;
};

// A terminal whose input is the script's events, taken one at a time as
// the program waits for a key, and which answers the start-up's question
// whether it repeats a character.
class EventTerminal : public ScriptedTerminal {
 public:
  EventTerminal(Run& run, int rows, int columns) : ScriptedTerminal(rows, columns), run_(run) {}
  int ReadByte(int timeoutMs) override;
  void Write(std::string_view bytes) override;

  enum ProbeAnswer { NoQuestion, Repeats, DoesNotRepeat, AnswersLate } probe = NoQuestion;
  bool eagerAtStart = false;  // keys typed during the sign-on
  std::string late;           // answers held back until the first key

 private:
  Run& run_;
  bool waitedForKey_ = false;
  long reads_ = 0;
};

// The program with its commands watched (each routine of the command table
// wrapped): a command in progress is where a save runs.
class FuzzProgram : public Program {
 public:
  FuzzProgram(HostServices host, ProgramOutput& output, Run& r) : Program(host, output), run(r) {
    for (std::size_t n = 0; n < kCommands; ++n) {
      std::function<void()>& routine = editor.commandRoutines[n];
      if (routine)
        routine = [this, n, routine = routine] { RunCommand(static_cast<Command>(n), routine); };
    }
  }
  Run& run;
  void RunCommand(Command c, const std::function<void()>& routine);
};

class Run {
 public:
  Run(const std::uint8_t* data, std::size_t size);
  void Go();

  // Called by the parts above.
  void AfterCall(bool failed);
  bool NextEvent();  // false: no events left
  void AtRead();
  void CommandDone(Command c);
  void Closed(const std::string& name, bool ok);
  Program& program() { return *program_; }
  EventTerminal& terminal() { return *terminal_; }

  bool inCommand = false;

 private:
  struct DirState {
    std::optional<std::string> old;  // the contents the .FON holds before a save
    bool consent = false;            // the user agreed to give a file up for space
    bool drxWritten = false;         // since then, the .DRX was closed whole
    bool failedSinceConsent = false;
    bool changedOutside = false;  // another program wrote other bytes DRX has not seen
    bool asked = false;           // the changed-file question came since
    bool whole = true;            // at the last check the .FON held the old or the new
    // Its .FON, .BAQ and .DRX, folded, from the folder; those at the end of
    // a symbolic link that stands at the .FON's name too.
    std::vector<std::string> files;
  };

  void SetUp();
  void ReadFaults();
  void ReadEvents();
  void OutsideChange(std::uint8_t kind);
  void Check(const char* where);
  void CheckEnd(int code);
  [[noreturn]] void Fail(const std::string& what);
  std::string Path(const std::string& programName) const;
  std::string Rel(const fs::path& p) const;
  std::string FoldedRel(const std::string& programName) const {
    return Fold(Rel(Path(programName)));
  }
  std::vector<const FonBuffer*> Loaded() const;
  std::string ImageOf(const FonBuffer& fon);
  DirState& StateOf(const FonBuffer& fon);
  bool SaveName(const std::string& folded) const;

  Input in_;
  std::unique_ptr<test::FakeHost> host_;
  std::unique_ptr<CheckedDisk> disk_;
  std::unique_ptr<EventTerminal> terminal_;
  KeptOutput kept_;
  std::unique_ptr<FuzzProgram> program_;

  struct Event {
    enum Kind { Keys, Bytes, Resize, Stop, Signal, Outside, CursorReport } kind;
    std::string text;
    int a = 0, b = 0;
  };
  std::deque<Event> events_;
  std::vector<std::string> args_;
  std::uint8_t setup_ = 0, diskChoice_ = 0, termChoice_ = 0;
  int faultsPlanned_ = 0;
  bool shortTransfer_ = false;
  bool failedCall_ = false;
  std::map<std::string, DirState> dirs_;      // by folded .FON name
  std::map<std::string, std::string> other_;  // every other file: relative path -> bytes
  DiskReader reader_;
  std::vector<std::string> trail_;  // the last events, for a failure's report
};

// ---------------------------------------------------------------------------

IoStatus CheckedDisk::After(IoStatus st) {
  run_.AfterCall(st != 0);
  return st;
}

IoStatus CheckedDisk::Create(std::string_view name, FileHandle* handle) {
  const IoStatus st = FaultyDosFiles::Create(name, handle);
  if (st == 0) {
    made.insert(std::string(name));
    writing[*handle] = std::string(name);
  }
  return After(st);
}

IoStatus CheckedDisk::CreateNew(std::string_view name, FileHandle* handle) {
  const IoStatus st = FaultyDosFiles::CreateNew(name, handle);
  if (st == 0) {
    made.insert(std::string(name));
    writing[*handle] = std::string(name);
  }
  return After(st);
}

IoStatus CheckedDisk::Write(FileHandle h, const void* src, std::size_t bytes, std::size_t* done) {
  std::size_t written = 0;
  const IoStatus st = FaultyDosFiles::Write(h, src, bytes, &written);
  if (done) *done = written;
  // A short write fails the file as surely as an error.
  run_.AfterCall(st != 0 || written < bytes);
  return st;
}
IoStatus CheckedDisk::Sync(FileHandle h) { return After(FaultyDosFiles::Sync(h)); }
IoStatus CheckedDisk::Close(FileHandle h) {
  const IoStatus st = FaultyDosFiles::Close(h);
  if (auto it = writing.find(h); it != writing.end()) {
    run_.Closed(it->second, st == 0);
    writing.erase(it);
  }
  return After(st);
}
IoStatus CheckedDisk::SetAttr(std::string_view name, FileAttr attr) {
  return After(FaultyDosFiles::SetAttr(name, attr));
}
IoStatus CheckedDisk::Erase(std::string_view name) { return After(FaultyDosFiles::Erase(name)); }
IoStatus CheckedDisk::Rename(std::string_view from, std::string_view to) {
  return After(FaultyDosFiles::Rename(from, to));
}
IoStatus CheckedDisk::Replace(std::string_view from, std::string_view to) {
  return After(FaultyDosFiles::Replace(from, to));
}
IoStatus CheckedDisk::Link(std::string_view existing, std::string_view newName) {
  return After(FaultyDosFiles::Link(existing, newName));
}
IoStatus CheckedDisk::SetOwner(FileHandle h, std::int64_t owner, std::int64_t group) {
  return After(FaultyDosFiles::SetOwner(h, owner, group));
}
IoStatus CheckedDisk::SetMode(FileHandle h, unsigned mode) {
  return After(FaultyDosFiles::SetMode(h, mode));
}
IoStatus CheckedDisk::PrivateFolder(std::string_view path) {
  return After(FaultyDosFiles::PrivateFolder(path));
}
IoStatus CheckedDisk::SyncDir(std::string_view name) {
  return After(FaultyDosFiles::SyncDir(name));
}
IoStatus CheckedDisk::Lock(std::string_view name, FileHandle* handle, bool* heldElsewhere) {
  return After(FaultyDosFiles::Lock(name, handle, heldElsewhere));
}

IoStatus CheckedDisk::FreeSpace(std::string_view name, std::int64_t* bytes) {
  const IoStatus st = FaultyDosFiles::FreeSpace(name, bytes);
  if (st != 0 || capacity < 0) return st;
  std::int64_t used = 0;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root_, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
    if (it->is_regular_file(ec) && !it->is_symlink(ec))
      used += static_cast<std::int64_t>(it->file_size(ec));
  // An erased file that a handle still holds keeps its blocks.
  *bytes = std::max<std::int64_t>(0, capacity - used - HeldByErasedFiles());
  return st;
}

// ---------------------------------------------------------------------------

int EventTerminal::ReadByte(int timeoutMs) {
  run_.AtRead();
  if (++reads_ > 200000) return kEnd;  // a program that will not stop reading ends here
  if (timeoutMs < 0) waitedForKey_ = true;
  const bool takeEvent = timeoutMs < 0 || (eagerAtStart && !waitedForKey_);
  while (input.empty() && !resized && takeEvent && run_.NextEvent()) {
  }
  if (!late.empty() && waitedForKey_) {
    TypeBytes(late);
    late.clear();
  }
  return ScriptedTerminal::ReadByte(timeoutMs);
}

void EventTerminal::Write(std::string_view bytes) {
  // What was sent is not kept: only the questions in it matter here.
  if (probe == NoQuestion) return;
  const RepeatProbe& asked = run_.program().term.repeatProbe;
  std::string answers;
  int n = 0;
  for (std::size_t at = bytes.find("\x1b[6n"); at != std::string_view::npos;
       at = bytes.find("\x1b[6n", at + 1), ++n) {
    const std::optional<Renderer::RepeatQuestion>& q =
        n == 0 ? (asked.ascii ? asked.ascii : asked.other) : asked.other;
    if (!q) continue;
    const int col = probe == DoesNotRepeat ? q->col + 1 : q->col + q->length;
    answers += "\x1b[" + std::to_string(q->row) + ";" + std::to_string(col) + "R";
  }
  if (answers.empty()) return;
  if (probe == AnswersLate) {
    late += answers;
    return;
  }
  for (auto it = answers.rbegin(); it != answers.rend(); ++it)
    input.push_front({false, static_cast<std::uint8_t>(*it)});
}

void FuzzProgram::RunCommand(Command c, const std::function<void()>& routine) {
  run.inCommand = true;
  struct Done {
    Run& run;
    Command c;
    ~Done() { run.CommandDone(c); }
  } done{run, c};
  routine();
}

// ---------------------------------------------------------------------------

Run::Run(const std::uint8_t* data, std::size_t size) : in_(data, size) {}

void Run::SetUp() {
  setup_ = in_.Byte();
  diskChoice_ = in_.Byte();
  termChoice_ = in_.Byte();
  const int rowChoices[] = {25, 50, 24, 43};
  // A heap that holds two directories and their backups, or one so small
  // that the shortage handler gives backups up all the time; either is
  // quick to make afresh for every run.
  const std::size_t heapBytes = (diskChoice_ & 0x80) ? 80u << 10 : 1u << 20;
  host_ = std::make_unique<test::FakeHost>(rowChoices[(termChoice_ >> 4) & 3], heapBytes);
  const test::TempDir& dir = host_->dir;
  // Everything the program could write outside the folder goes inside it.
  host_->SetEnv("HOME", dir.str());
  host_->SetEnv("TMPDIR", (dir.path() / "tmp").string());
  // The first fallback folder of the rescue as the user's settings make it:
  // under XDG_STATE_HOME, under HOME when it is not set or not absolute,
  // or a folder there that is not private or not a folder at all.
  switch ((diskChoice_ >> 3) & 7) {
    case 4: break;
    case 5: host_->SetEnv("XDG_STATE_HOME", "state"); break;
    case 6:
      fs::create_directories(dir.path() / "state" / "drx");
      fs::permissions(dir.path() / "state" / "drx", fs::perms(0755));
      host_->SetEnv("XDG_STATE_HOME", (dir.path() / "state").string());
      break;
    case 7:
      dir.Write("state/drx", "not a folder");
      host_->SetEnv("XDG_STATE_HOME", (dir.path() / "state").string());
      break;
    default: host_->SetEnv("XDG_STATE_HOME", (dir.path() / "state").string()); break;
  }

  dir.Write("KOLTER.FON", Sample("KOLTER.FON"));
  if (setup_ & 0x01) dir.Write("SECOND.FON", Altered(Sample("KOLTER.FON"), 'S'));
  if (setup_ & 0x02) dir.Write("KOLTER.BAQ", Altered(Sample("KOLTER.FON"), 'B'));
  if (setup_ & 0x04)
    dir.Write("KOLTER.DRX", (setup_ & 0x80) ? std::string(100, 'x') : Sample("KOLTER.FON"));
  if (setup_ & 0x08) dir.Write("KOLTER-SAVE.FON", Altered(Sample("KOLTER.FON"), 'R'));
  if ((setup_ & 0x12) == 0x12) fs::permissions(dir.path() / "KOLTER.BAQ", fs::perms(0444));
  if (setup_ & 0x20) dir.Write("KOLTER.CNF", Sample("KOLTER.CNF"));
  if (setup_ & 0x40) args_ = {"kolter"};
  // A directory deep in folders, whose name is too long to show whole.
  dir.Write(kDeepName, Altered(Sample("KOLTER.FON"), 'D'));

  disk_ = std::make_unique<CheckedDisk>(host_->files, *this, dir.path());
  const std::int64_t sample = kFonFileSize;
  std::int64_t used = 0;
  for (auto& e : fs::recursive_directory_iterator(dir.path()))
    if (e.is_regular_file()) used += static_cast<std::int64_t>(e.file_size());
  switch (diskChoice_ & 7) {
    case 4: disk_->capacity = used; break;
    case 5: disk_->capacity = used + sample - 1; break;
    case 6: disk_->capacity = used + sample; break;
    case 7: disk_->capacity = used + 2 * sample; break;
    default: break;
  }
  switch ((diskChoice_ >> 3) & 7) {
    case 1: disk_->ShortTransfer(FileOp::Write, 4096); break;
    case 2: disk_->ShortTransfer(FileOp::Write, 1); break;
    case 3: disk_->ShortTransfer(FileOp::Read, 100); break;
    default: break;
  }
  shortTransfer_ = ((diskChoice_ >> 3) & 7) >= 1 && ((diskChoice_ >> 3) & 7) <= 3;

  terminal_ = std::make_unique<EventTerminal>(*this, rowChoices[(termChoice_ >> 4) & 3],
                                              (diskChoice_ & 0x40) ? 132 : 80);
  terminal_->clock = &host_->clock;
  terminal_->probe = static_cast<EventTerminal::ProbeAnswer>(termChoice_ & 3);
  terminal_->features.askRepeat = terminal_->probe != EventTerminal::NoQuestion;
  if (termChoice_ & 0x04) {
    // A Latin-1 locale: bytes above ASCII are its characters.
    auto latin1 = std::make_shared<EightBitCharset>();
    for (int i = 0; i < 128; ++i) latin1->upper[static_cast<std::size_t>(i)] = 0x80 + i;
    terminal_->features.utf8 = false;
    terminal_->features.eightBit = latin1;
  }
  terminal_->eagerAtStart = termChoice_ & 0x08;
  terminal_->features.monochrome = termChoice_ & 0x80;
  if (termChoice_ & 0x40) {
    // The delays the user gave, as the host reads ESCDELAY.
    const std::string delay = std::to_string(in_.Byte() * 4);
    terminal_->timing = KeyTimingFor(delay);
  }

  program_ = std::make_unique<FuzzProgram>(
      HostServices{terminal_.get(), &host_->clock, disk_.get(), &host_->heap}, kept_, *this);

  // The files that stand at the start and belong to no directory.
  for (auto& e : fs::recursive_directory_iterator(dir.path()))
    if (e.is_regular_file()) {
      const std::string rel = Rel(e.path());
      if (!SaveName(Fold(rel))) other_[rel] = *reader_.Read(e.path().string());
    }
}

void Run::ReadFaults() {
  faultsPlanned_ = in_.Below(4);
  for (int i = 0; i < faultsPlanned_; ++i) {
    const std::uint8_t what = in_.Byte(), how = in_.Byte(), when = in_.Byte();
    const FileOp op = kFaultOps[what % std::size(kFaultOps)];
    const char* name = kFaultNames[(what / std::size(kFaultOps)) % std::size(kFaultNames)];
    disk_->FailCall(op, kFaultErrnos[how % std::size(kFaultErrnos)], 1 + when % 32, name);
  }
}

void Run::ReadEvents() {
  while (!in_.Empty() && events_.size() < 200) {
    const std::uint8_t b = in_.Byte();
    if (b < 0xC0) {
      events_.push_back({Event::Keys, kTokens[b % kTokenCount]});
      continue;
    }
    switch ((b - 0xC0) % 12) {
      case 0: events_.push_back({Event::Bytes, in_.Bytes(1 + in_.Below(96))}); break;
      case 1: {
        // A paste of any bytes, closed or not.
        std::string text = "\x1b[200~" + in_.Bytes(in_.Below(48));
        if (in_.Byte() & 1) text += "\x1b[201~";
        events_.push_back({Event::Bytes, text});
        break;
      }
      case 2: events_.push_back({Event::Bytes, kReplies[in_.Byte() % std::size(kReplies)]}); break;
      case 3: {
        const int row = in_.Byte(), col = in_.Byte();
        events_.push_back({Event::CursorReport, {}, row, col});
        break;
      }
      case 4:
        events_.push_back({Event::Resize, {}, 10 + in_.Below(60), 40 + in_.Below(120)});
        break;
      case 5: events_.push_back({Event::Stop, {}}); break;
      case 6: {
        const int sigs[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
        events_.push_back({Event::Signal, {}, sigs[in_.Below(4)]});
        return;  // the program ends there
      }
      case 7: events_.push_back({Event::Outside, {}, in_.Byte()}); break;
      case 8:
        events_.push_back({Event::Keys, "{Wait " + std::to_string(1 + in_.Byte() * 8) + "}"});
        break;
      case 9: {
        // A key script of the fuzzer's own.
        events_.push_back({Event::Keys, in_.Bytes(1 + in_.Below(12))});
        break;
      }
      default: events_.push_back({Event::Keys, kTokens[in_.Byte() % kTokenCount]}); break;
    }
  }
}

bool Run::NextEvent() {
  if (events_.empty()) return false;
  Event e = std::move(events_.front());
  events_.pop_front();
  trail_.push_back(e.kind == Event::Keys ? e.text : "<event " + std::to_string(e.kind) + ">");
  if (trail_.size() > 24) trail_.erase(trail_.begin());
  EventTerminal& t = *terminal_;
  switch (e.kind) {
    case Event::Keys: t.Type(e.text); break;
    case Event::Bytes: t.TypeBytes(e.text); break;
    case Event::CursorReport:
      t.TypeBytes("\x1b[" + std::to_string(e.a) + ";" + std::to_string(e.b) + "R");
      break;
    case Event::Resize:
      t.rows = e.a;
      t.columns = e.b;
      t.resized = true;
      break;
    case Event::Stop: t.StopAndContinue(); break;
    case Event::Signal:
      t.pendingSignal = e.a;
      t.resized = true;  // the wait is cut short
      break;
    case Event::Outside: OutsideChange(static_cast<std::uint8_t>(e.a)); break;
  }
  return true;
}

// Another program at the files, between two keys.
void Run::OutsideChange(std::uint8_t kind) {
  const fs::path dir = host_->dir.path();
  const char* const names[] = {"KOLTER.FON", "SECOND.FON", "KOLTER.BAQ", "KOLTER.DRX"};
  const std::string name = names[(kind >> 4) & 3];
  const fs::path path = dir / name;
  std::error_code ec;
  const std::optional<std::string> before = reader_.Read(path.string());
  std::vector<std::string> touched = {name};
  auto wrote = [&](const std::string& file, const std::optional<std::string>& now) {
    const std::string folded = Fold(file);
    auto it = dirs_.find(folded);
    if (it != dirs_.end()) {
      if (now != it->second.old) {
        it->second.changedOutside = true;
        it->second.asked = false;
      }
      it->second.old = now;
    } else if (!SaveName(folded)) {
      if (now)
        other_[file] = *now;
      else
        other_.erase(file);
    }
  };
  switch (kind & 8 ? 8 + (kind >> 6) : kind & 7) {
    case 11:
      // A symbolic link in its place, to a copy in another folder: the
      // save goes to the file at the link's end.
      if (before) {
        host_->dir.Write("SUB/LINKED.FON", *before);
        fs::remove(path, ec);
        fs::create_symlink("SUB/LINKED.FON", path, ec);
      }
      break;
    case 8:
      // Cut short, as by a full disk or a copy under way.
      if (before) {
        host_->dir.Write(name, before->substr(0, before->size() / 2));
      }
      break;
    case 9:
      // A folder where the file was.
      fs::remove(path, ec);
      fs::create_directory(path, ec);
      break;
    case 10: host_->dir.Write(name, ""); break;
    case 0:
    case 1: {
      // Rewritten in place with other bytes; with the old time put back
      // (touch -r, cp -p) on odd kinds.
      const auto time = fs::last_write_time(path, ec);
      const std::string bytes = Altered(before.value_or(Sample("KOLTER.FON")), 'a' + kind % 26);
      host_->dir.Write(name, bytes);
      if ((kind & 1) && !ec) fs::last_write_time(path, time, ec);
      break;
    }
    case 2:
      // Touched: the same bytes, a new time.
      if (before) {
        fs::last_write_time(path, fs::file_time_type::clock::now(), ec);
      }
      break;
    case 3: fs::remove(path, ec); break;
    case 4:
      if (before) {
        fs::permissions(path, fs::perms(0444), ec);
      }
      break;
    case 5:
      if (before) {
        fs::permissions(path, fs::perms(0644), ec);
      }
      break;
    case 6:
      // Another file takes the place of the first rescue name.
      host_->dir.Write("KOLTER-SAVE.FON", "another program's file");
      touched.push_back("KOLTER-SAVE.FON");
      break;
    case 7:
      // A backup tool's hard link beside it.
      fs::create_hard_link(path, dir / ("LINK-" + name), ec);
      touched.push_back("LINK-" + name);
      break;
  }
  reader_.Forget();
  // What the files hold now, whatever of the above the disk let happen.
  for (const std::string& file : touched) wrote(file, reader_.Read((dir / file).string()));
  // A rewrite in place shows under every name of the file: what the other
  // files hold now is the other program's doing.
  for (auto it = other_.begin(); it != other_.end();) {
    const std::optional<std::string> now = reader_.Read((dir / it->first).string());
    if (!now) {
      it = other_.erase(it);
      continue;
    }
    it->second = *now;
    ++it;
  }
}

// ---------------------------------------------------------------------------

// Spelt as the folder holds it: a symbolic link is its own name, not its
// target's.
std::string Run::Rel(const fs::path& p) const {
  return p.lexically_normal().lexically_relative(host_->dir.path()).string();
}

std::string Run::Path(const std::string& programName) const {
  const std::optional<std::string> path = HostPath(host_->dir.str(), programName, false);
  return path ? *path : (host_->dir.path() / programName).string();
}

std::vector<const FonBuffer*> Run::Loaded() const {
  std::vector<const FonBuffer*> loaded;
  for (const FonBuffer* f : {program_->dirs.firstFon, program_->dirs.secondFon})
    if (f && !f->fullName.View().empty()) loaded.push_back(f);
  return loaded;
}

std::string Run::ImageOf(const FonBuffer& fon) {
  std::array<std::uint8_t, kFonFileSize> image;
  BuildFonImage(fon, program_->config.dateFormat.View(), program_->config.currentYear, image);
  return std::string(reinterpret_cast<const char*>(image.data()), image.size());
}

Run::DirState& Run::StateOf(const FonBuffer& fon) {
  const std::string name(fon.fullName.View());
  const std::string folded = FoldedRel(name);
  auto it = dirs_.find(folded);
  if (it == dirs_.end()) {
    DirState d;
    d.old = reader_.Read(Path(name));
    d.files = {folded, FoldedRel(ReplaceExtension(name, "BAQ")),
               FoldedRel(ReplaceExtension(name, "DRX"))};
    // From now on its three files are the directory's, not other files.
    std::erase_if(other_, [&](const auto& file) {
      return std::find(d.files.begin(), d.files.end(), Fold(file.first)) != d.files.end();
    });
    it = dirs_.emplace(folded, std::move(d)).first;
  }
  return it->second;
}

bool Run::SaveName(const std::string& folded) const {
  for (const auto& [fon, d] : dirs_)
    if (std::find(d.files.begin(), d.files.end(), folded) != d.files.end()) return true;
  return false;
}

void Run::Fail(const std::string& what) {
  std::fprintf(stderr, "program_fuzz: %s\n  last events:", what.c_str());
  for (const std::string& e : trail_) std::fprintf(stderr, " [%s]", e.c_str());
  std::fprintf(stderr, "\n  calls:");
  const auto& log = disk_->log;
  for (std::size_t i = log.size() > 30 ? log.size() - 30 : 0; i < log.size(); ++i)
    std::fprintf(stderr, " %s(%s)=%u", FileOpName(log[i].op), log[i].name.c_str(), log[i].status);
  std::fprintf(stderr, "\n");
  // The abort is the fuzzer's to catch, not the program's failure report.
  RemoveFatalHandlers();
  std::abort();
}

void Run::AfterCall(bool failed) {
  if (failed) {
    failedCall_ = true;
    for (auto& [name, d] : dirs_)
      if (d.consent) d.failedSinceConsent = true;
  }
  Check("after a file call");
}

void Run::AtRead() {
  if (!program_) return;
  // The question up when the program reads (its window, which a screen
  // too small may not show whole): the next key answers it.
  const ScreenState& shown = program_->screen;
  const bool erase = shown.eraseWindow && shown.eraseWindow->shown;
  const bool changed = shown.changedWindow && shown.changedWindow->shown;
  if (const FonBuffer* current = program_->dirs.currentFon; current && inCommand) {
    DirState& d = StateOf(*current);
    // Taken as agreed as soon as the question is up: what the answer is
    // shows in what the save then does, and a No changes nothing.
    if (erase && !d.consent) {
      d.consent = true;
      d.drxWritten = false;
      d.failedSinceConsent = false;
    }
    if (changed) d.asked = true;
  }
  Check("at a key");
}

void Run::CommandDone(Command c) {
  inCommand = false;
  for (const FonBuffer* f : Loaded()) StateOf(*f);
  // A load reads the file again: what another program wrote is then what
  // DRX knows.
  if (c == Command::LoadNewDirectory)
    for (auto& [name, d] : dirs_) d.changedOutside = false;
  Check("after a command");
  // Once the save is over the file is whole under its name again, unless
  // the disk failed it after the user gave the old one up: then the
  // directory stays in memory alone until a save or the rescue writes it.
  for (auto& [name, d] : dirs_)
    if (d.whole) d.consent = false;
}

void Run::Closed(const std::string& name, bool ok) {
  if (!ok) return;
  for (const FonBuffer* f : Loaded()) {
    DirState& d = StateOf(*f);
    if (d.consent && FoldedRel(name) == FoldedRel(ReplaceExtension(f->fullName.View(), "DRX")))
      d.drxWritten = true;
  }
}

void Run::Check(const char* where) {
  if (!program_) return;
  for (const FonBuffer* f : Loaded()) {
    DirState& d = StateOf(*f);
    const std::string name(f->fullName.View());
    if (std::error_code ec; fs::is_symlink(Path(name), ec)) {
      const std::string target =
          fs::weakly_canonical(Path(name), ec)
              .lexically_relative(fs::weakly_canonical(host_->dir.path(), ec))
              .string();
      for (const std::string& file :
           {target, ReplaceExtension(target, "BAQ"), ReplaceExtension(target, "DRX")})
        if (std::find(d.files.begin(), d.files.end(), Fold(file)) == d.files.end()) {
          d.files.push_back(Fold(file));
          std::erase_if(other_, [&](const auto& known) { return Fold(known.first) == Fold(file); });
        }
    }
    const std::optional<std::string> now = reader_.Read(Path(name));
    d.whole = true;
    if (now == d.old) continue;
    // Built only when the file is not what it was: most calls change
    // nothing of it.
    const std::string image = ImageOf(*f);
    if (now == image) {
      if (d.changedOutside && !d.asked)
        Fail(std::string(where) + ": " + name +
             " was replaced over another program's rewrite without a question");
      d.changedOutside = false;
      d.old = now;
      continue;
    }
    d.whole = false;
    if (d.consent) {
      const auto whole = [&](const std::string& ext) {
        const std::optional<std::string> there = reader_.Read(Path(ReplaceExtension(name, ext)));
        return there && (there == d.old || there == image);
      };
      if (whole("DRX") || whole("BAQ")) continue;
      // In memory alone: while the .DRX is written, or for good once a
      // failed call left no way to write it.
      if (d.failedSinceConsent || !d.drxWritten) continue;
    }
    Fail(std::string(where) + ": " + name + " holds " +
         (now ? std::to_string(now->size()) + " bytes, neither the old directory nor the new"
              : std::string("nothing")));
  }
  // Every other file as it was; only what the program made may go.
  std::set<std::string> seen;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(host_->dir.path(), ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    const std::string rel = Rel(it->path());
    const std::string folded = Fold(rel);
    if (SaveName(folded)) continue;
    bool open = false;
    for (const auto& [h, name] : disk_->writing) open = open || FoldedRel(name) == folded;
    if (open) continue;
    seen.insert(rel);
    const std::optional<std::string> bytes = reader_.Read(it->path().string());
    auto known = other_.find(rel);
    if (known == other_.end()) {
      if (bytes) other_[rel] = *bytes;
    } else if (bytes != known->second) {
      Fail(std::string(where) + ": " + rel + " was written over");
    }
  }
  for (auto it = other_.begin(); it != other_.end();) {
    if (seen.count(it->first) || SaveName(Fold(it->first))) {
      ++it;
      continue;
    }
    bool own = false;
    for (const std::string& m : disk_->made) own = own || FoldedRel(m) == Fold(it->first);
    if (!own) Fail(std::string(where) + ": " + it->first + " was removed");
    it = other_.erase(it);
  }
}

void Run::CheckEnd(int code) {
  const std::string& said = kept_.standardError;
  // An internal failure is a fault of the program's, whatever the input.
  if (code == kExitFailure) Fail("the program failed: " + said);
  // A signal that came ends the program with its own code, during a save
  // too; the end of the input as a hang-up does.
  if (const int sig = terminal_->pendingSignal; sig != 0 && code != 128 + sig)
    Fail("the program ended with " + std::to_string(code) + " after signal " + std::to_string(sig));
  if (code <= 128) return;
  // One line for each changed directory, in the order of their slots (two
  // slots may hold directories of one name).
  std::size_t next = 0;
  for (const FonBuffer* f : Loaded()) {
    if (!f->changed) continue;
    const std::string name(f->fullName.View());
    const std::string head = "drx: unsaved changes to " + name;
    const std::size_t line = said.find(head, next);
    if (line == std::string::npos)
      Fail("the unsaved changes to " + name + " were not rescued: " + said);
    const std::size_t end = said.find('\n', line);
    next = end == std::string::npos ? said.size() : end + 1;
    const std::string told = said.substr(line + head.size(), end - line - head.size());
    if (!told.starts_with(" kept in ")) {
      // Lost only where a call failed or the disk had no room.
      if (told.starts_with(" lost") && (failedCall_ || shortTransfer_ || disk_->capacity >= 0))
        continue;
      Fail("the unsaved changes to " + name + " were not rescued: " + said);
    }
    // Where it went, then the places tried before, if any.
    const std::string rescue = told.substr(9, told.find(" (tried first: ") - 9);
    const std::optional<std::string> bytes = reader_.Read(Path(rescue));
    if (bytes != ImageOf(*f))
      Fail("the rescue file " + rescue + " does not hold the directory: " + said);
    // The next start finds it among the rescues of this directory.
    const std::vector<std::string> found = FindRescues(*disk_, name, FallbackPlaces(*disk_));
    if (std::none_of(found.begin(), found.end(),
                     [&](const std::string& f) { return FoldedRel(f) == FoldedRel(rescue); }))
      Fail("the rescue file " + rescue + " is not among the rescues of " + name + " found");
  }
}

void Run::Go() {
  SetUp();
  ReadFaults();
  ReadEvents();
  if (std::getenv("DRX_FUZZ_TRACE")) {
    std::fprintf(stderr, "set-up %02x %02x %02x, %d faults; events:", setup_, diskChoice_,
                 termChoice_, faultsPlanned_);
    for (const Event& e : events_)
      std::fprintf(
          stderr, " [%s]",
          e.kind == Event::Keys ? e.text.c_str() : ("<" + std::to_string(e.kind) + ">").c_str());
    std::fprintf(stderr, "\n");
  }
  const int code = RunProgram(*program_, args_);
  Check("at the end");
  CheckEnd(code);
  program_.reset();
}

}  // namespace
}  // namespace drx::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // A folder in memory for each run, where there is one: the program
  // syncs every file it writes.
  if (!std::getenv("TMPDIR") && std::filesystem::is_directory("/dev/shm"))
    setenv("TMPDIR", "/dev/shm", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  drx::fuzz::Run run(data, size);
  run.Go();
  return 0;
}
