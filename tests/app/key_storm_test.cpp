// Random keys through the whole program, against the sample directory in a
// temporary folder, with the program's invariants checked between keys:
// entry numbers and length bytes in place, marks as MarksOn says, the undo
// list as long as UndoCount, the heap's free list sound, no window left up
// once a command is over, and after every save the file on disk equal to
// the directory as it was in memory. When the undo list runs back to empty,
// the entries must be those it started from (unless typing, a failed backup
// or the shortage handler left changes no backup holds).
//
// The keys are seeded, so a run is the same every time. DRX_STORM_KEYS sets
// the number of keys (20,000 by default), DRX_STORM_SEED the seed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <optional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "directory/directory.h"
#include "host/host_paths.h"
#include "platform/dos_names.h"
#include "support/harness.h"

namespace drx {
namespace {

class Storm;

// The program with its calls up the layers watched: a command of the layers
// above is running (its key reads are the command's), eXit has returned
// (the program ends now), the shortage handler gave backups up.
class StormProgram : public Program {
 public:
  using Program::Program;
  Storm* storm = nullptr;
  bool RunCommand(Command c) override;
  bool FreeMemory(std::size_t bytes) override;
};
using Harness = test::ProgramHarnessOf<StormProgram>;

long EnvNumber(const char* name, long fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::strtol(v, nullptr, 10) : fallback;
}

// Entries compared without the mark column, which the marks own.
bool SameEntries(const FonBuffer& a, const std::vector<EntryLine>& b) {
  for (int n = 1; n <= kEntries; ++n) {
    const EntryLine& x = a.Entry(n);
    const EntryLine& y = b[static_cast<std::size_t>(n - 1)];
    if (std::memcmp(x.bytes.data(), y.bytes.data(), el::kMark) != 0 ||
        std::memcmp(x.bytes.data() + el::kMark + 1, y.bytes.data() + el::kMark + 1,
                    kEntryLineSize - el::kMark - 1) != 0)
      return false;
  }
  return true;
}

std::vector<EntryLine> EntriesOf(const FonBuffer& fon) {
  return {fon.lines.begin(), fon.lines.begin() + kEntries};
}

// Weighted choice among key scripts.
struct Choice {
  int weight;
  std::vector<std::string> keys;
};

const std::vector<Choice> kCommandMode = {
    {30, {"C", "M", "E", "I", "P", "K", "D", "S", "F", "A", "W", "O"}},
    {3, {"L", "Q"}},
    {12, {"{^U}"}},
    {16, {"{F2}", "{F3}", "{F4}", "{F6}"}},
    {28, {"{Up}", "{Down}", "{Left}", "{Right}", "{PgUp}", "{PgDn}", "{Home}", "{End}", "{Tab}",
          "{S-Tab}", "{C-PgUp}", "{C-PgDn}", "{C-Left}", "{C-Right}", "{Enter}"}},
    {5, {"R"}},
    {1, {"{F1}", "{Alt-H}", "z", "{Esc}", "{Del}", "X", "Xyy"}},
    // Saves: reload the same file, load the second directory beside it,
    // quit one of two, leave the program.
    {2, {"L{Enter}ny", "LSECOND.FON{Enter}y", "Qyy"}},
};
const std::vector<Choice> kEditMode = {
    {40, {"a", "Z", "7", "0", " ", "-", ".", "/", "\x84", "\xE1", "(", "9", "1"}},
    {8, {"{Del}", "{Bksp}", "{Ins}"}},
    {6, {"{Esc}"}},
    {16, {"{Alt-C}", "{Alt-M}", "{Alt-E}", "{Alt-I}", "{Alt-P}", "{Alt-K}", "{Alt-D}", "{Alt-S}",
          "{Alt-F}", "{Alt-A}", "{Alt-W}", "{Alt-O}", "{Alt-U}", "{^U}", "{Alt-L}", "{Alt-Q}"}},
    {22, {"{Up}", "{Down}", "{Left}", "{Right}", "{PgUp}", "{PgDn}", "{Home}", "{End}", "{Tab}",
          "{S-Tab}", "{Enter}", "{C-Left}", "{C-Right}"}},
    {6, {"{F2}", "{F3}", "{F4}", "{F6}"}},
};
// Inside a command: the answers its questions, dialogs and prompts take.
const std::vector<Choice> kAnswers = {
    {24, {"y"}},
    {18, {"n"}},
    {14, {"{Esc}"}},
    {14, {"{Enter}"}},
    {6, {"p", "b"}},
    {8, {"1", "2", "3", "{Up}", "{Down}", "{Left}", "{Right}", " ", "{Tab}"}},
    {6, {"SECOND.FON{Enter}", "KOLTER.FON{Enter}", "NOSUCH{Enter}", "harbor{Enter}", "{End}{Bksp}"}},
    {4, {"a", "{Del}", "{Home}", "{F1}"}},
};

const std::vector<Choice> kEscape = {{1, {"{Esc}"}}};

class Storm {
 public:
  friend class StormProgram;

