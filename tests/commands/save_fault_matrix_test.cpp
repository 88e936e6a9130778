// Every file step of a save, made to fail alone, and the save stopped at
// every file step as a kill would stop it. For each starting state of the
// disk the save runs once cleanly to learn its steps; then once per step
// with that one call failing (a critical error and an ordinary one), and
// once per step with the program stopped right after it. Each time the
// directory in memory must be as it was, the user must have been told the
// right thing, and each of the .FON, .BAQ and .DRX must hold what it held,
// the old directory or the new one: never a part of one. After every single
// call the .FON's own name holds the old directory or the new one, whole,
// unless the user agreed at a disk-full question to give the old one up.
// Some starting states have another program change or remove the .FON
// after it was loaded: the save asks first, and what it then keeps as the
// old directory is what that program left.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "commands/save.h"
#include "commands_rig.h"
#include "directory/disk_file.h"
#include "directory/record_conversion.h"
#include "host/errno_status.h"

namespace drx::test {
namespace {

namespace fs = std::filesystem;

const std::string kOld =
    FonBytes({Record("OLD ONE", "555-1111"), Record("OLD TWO", "555-2222", 9600)});
const std::string kBak = FonBytes({Record("OLDER BACKUP")});
const std::string kJunk(kFonFileSize, 'j');
const std::string kAbsent = "(no such file)";
const std::string kOutside = FonBytes({Record("WRITTEN ELSEWHERE", "555-3333")});

// The small disk on which, besides, a write that does not fit writes what
// fits and fails as a full disk does.
class SizedDisk : public SmallDisk {
 public:
  using SmallDisk::SmallDisk;
  IoStatus Write(FileHandle h, const void* src, std::size_t bytes, std::size_t* done) override {
    if (capacity >= 0) {
      const auto room = static_cast<std::size_t>(std::max<std::int64_t>(capacity - Used(), 0));
      if (bytes > room) {
        std::size_t written = 0;
        if (room > 0) SmallDisk::Write(h, src, room, &written);
        if (done) *done = written;
        return TransferStatusFromErrno(ENOSPC, true);
      }
    }
    return SmallDisk::Write(h, src, bytes, done);
  }
};

struct Scenario {
  const char* what;
  bool baq;             // an older backup beside the .FON
  std::size_t baqSize;  // its size when there is one
  bool drx;             // a .DRX left from an earlier save
  bool readOnlyBaq;
  std::int64_t spare;  // free bytes at the start; < 0: no limit
  const char* keys;    // the planned answers
  bool saves = true;   // without a fault the save succeeds (else: DiskFull)
  // After the load another program puts a new .FON in its place, or
  // removes it.
  enum Outside { Untouched, Replaced, Removed } outside = Untouched;
};

void PrintTo(const Scenario& c, std::ostream* os) { *os << c.what; }

enum class Outcome { Saved, Failed, Abandoned, Killed };

// What stops the program at a file call, as a kill or a power cut would.
struct Killed {};

// What the fault rig runs on, made before the layer's parts: the sized disk
// with faults on top.
struct FaultRigHost {
  FaultRigHost()
      : terminal(25),
        sized(host.files, host.dir.path()),
        // As a DosFiles: the wrapper's copy constructor would take the
        // sized disk's place and leave it out of the calls.
        disk(static_cast<DosFiles&>(sized)) {}
  FakeHost host;
  TappedTerminal terminal;
  SizedDisk sized;
  FaultyDosFiles disk;
};

// The save on the commands layer, over the sized disk with faults on top;
// the files are noted as each message shows.
struct FaultRig : FaultRigHost, CommandsLayer {
  FaultRig() : CommandsLayer(HostServices{&terminal, &host.clock, &disk, &host.heap}) {
    // The answers are noted as they are given, so that a look at the disk
    // between two file calls knows whether the user has agreed yet.
    // Which question each answer was given to ("" for none).
    terminal.onByte = [this](std::uint8_t b) {
      answers.emplace_back(QuestionShown(ui.term.screen), static_cast<char>(b));
    };
  }
  void ShowMessage(Message m) override {
    if (recording) atMessage.push_back(Disk());
    CommandsLayer::ShowMessage(m);
  }

  std::vector<std::pair<std::string, char>> answers;
  std::vector<std::map<std::string, std::string>> atMessage;  // the files as each message shows