  Storm(long keys, std::uint64_t seed, int rows = 25, std::size_t heapBytes = Heap::kDefaultCapacity)
      : keysLeft_(keys), rng_(seed), rows_(rows), heapBytes_(heapBytes) {}

  long keysSent = 0, stepChecks = 0, invariantChecks = 0, saveChecks = 0, undoReturns = 0,
       restarts = 0, droppedBackups = 0, fatalEnds = 0;
  std::vector<std::string> failures;

  void Run() {
    std::vector<std::pair<std::string, std::string>> files;
    for (;;) {
      Harness h(rows_, heapBytes_);
      h.program.storm = this;
      if (files.empty()) {
        h.CopyFromBuild("KOLTER.FON");
        h.CopyFromBuild("KOLTER.CNF");
        h.CopyFromBuild("DRX.HLP");
        h.CopyFromBuild("KOLTER.FON", "SECOND.FON");
      } else {
        for (const auto& [name, bytes] : files) h.WriteFile(name, bytes);
      }
      h_ = &h;
      const long keysAtStart = keysSent;
      tracked_.clear();
      pendingSave_.clear();
      h.terminal.onInputEmpty = [this] { Step(); };
      const int code = h.Run();
      h_ = nullptr;
      if (code == 0 && atExit_) {
        // eXit: the saves it made are checked like any other.
        CheckSaves(h);
        files = h.Files();
        ++restarts;
        atExit_ = false;
        if (keysLeft_ > 0 && failures.empty()) continue;
        return;
      }
      if (code == 0 && sawFatal_ && keysSent == keysAtStart) {
        Fail("NoMemoryToOperate before any key: the heap is too small to start");
        return;
      }
      if (code == 0 && sawFatal_) {
        // NoMemoryToOperate: no memory for what the program cannot go without. It
        // ends the program, which starts again on what is on disk.
        files = h.Files();
        ++fatalEnds;
        sawFatal_ = false;
        if (keysLeft_ > 0 && failures.empty()) continue;
        return;
      }
      if (code != 129) Fail("the program ended with code " + std::to_string(code) + ": " + h.errors());
      return;
    }
  }

 private:
  void Fail(const std::string& what) {
    if (failures.size() >= 10) return;
    std::ostringstream os;
    os << "after key " << keysSent << ": " << what << "\n  last keys:";
    for (const std::string& k : history_) os << " " << k;
    failures.push_back(os.str());
  }
  void Expect(bool ok, const std::string& what) {
    ++invariantChecks;
    if (!ok) Fail(what);
  }

  // A command of the layers above runs through the program: the window
  // stack is only meaningful once it is over. The editor's own commands the
  // main loop carries out itself; they set their help topics as they begin,
  // and the main loop sets its own before every key it reads.
  bool RunCommand(Program& p, Command c) {
    inCommand_ = true;
    bool ran = false;
    try {
      ran = p.Program::RunCommand(c);
    } catch (...) {
      inCommand_ = false;
      throw;
    }
    inCommand_ = false;
    if (c == Command::ExitProgram && ran) atExit_ = true;  // returned: the program ends now
    return ran;
  }