  std::string Path(const char* ext) const {
    return (host.dir.path() / ("KOLTER." + std::string(ext))).string();
  }
  bool Exists(const char* ext) const { return fs::exists(fs::symlink_status(Path(ext))); }
  std::string Read(const char* ext) const { return host.dir.Read("KOLTER." + std::string(ext)); }
  std::map<std::string, std::string> Disk() const {
    std::map<std::string, std::string> files;
    for (const char* ext : {"FON", "BAQ", "DRX"}) files[ext] = Exists(ext) ? Read(ext) : kAbsent;
    return files;
  }
};

std::string NewImage(FaultRig& r) {
  std::string image;
  for (int n = 1; n <= kEntries; ++n) {
    const FonRecord rec = EntryLineToRecord(r.s.dirs.Current().Entry(n),
                                            r.s.config.dateFormat.View(), r.s.config.currentYear);
    image.append(reinterpret_cast<const char*>(rec.bytes.data()), rec.bytes.size());
  }
  return image;
}

struct Fault {
  FileOp op;
  int err;
  int nth;
  std::string name;  // the call's name; "" for the calls on the open .DRX
  bool shortWrite = false;
  std::string Describe() const {
    std::ostringstream os;
    if (shortWrite) return "a write that stops after 1000 bytes";
    os << FileOpName(op) << " #" << nth << " " << fs::path(name).filename().string() << " errno "
       << err;
    return os.str();
  }
};

struct SaveRun {
  Outcome outcome = Outcome::Saved;
  std::vector<Message> messages;
  std::vector<unsigned> codes;
  std::vector<std::pair<std::string, char>> answers;
  std::map<std::string, std::string> before, after;           // ext -> bytes, or kAbsent
  std::vector<std::map<std::string, std::string>> atMessage;  // the files as each message shows
  std::string newImage;
  std::vector<FaultyDosFiles::Call> log;
  IoStatus faultStatus = 0;  // what the failed call returned
  bool unplanned = false;    // a question beyond the planned answers
  bool gaveUp = false;       // the user agreed to give the old directory up
  std::string killedAfter;   // the call the program stopped after
  std::string notice;        // what the next start says of the files left
};

// Sets up the scenario, saves once with the fault (if any), and checks what
// must hold whatever the fault: memory, heap and windows as they were, and
// each file whole.
bool GaveUpOldFile(const std::vector<std::pair<std::string, char>>& answers) {
  for (const auto& [question, answer] : answers)
    if ((question == "full FON" || question == "full BAQ") && (answer == 'y' || answer == 'Y'))
      return true;
  return false;
}

// The calls that change the disk: a kill after any other leaves the disk as
// the one before it did.
bool ChangesTheDisk(FileOp op) {
  switch (op) {
    case FileOp::Probe:
    case FileOp::Open:
    case FileOp::Read:
    case FileOp::Seek:
    case FileOp::GetAttr:
    case FileOp::FreeSpace:
    case FileOp::Lock:
    case FileOp::Unlock: return false;
    default: return true;
  }
}

// killAt: the number of the disk-changing file call after which the
// program stops (0: never).
SaveRun Save(const Scenario& c, const Fault* fault, const std::string& policy, int killAt = 0) {
  SaveRun run;
  FaultRig r;
  r.host.dir.Write("KOLTER.FON", kOld);
  EXPECT_TRUE(LoadDirectory(r.s.load, "KOLTER.FON", true));
  std::memcpy(&r.s.dirs.Current().Entry(1)[el::kName], "NEW", 3);
  std::memcpy(&r.s.dirs.Current().Entry(150)[el::kName], "ADDED AT 150", 12);
  SetChanged(r.s.dirs.Current());
  if (c.outside == Scenario::Replaced) {
    r.host.dir.Write("KOLTER.NEW", kOutside);
    fs::rename(r.host.dir.path() / "KOLTER.NEW", r.host.dir.path() / "KOLTER.FON");
  } else if (c.outside == Scenario::Removed) {
    fs::remove(r.host.dir.path() / "KOLTER.FON");
  }
  if (c.baq) r.host.dir.Write("KOLTER.BAQ", kBak.substr(0, c.baqSize));
  if (c.drx) r.host.dir.Write("KOLTER.DRX", kJunk);
  if (c.readOnlyBaq) ::chmod(r.Path("BAQ").c_str(), 0444);
  if (c.spare >= 0) r.sized.capacity = r.sized.Used() + c.spare;
  run.before = r.Disk();
  run.newImage = NewImage(r);

  if (fault && fault->shortWrite) {
    r.disk.ShortTransfer(FileOp::Write, 1000);
  } else if (fault) {
    r.disk.FailCall(fault->op, fault->err, fault->nth, fault->name);
  }
  r.disk.log.clear();
  r.terminal.Type(c.keys);
  r.terminal.onInputEmpty = [&] {
    run.unplanned = true;
    r.terminal.Type(policy);
  };

  // After every call: the .FON's name holds the old directory (what it held
  // before, nothing when nothing was there) or the new one, whole; after
  // the user agreed to give the old one up, no name holds a part of one
  // either, and the new one may for a while be in memory only.
  int calls = 0;
  r.disk.afterCall = [&](const FaultyDosFiles::Call& call) {
    const std::map<std::string, std::string> now = r.Disk();
    const std::string& fonNow = now.at("FON");
    const std::string step = FileOpName(call.op) + (" " + call.name + call.handleName);
    if (GaveUpOldFile(r.answers)) {
      EXPECT_TRUE(fonNow == kAbsent || fonNow == run.before.at("FON") || fonNow == run.newImage)
          << "after " << step << " the .FON holds a part of a directory";
    } else {
      EXPECT_TRUE(fonNow == run.before.at("FON") || fonNow == run.newImage)
          << "after " << step << " the .FON holds neither the old directory nor the new one";
    }
    if (ChangesTheDisk(call.op) && ++calls == killAt) {
      run.killedAfter = step;
      throw Killed{};
    }
  };

  const FonBuffer& fon = r.s.dirs.Current();
  const auto lines = fon.lines;
  const auto colours = fon.lineColours;
  const std::string fullName(fon.fullName.View());
  const std::size_t heapFree = r.s.heap.MemAvail();
  bool saved = false;
  try {
    saved = SaveDirectory(r.s);
    run.outcome = saved ? Outcome::Saved : Outcome::Failed;
  } catch (const ReturnToMainLoopSignal&) {
    run.outcome = Outcome::Abandoned;
  } catch (const Killed&) {
    run.outcome = Outcome::Killed;
  }
  r.disk.afterCall = nullptr;
  run.gaveUp = GaveUpOldFile(r.answers);
  // What the next start says of what the save left: a whole .DRX is named
  // whenever it is newer than the .FON or the .FON is gone.
  run.notice = LeftoverNotice(r.host.files, r.Path("FON"));

  EXPECT_TRUE(SameLines(fon.lines, lines)) << "the directory in memory changed";
  EXPECT_EQ(fon.lineColours, colours);
  EXPECT_EQ(fon.fullName.View(), fullName);
  // Left in the .DRX by a failed rename, the new contents are not yet the
  // file's: the directory stays changed.
  const bool inPlace = saved && std::find(r.messages.begin(), r.messages.end(),
                                          Message::FonRenameFailed) == r.messages.end();
  EXPECT_EQ(fon.changed, !inPlace);
  // (A file another program replaced stays locked while it is the one
  // loaded.)
  if (c.outside == Scenario::Untouched) {
    EXPECT_EQ(r.disk.HeldByErasedFiles(), 0) << "a descriptor of an erased file is still open";
  }
  EXPECT_EQ(r.s.heap.MemAvail(), heapFree) << "the save kept heap memory";
  EXPECT_TRUE(r.s.heap.CheckConsistent());
  EXPECT_TRUE(r.s.ui.toolkit.windowStack.empty()) << "a question's window stayed up";

  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(r.host.dir.path()))
    if (!e.is_directory()) names.insert(e.path().filename().string());
  for (const std::string& name : names)
    EXPECT_TRUE(name == "KOLTER.FON" || name == "KOLTER.BAQ" || name == "KOLTER.DRX")
        << "a stray file " << name;
  run.after = r.Disk();
  auto whole = [&](const std::map<std::string, std::string>& files, const char* when) {
    for (const auto& [ext, now] : files)
      EXPECT_TRUE(now == kAbsent || now == run.before[ext] || now == run.before["FON"] ||
                  now == run.newImage ||
                  // a kill while the .DRX or a backup copy is being written
                  (run.outcome == Outcome::Killed && ext != "FON"))
          << "KOLTER." << ext << " holds a mixture (" << now.size() << " bytes) " << when;
  };
  whole(run.after, "at the end");
  run.atMessage = r.atMessage;
  for (const auto& files : run.atMessage) whole(files, "while a message is shown");
  run.messages = r.messages;
  run.codes = r.codes;
  run.answers = r.answers;
  run.log = r.disk.log;
  if (fault && !fault->shortWrite) {
    int n = 0;
    for (const auto& call : run.log)
      if (call.op == fault->op && call.name == fault->name && ++n == fault->nth)
        run.faultStatus = call.status;
  }
  return run;
}

// What the user must have been told when this step alone failed, for the
// steps whose failure has a message of its own; nothing for the others.
// `call` is the step in the clean run; a handle's steps are told apart by
// the file the handle is of.
std::optional<std::vector<Message>> MessagesFor(const Fault& f, const SaveRun& clean,
                                                const FaultyDosFiles::Call& call, std::size_t at) {
  using M = Message;
  if (f.shortWrite) return std::vector<M>{M::TempWriteFailed, M::TempSaveFailed};
  const std::string& file = call.name.empty() ? call.handleName : call.name;
  const bool drx = file.ends_with(".DRX");
  std::size_t linked = clean.log.size();
  for (std::size_t i = 0; i < clean.log.size(); ++i)
    if (clean.log[i].op == FileOp::Link) linked = i;
  switch (f.op) {
    case FileOp::Create: return std::vector<M>{M::TempCreateFailed, M::TempSaveFailed};
    case FileOp::Write:
    case FileOp::Sync: return std::vector<M>{M::TempWriteFailed, M::TempSaveFailed};
    case FileOp::Close:
      // The change check's own reading of the .FON may fail to close: it
      // has read what it needed.
      if (!drx) return std::nullopt;
      return std::vector<M>{M::TempCloseFailed, M::TempSaveFailed};
    case FileOp::Replace: return std::vector<M>{M::FonRenameFailed};
    // Owner, mode and the folder's sync are the host's best effort.
    case FileOp::SetOwner:
    case FileOp::SetMode:
    case FileOp::SyncDir: return clean.messages;
    case FileOp::Erase:
      // The old backup's erase before the backup is made has its message;
      // the erases of a leftover .DRX and for space later are allowed to fail.
      if (file.ends_with(".BAQ") && at < linked) return std::vector<M>{M::BackupEraseFailed};
      return std::nullopt;
    default: return std::nullopt;
  }
}

const Scenario kScenarios[] = {
    {"RoomWithBackup", true, kFonFileSize, false, false, -1, ""},
    {"RoomFonOnly", false, 0, false, false, -1, ""},
    {"RoomLeftoverDrx", true, kFonFileSize, true, false, -1, ""},
    {"ReadOnlyBackup", true, kFonFileSize, false, true, -1, "y"},
    {"ShortWithBackup", true, kFonFileSize, false, false, 10000, ""},
    {"ShortLeftoverDrx", true, kFonFileSize, true, false, 1000, ""},
    {"ShortFonOnlyGivenUp", false, 0, false, false, 10000, "y"},
    {"ShortTinyBackupGivenUp", true, 100, false, false, 10000, "y"},
    // The old .FON, become the backup, is not given up for space: the save
    // fails with DiskFull and puts it back.
    {"ShortTinyBackupKept", true, 100, false, false, 10000, "n", false},
    {"ShortTinyBackupKeptEsc", true, 100, false, false, 10000, "{Esc}", false},
    // The changed-file question answered Yes: the file another program
    // wrote becomes the backup; with the file gone, the save makes it anew.
    {"ChangedOnDiskReplaced", true, kFonFileSize, false, false, -1, "y", true, Scenario::Replaced},
    {"ChangedOnDiskShortGivenUp", false, 0, false, false, 10000, "yy", true, Scenario::Replaced},
    {"RemovedOnDiskMadeAnew", true, kFonFileSize, false, false, -1, "y", true, Scenario::Removed},
};

class SaveFaultMatrix : public ::testing::TestWithParam<Scenario> {};

TEST_P(SaveFaultMatrix, EveryStepFailingAlone) {
  const Scenario& c = GetParam();
  const SaveRun clean = Save(c, nullptr, "y");
  ASSERT_FALSE(clean.unplanned);
  if (c.outside != Scenario::Untouched) {
    ASSERT_FALSE(clean.answers.empty());
    ASSERT_EQ(clean.answers.front().first, c.outside == Scenario::Replaced ? "changed" : "removed");
  }
  if (c.outside == Scenario::Replaced && c.spare < 0) {
    ASSERT_EQ(clean.after.at("BAQ"), kOutside);
  }
  if (c.saves) {
    ASSERT_EQ(clean.outcome, Outcome::Saved);
    ASSERT_TRUE(clean.messages.empty());
    ASSERT_EQ(clean.after.at("FON"), clean.newImage);
  } else {
    ASSERT_EQ(clean.outcome, Outcome::Failed);
    ASSERT_EQ(clean.messages, std::vector<Message>{Message::DiskFull});
    ASSERT_TRUE(SameImage(clean.after.at("FON"), clean.before.at("FON")));
    ASSERT_EQ(clean.after.at("DRX"), kAbsent);
  }

  std::vector<Fault> faults;
  std::map<std::pair<FileOp, std::string>, int> seen;
  for (std::size_t i = 0; i < clean.log.size(); ++i) {
    const auto& call = clean.log[i];
    const int nth = ++seen[{call.op, call.name}];
    for (int err : {EIO, call.op == FileOp::Write ? ENOSPC : EACCES})
      faults.push_back({call.op, err, nth, call.name});
  }
  if (seen.count({FileOp::Write, ""})) faults.push_back({FileOp::Write, 0, 0, "", true});

  int runs = 0;
  for (const Fault& f : faults) {
    std::size_t at = 0;
    int n = 0;
    for (std::size_t i = 0; i < clean.log.size(); ++i)
      if (clean.log[i].op == f.op && clean.log[i].name == f.name && ++n == f.nth) at = i;
    const std::optional<std::vector<Message>> told = MessagesFor(f, clean, clean.log[at], at);
    for (const std::string policy : {"y", "n", "{Esc}"}) {
      SCOPED_TRACE(f.Describe() + ", unplanned questions answered " + policy);
      const SaveRun run = Save(c, &f, policy);
      ++runs;
      const bool gaveUp = run.gaveUp;
      const auto& after = run.after;
      const std::string& old = run.before.at("FON");  // the old directory: what the .FON held

      if (f.op == FileOp::Link) {
        // A refused second name is answered with a copy, which takes room:
        // on a short disk it may not fit (the backup step failing), or
        // leave too little for the new file.
        using M = Message;
        const std::vector<std::vector<M>> allowed = {
            clean.messages, {M::BackupRenameFailed}, {M::DiskFull}};
        EXPECT_NE(std::find(allowed.begin(), allowed.end(), run.messages), allowed.end())
            << "told " << ::testing::PrintToString(run.messages);
      }
      if (told) {
        EXPECT_EQ(run.messages, *told);
        // The message that names the step shows the status the step gave.
        if (!f.shortWrite && !told->empty() && *told != std::vector<Message>{Message::DiskFull}) {
          ASSERT_FALSE(run.codes.empty());
          EXPECT_EQ(run.codes.front(), run.faultStatus);
        }
      }
      switch (run.outcome) {
        case Outcome::Saved:
          if (!run.messages.empty() && run.messages.back() == Message::FonRenameFailed) {
            EXPECT_EQ(after.at("DRX"), run.newImage)
                << "FonRenameFailed without the new file in the .DRX";
            if (!gaveUp) {
              EXPECT_TRUE(SameImage(after.at("FON"), old));
            }
            EXPECT_NE(run.notice.find("KOLTER.DRX"), std::string::npos)
                << "the next start does not name the .DRX";
          } else {
            EXPECT_TRUE(run.messages.empty());
            EXPECT_EQ(after.at("FON"), run.newImage) << "saved, yet the .FON is not the new file";
          }
          break;
        case Outcome::Failed: {
          ASSERT_FALSE(run.messages.empty()) << "a failed save told the user nothing";
          const Message last = run.messages.back();
          EXPECT_TRUE(last == Message::DiskFull || last == Message::BackupRenameFailed ||
                      last == Message::TempSaveFailed || last == Message::BackupEraseFailed)
              << "ended with " << last;
          if (!gaveUp) {
            EXPECT_TRUE(SameImage(after.at("FON"), old))
                << "the old directory is not under its own name, and the user never agreed";
            for (const auto& files : run.atMessage)
              EXPECT_EQ(files.at("FON"), old) << "a message shown without the old directory";
          }
          break;
        }
        case Outcome::Abandoned:
          for (const char* ext : {"FON", "BAQ", "DRX"})
            EXPECT_TRUE(SameImage(after.at(ext), run.before.at(ext)))
                << "an abandoned save changed the ." << ext;
          break;
        case Outcome::Killed: ADD_FAILURE() << "no kill was asked for"; break;
      }
      if (!run.unplanned) break;  // the other answers would go the same way
    }
  }
  std::printf("save fault matrix, %s: %zu file steps, %zu faults injected, %d saves run\n", c.what,
              clean.log.size(), faults.size(), runs);
}

// The program stopped right after each file call in turn (a kill, a power
// cut once the call is on the disk): what the disk holds then, and what the
// next start says of it.
TEST_P(SaveFaultMatrix, KilledAfterEveryStep) {
  const Scenario& c = GetParam();
  const SaveRun clean = Save(c, nullptr, "y");
  const auto changing = std::count_if(clean.log.begin(), clean.log.end(),
                                      [](const auto& call) { return ChangesTheDisk(call.op); });
  ASSERT_GT(changing, 2);
  for (int n = 1; n <= changing; ++n) {
    const SaveRun run = Save(c, nullptr, "y", n);
    SCOPED_TRACE("killed after call " + std::to_string(n) + ", " + run.killedAfter);
    ASSERT_EQ(run.outcome, Outcome::Killed);
    const auto& after = run.after;
    const std::string& old = run.before.at("FON");
    const auto whole = [&](const char* ext) {
      return after.at(ext) == run.newImage || (after.at(ext) == old && old != kAbsent);
    };
    if (!run.gaveUp) {
      EXPECT_TRUE(after.at("FON") == old || after.at("FON") == run.newImage);
    } else if (!whole("FON") && !whole("BAQ") && !whole("DRX")) {
      // Only in memory, which the rescue writes out: the old directory was
      // given up and the new one is on its way to the .DRX.
      EXPECT_TRUE(run.killedAfter.starts_with("Erase") ||
                  run.killedAfter.find("KOLTER.DRX") != std::string::npos);
    }
    if (after.at("FON") == kAbsent && (after.at("DRX") == run.newImage || whole("BAQ"))) {
      EXPECT_NE(run.notice.find("/KOLTER.FON is not there"), std::string::npos) << run.notice;
    }
    if (after.at("FON") == old && old != kAbsent && after.at("DRX") == run.newImage) {
      EXPECT_NE(run.notice.find("KOLTER.DRX, a whole directory newer than"), std::string::npos)
          << run.notice;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Save, SaveFaultMatrix, ::testing::ValuesIn(kScenarios),
                         [](const auto& info) { return std::string(info.param.what); });

// The matrix above only means something if the save makes every kind of
// file step: existence tests, free space, attributes, the change check's
// reading, erase, the link, the replacing rename, create, write, owner and
// mode, close, both syncs and the lock given up for space.
TEST(SaveFaultMatrix, TheSavesTakeEveryKindOfFileStep) {
  std::set<std::string> steps;
  for (const Scenario& c : kScenarios)
    for (const auto& call : Save(c, nullptr, "y").log) {
      std::string step = FileOpName(call.op);
      if (call.op == FileOp::Rename || call.op == FileOp::Replace)
        step += fs::path(call.name).extension().string();
      steps.insert(step);
    }
  for (const char* step :
       {"Probe", "FreeSpace", "GetAttr", "SetAttr", "Erase", "Open", "Read", "Link", "Replace.DRX",
        "Create", "Write", "Sync", "SetOwner", "SetMode", "Close", "SyncDir", "Unlock", "Lock"})
    EXPECT_TRUE(steps.count(step)) << step;
  // A rename that moves the .FON aside would leave its name empty.
  EXPECT_FALSE(steps.count("Rename.FON"));
}

}  // namespace
}  // namespace drx::test