  // The shortage handler tells when backups were given up.
  bool FreeMemory(Program& p, std::size_t size) {
    FonBuffer* fon = p.dirs.currentFon;
    const int before = fon ? fon->undoCount : 0;
    const bool retry = p.Program::FreeMemory(size);
    if (fon && fon->undoCount < before) {
      droppedBackups += before - fon->undoCount;
      tracked_[fon].valid = false;
    }
    return retry;
  }

  void Step() {
    Program& p = h_->program;
    h_->terminal.output.clear();  // a long run would keep every byte sent
    for (Message m : h_->messages) sawFatal_ = sawFatal_ || m == Message::NoMemoryToOperate;
    h_->messages.clear();
    ++stepChecks;
    CheckEveryRead(p);
    const bool atMain = !inCommand_ && p.screen.helpTopic == Topic::MainScreen && !p.screen.messageBusy &&
                        !p.help.helpBusy;
    if (atMain) CheckAtMainLoop(p);

    if (keysLeft_ <= 0) {
      if (!atMain) {
        if (++escapes_ < 50) Send("{Esc}");
        return;
      }
      // Undo to the bottom of the list, then let the input end.
      if (p.dirs.currentFon && p.dirs.Current().undoCount > 0 && ++finalUndos_ <= 10000) Send("{^U}");
      return;
    }
    // A message box waits for Esc; other keys there are mostly wasted.
    const std::vector<Choice>& table = p.screen.messageBusy && Chance(3, 4) ? kEscape
                                       : !atMain                     ? kAnswers
                                       : p.screen.commandMode               ? kCommandMode
                                                                     : kEditMode;
    const std::string keys = Pick(table);
    if (atMain) NoteSaveCandidates(p, keys);
    Send(keys);
  }

  bool Chance(int in, int of) { return std::uniform_int_distribution<int>(0, of - 1)(rng_) < in; }

  std::string Pick(const std::vector<Choice>& table) {
    int total = 0;
    for (const Choice& c : table) total += c.weight;
    int r = std::uniform_int_distribution<int>(0, total - 1)(rng_);
    for (const Choice& c : table) {
      if (r < c.weight)
        return c.keys[std::uniform_int_distribution<std::size_t>(0, c.keys.size() - 1)(rng_)];
      r -= c.weight;
    }
    return table.front().keys.front();
  }

  void Send(const std::string& keys) {
    lastWasUndo_ = keys == "{^U}" || keys == "{Alt-U}";
    history_.push_back(keys);
    if (history_.size() > 24) history_.pop_front();
    const long count = static_cast<long>(ParseKeyScript(keys).size());
    keysSent += count;
    keysLeft_ -= count;
    h_->terminal.Type(keys);
  }

  // Structure that must hold whenever the program waits for a key.
  void CheckEveryRead(Program& p) {
    Expect(p.platform.heap.CheckConsistent(), "the heap's free list is inconsistent");
    for (FonBuffer* fon : {p.dirs.firstFon, p.dirs.secondFon}) {
      if (!fon) continue;
      for (int n = 1; n <= kEntries; ++n) {
        const EntryLine& line = fon->Entry(n);
        std::string number = std::to_string(n);
        number.resize(3, ' ');
        const bool ok = line[el::kLen1] == el::kLen1Value && line[el::kLen2] == el::kLen2Value &&
                        line[el::kLen3] == el::kLen3Value && line.View(el::kNumberText, 3) == number;
        if (!ok) {
          Expect(false, "entry " + std::to_string(n) + " lost its number or a length byte");
          break;
        }
      }
      ++invariantChecks;
    }
  }

  void CheckAtMainLoop(Program& p) {
    Expect(p.platform.windowStack.empty(),
           std::to_string(p.platform.windowStack.size()) + " window(s) left up after a command");
    Expect(p.dirs.currentFon && (p.dirs.currentFon == p.dirs.firstFon || p.dirs.currentFon == p.dirs.secondFon),
           "CurrentFon is neither slot");
    Expect(p.dirs.firstFon != nullptr, "FirstFon is none");
    for (FonBuffer* fon : {p.dirs.firstFon, p.dirs.secondFon})
      if (fon) {
        CheckMarks(p, *fon);
        CheckUndoList(p, *fon);
      }
    CheckSaves(*h_);
    if (p.dirs.currentFon) TrackUndo(p, p.dirs.Current());
  }

  void CheckMarks(Program& p, const FonBuffer& fon) {
    if (fon.marksOn) {
      Expect(fon.markStart >= 1 && fon.markStart <= fon.markEnd && fon.markEnd <= kEntries,
             "marks on with the block " + std::to_string(fon.markStart) + ".." +
                 std::to_string(fon.markEnd));
    } else {
      Expect(fon.markStart == 0 && fon.markEnd == 0, "marks off but MarkStart/MarkEnd kept");
    }
    const std::uint8_t bar = p.colours[BarColour], normal = p.colours[NormalColour];
    for (int n = 1; n <= kEntries; ++n) {
      const bool in = fon.marksOn && n >= fon.markStart && n <= fon.markEnd;
      const bool ok = fon.Entry(n)[el::kMark] == (in ? p.config.markChar : ' ') &&
                      fon.lineColours[n - 1] == (in ? bar : normal);
      if (!ok) {
        Expect(false, "entry " + std::to_string(n) + "'s mark column or colour disagrees with the marks");
        return;
      }
    }
    ++invariantChecks;
  }

  void CheckUndoList(Program& p, const FonBuffer& fon) {
    int count = 0;
    const UndoBackup* newer = nullptr;
    for (const UndoBackup* b = fon.newestBackup; b; b = b->prev) {
      if (b->next != newer || ++count > 10000) {
        Expect(false, "the undo list's links disagree");
        return;
      }
      const int lines = b->byteCount / kEntryLineSize;
      Expect(b->byteCount % kEntryLineSize == 0 && lines > 0 && b->lines &&
                 (b->firstEntry - 1) % p.dirs.entriesPerPage == 0 && b->firstEntry + lines - 1 <= kEntries,
             "an undo backup that is not whole pages");
      if (!b->prev)
        Expect(fon.oldestBackup == b, "OldestBackup is not the end of the list");
      newer = b;
    }
    if (!fon.newestBackup) Expect(fon.oldestBackup == nullptr, "OldestBackup without NewestBackup");
    Expect(count == fon.undoCount,
           "UndoCount " + std::to_string(fon.undoCount) + " but " + std::to_string(count) + " backups");
    Expect(fon.undoAvailable == (count != 0), "UndoAvailable disagrees with the list");
  }

  // Before a key that may save, what each loaded directory would be on disk.
  void NoteSaveCandidates(Program& p, const std::string& keys) {
    static const std::string kSavers = "LQXlqx";
    const bool mayAsk = p.screen.commandMode ? kSavers.find(keys[0]) != std::string::npos
                                      : keys == "{Alt-L}" || keys == "{Alt-Q}";
    if (!mayAsk) return;
    pendingSave_.clear();
    for (FonBuffer* fon : {p.dirs.firstFon, p.dirs.secondFon}) {
      if (!fon) continue;
      Pending pending;
      pending.name = std::string(fon->fullName.View());
      for (int n = 1; n <= kEntries; ++n) {
        const FonRecord r = EntryLineToRecord(fon->Entry(n), p.config.dateFormat.View(), p.config.currentYear);
        pending.image.append(reinterpret_cast<const char*>(r.bytes.data()), r.bytes.size());
      }
      pending.fonBefore = Disk(*h_, pending.name);
      pending.drxBefore = Disk(*h_, ReplaceExtension(pending.name, "DRX"));
      pendingSave_.push_back(std::move(pending));
    }
  }

  // A file that changed since then was saved: it holds that directory.
  void CheckSaves(Harness& h) {
    for (const Pending& pending : pendingSave_) {
      const std::string fon = Disk(h, pending.name);
      const std::string drx = Disk(h, ReplaceExtension(pending.name, "DRX"));
      if (fon != pending.fonBefore) {
        ++saveChecks;
        Expect(fon == pending.image, pending.name + " saved, but not as the directory was in memory");
      }
      if (drx != pending.drxBefore && !drx.empty()) {
        ++saveChecks;
        Expect(drx == pending.image, "the .DRX holds something else than the directory");
      }
    }
    pendingSave_.clear();
  }

  // What a file holds, "" when there is none.
  static std::string Disk(Harness& h, const std::string& name) {
    const std::optional<std::string> path = HostPath(h.host.dir.str(), name, true);
    if (!path) return "";
    std::ifstream in(*path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // The undo list of a directory, from empty back to empty, gives back the
  // entries it started from, unless something changed them that no backup
  // holds.
  void TrackUndo(Program& p, const FonBuffer& fon) {
    Tracked& t = tracked_[&fon];
    const int count = fon.undoCount;
    if (t.seen) {
      const bool changed = !SameEntries(fon, t.previous);
      const int delta = count - t.count;
      if (count == 0 && t.count == 1 && lastWasUndo_ && t.valid) {
        ++undoReturns;
        Expect(SameEntries(fon, t.baseline), "undoing every backup did not give back the entries");
      }
      if (changed && !(delta == 1 || (delta == -1 && lastWasUndo_))) t.valid = false;
    }
    if (count == 0) {
      t.baseline = EntriesOf(fon);
      t.valid = true;
    }
    t.previous = EntriesOf(fon);
    t.count = count;
    t.seen = true;
    (void)p;
  }

  struct Tracked {
    bool seen = false, valid = false;
    int count = 0;
    std::vector<EntryLine> baseline, previous;
  };
  struct Pending {
    std::string name, image, fonBefore, drxBefore;
  };

  long keysLeft_;
  std::mt19937_64 rng_;
  Harness* h_ = nullptr;
  int rows_;
  std::size_t heapBytes_;
  bool inCommand_ = false, atExit_ = false, lastWasUndo_ = false, sawFatal_ = false;
  int escapes_ = 0, finalUndos_ = 0;
  std::map<const FonBuffer*, Tracked> tracked_;
  std::vector<Pending> pendingSave_;
  std::deque<std::string> history_;
};

bool StormProgram::RunCommand(Command c) { return storm->RunCommand(*this, c); }
bool StormProgram::FreeMemory(std::size_t bytes) { return storm->FreeMemory(*this, bytes); }

void RunStorm(long keys, std::uint64_t seed, int rows, std::size_t heapBytes) {
  Storm storm(keys, seed, rows, heapBytes);
  storm.Run();
  for (const std::string& f : storm.failures) ADD_FAILURE() << f;
  EXPECT_GE(storm.keysSent, keys);
  std::printf("key storm: %ld keys, %ld steps, %ld invariant checks, %ld saves checked, "
              "%ld returns to an empty undo list checked, %ld restarts after eXit, "
              "%ld ends by NoMemoryToOperate, %ld backups dropped\n",
              storm.keysSent, storm.stepChecks, storm.invariantChecks, storm.saveChecks,
              storm.undoReturns, storm.restarts, storm.fatalEnds, storm.droppedBackups);
}

TEST(KeyStorm, InvariantsHoldBetweenEveryKey) {
  RunStorm(EnvNumber("DRX_STORM_KEYS", 20000),
           static_cast<std::uint64_t>(EnvNumber("DRX_STORM_SEED", 1990)), 25, Heap::kDefaultCapacity);
}

// 20 entries a page, and a heap that holds two directories and only a few
// backups: the shortage handler gives old ones up all the time.
TEST(KeyStorm, TallScreenAndASmallHeap) {
  RunStorm(EnvNumber("DRX_STORM_KEYS", 20000) / 2,
           static_cast<std::uint64_t>(EnvNumber("DRX_STORM_SEED", 1990)) + 1, 50, 110u << 10);
}

}  // namespace
}  // namespace drx
