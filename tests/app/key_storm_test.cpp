// Random keys through the whole program, against the sample directory in a
// temporary folder, with the program's invariants checked between keys:
// entry numbers and length bytes in place, marks as MarksOn says, the undo
// list as long as UndoCount, the changed mark as Changed says, the heap's
// free list sound, no window left up once a command is over, and after every
// save the file on disk equal to the directory as it was in memory and the
// .BAQ equal to the .FON before it. When the undo list runs back to empty,
// the entries must be those it started from (unless typing, a failed backup
// or the shortage handler left changes no backup holds).
//
// The keys are every key the decoder knows in its several spellings, raw
// bytes, UTF-8 (broken too) and pastes. Between keys the window changes
// size, the job is stopped and continued, another program rewrites or
// removes a loaded file; some saves run on a file layer that fails a call.
// Everything the program sends is replayed on a model terminal, which must
// know every sequence and show what the program's screen holds; at the main
// loop the entry rows must show the entries in memory.
//
// The keys are seeded, so a run is the same every time. DRX_STORM_KEYS sets
// the number of keys (20,000 by default), DRX_STORM_SEED the seed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <cerrno>
#include <filesystem>

#include "base/cp437.h"
#include "base/dos_names.h"
#include "directory/record_conversion.h"
#include "host/host_paths.h"
#include "support/faulty_files.h"
#include "support/program_harness.h"
#include "support/terminal_model.h"
#include "terminal/renderer.h"

namespace drx {
namespace {

class Storm;

// The program with the routines of the commands of the layers above and its
// shortage handler watched: such a command is running (its key reads are
// the command's), eXit has returned (the program ends now), the shortage
// handler gave backups up.
class StormProgram : public Program {
 public:
  template <class... Args>
  explicit StormProgram(Args&&... args) : Program(std::forward<Args>(args)...) {
    for (std::size_t n = 0; n < kCommands; ++n) {
      std::function<void()>& routine = editor.commandRoutines[n];
      if (routine)
        routine = [this, n, routine = routine] { RunCommand(static_cast<Command>(n), routine); };
    }
  }
  Storm* storm = nullptr;
  void RunCommand(Command c, const std::function<void()>& routine);
  bool FreeMemory(std::size_t bytes) override;
};

// The whole program as the harness builds it, with the fault-injecting file
// layer between it and the folder.
class StormRig {
 public:
  StormRig(int rows, std::size_t heapBytes, const TerminalFeatures& features)
      : host(rows, heapBytes),
        terminal(rows),
        faulty(host.files),
        program(HostServices{&terminal, &host.clock, &faulty, &host.heap}, kept) {
    terminal.features = features;
    terminal.beforeRead = [this] {
      watch.Look(program.ui, messages);
      if (beforeRead) beforeRead();
    };
  }
  test::FakeHost host;
  test::WatchedTerminal terminal;
  KeptOutput kept;
  FaultyDosFiles faulty;
  StormProgram program;
  std::vector<Message> messages;
  std::function<void()> beforeRead;

  void CopyFromBuild(const std::string& name, std::string relative = "") {
    test::CopySample(host.dir, name, std::move(relative));
  }
  void WriteFile(const std::string& relative, const std::string& bytes) {
    host.dir.Write(relative, bytes);
  }
  std::vector<std::pair<std::string, std::string>> Files() const {
    return test::AllFiles(host.dir);
  }
  int Run() { return RunProgram(program, {}); }
  const std::string& errors() const { return kept.standardError; }

 private:
  test::MessageWatch watch;
};
using Harness = StormRig;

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
    {28,
     {"{Up}", "{Down}", "{Left}", "{Right}", "{PgUp}", "{PgDn}", "{Home}", "{End}", "{Tab}",
      "{S-Tab}", "{C-PgUp}", "{C-PgDn}", "{C-Left}", "{C-Right}", "{Enter}"}},
    {5, {"R"}},
    {1, {"{F1}", "{Alt-H}", "z", "{Esc}", "{Del}", "X", "Xyy"}},
    // Saves: reload the same file, load the second directory beside it,
    // quit one of two, leave the program.
    {5, {"L{Enter}ny", "LSECOND.FON{Enter}y", "Qyy", "Xyy"}},
};
const std::vector<Choice> kEditMode = {
    {40, {"a", "Z", "7", "0", " ", "-", ".", "/", "\x84", "\xE1", "(", "9", "1"}},
    {8, {"{Del}", "{Bksp}", "{Ins}"}},
    {6, {"{Esc}"}},
    {16,
     {"{Alt-C}", "{Alt-M}", "{Alt-E}", "{Alt-I}", "{Alt-P}", "{Alt-K}", "{Alt-D}", "{Alt-S}",
      "{Alt-F}", "{Alt-A}", "{Alt-W}", "{Alt-O}", "{Alt-U}", "{^U}", "{Alt-L}", "{Alt-Q}"}},
    {22,
     {"{Up}", "{Down}", "{Left}", "{Right}", "{PgUp}", "{PgDn}", "{Home}", "{End}", "{Tab}",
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
    {6,
     {"SECOND.FON{Enter}", "KOLTER.FON{Enter}", "NOSUCH{Enter}", "harbor{Enter}", "{End}{Bksp}"}},
    {4, {"a", "{Del}", "{Home}", "{F1}"}},
};

const std::vector<Choice> kEscape = {{1, {"{Esc}"}}};

// Every key a script can name, WordStar's control keys and the Alt keys
// included.
const std::vector<std::string>& AllKeys() {
  static const std::vector<std::string> keys = [] {
    std::vector<std::string> k = {
        "{F1}",      "{F2}",     "{F3}",    "{F4}",     "{F5}",     "{F6}",   "{F7}",
        "{F8}",      "{F9}",     "{F10}",   "{S-F1}",   "{A-F1}",   "{Up}",   "{Down}",
        "{Left}",    "{Right}",  "{Home}",  "{End}",    "{PgUp}",   "{PgDn}", "{Ins}",
        "{Del}",     "{Tab}",    "{S-Tab}", "{Enter}",  "{Bksp}",   "{Esc}",  "{C-Left}",
        "{C-Right}", "{C-Home}", "{C-End}", "{C-PgUp}", "{C-PgDn}", " ",      "{Esc}{Wait 40}"};
    for (char c = 'a'; c <= 'z'; ++c) {
      k.push_back(std::string("{Alt-") + c + "}");
      k.push_back(std::string("{^") + c + "}");
    }
    for (char c = '0'; c <= '9'; ++c) k.push_back(std::string("{Alt-") + c + "}");
    for (char c = '!'; c <= '~'; ++c)
      if (c != '{') k.push_back(std::string(1, c));
    k.push_back("{{}");
    return k;
  }();
  return keys;
}

// Other terminals' spellings of keys, the answers and reports a terminal
// sends, and sequences no key has: raw bytes.
const std::vector<std::string> kSpellings = {
    // clang-format off
    "\x1b[1~", "\x1b[4~", "\x1b[7~", "\x1b[8~", "\x1bOH", "\x1bOF", "\x1bOA", "\x1bOD",
    "\x1b[11~", "\x1b[12~", "\x1b[13~", "\x1b[14~", "\x1b[[A", "\x1b[[C", "\x1b[[E",
    "\x1b[23~", "\x1b[25~", "\x1b[34~", "\x1b[2$", "\x1b[3$", "\x1b[5^", "\x1b[6@", "\x1b[a",
    "\x1b[d", "\x1b[5D", "\x1b[1;5H", "\x1b[1;3P", "\x1b[1;2P", "\x1b[97;5u", "\x1b[120;3u",
    "\x1b[13;2u", "\x1b[9;2u", "\x1b[27u", "\x1b[127u", "\x1b[97;1:3u", "\x1b[27;5;100~",
    "\x1b[27;3;120~", "\x1b[M !!", "\x1b[5;10R", "\x1b[1;1R", "\x1b[?1;2c", "\x1b[99x",
    "\x1b[1;2;3;4;5;6;7;8;9;10A", "\x1b[200~", "\x1b[201~", "\x1b-", "\x1b=", "\x1bx", "\x1bX",
    "\x1b\x1b", "\x1b[", "\x1bO", "\x08", std::string(1, '\0'), "\x1b[3;5~", "\x1b[2;2~", "\x1b[15;5~",
    // clang-format on
};

// Characters outside code page 437, and UTF-8 that is broken.
const std::vector<std::string> kUtf8 = {
    "\xE2\x82\xAC", "\xC5\x82",     "\xF0\x9F\x98\x80", "\xE4\xB8\xAD", "\xC3",
    "\xE2\x82",     "\xFF",         "\xC0\xAF",         "\xED\xA0\x80", "\x80",
    "\xC3\xA9",     "\xE2\x95\x94", "\xCE\xB1",
};

class Storm {
 public:
  friend class StormProgram;

  Storm(long keys, std::uint64_t seed, int rows = 25,
        std::size_t heapBytes = Heap::kDefaultCapacity, TerminalFeatures features = {})
      : keysLeft_(keys), rng_(seed), rows_(rows), heapBytes_(heapBytes), features_(features) {}

  long keysSent = 0, stepChecks = 0, invariantChecks = 0, saveChecks = 0, undoReturns = 0,
       restarts = 0, droppedBackups = 0, fatalEnds = 0;
  long screenChecks = 0, bytesReplayed = 0, entryRowChecks = 0, backupChecks = 0, faultsPlanted = 0,
       faultsFired = 0, resizes = 0, stops = 0, pastes = 0, rawSends = 0, outsideChanges = 0,
       wildKeys = 0;
  std::vector<std::string> failures;

  void Run() {
    std::vector<std::pair<std::string, std::string>> files;
    for (;;) {
      Harness h(rows_, heapBytes_, features_);
      h.program.storm = this;
      h.terminal.features = features_;
      // What the host's Start sends before the program draws anything.
      model_ = std::make_unique<TerminalModel>(h.terminal.rows, h.terminal.columns);
      model_->Feed(Renderer::StartSequence(features_));
      h.beforeRead = [this] { Replay(); };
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
        RestoreStartFile(files);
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
        RestoreStartFile(files);
        ++fatalEnds;
        sawFatal_ = false;
        if (keysLeft_ > 0 && failures.empty()) continue;
        return;
      }
      if (code != 129)
        Fail("the program ended with code " + std::to_string(code) + ": " + h.errors());
      else if (keysLeft_ > 0)
        Fail("the input ended before the keys did");
      return;
    }
  }

 private:
  // The program starts on KOLTER.FON: when another program removed it, the
  // sample takes its place again.
  static void RestoreStartFile(std::vector<std::pair<std::string, std::string>>& files) {
    for (const auto& [name, bytes] : files)
      if (name == "KOLTER.FON") return;
    std::ifstream in(std::string(DRX_BINARY_DIR) + "/KOLTER.FON", std::ios::binary);
    files.emplace_back("KOLTER.FON", std::string(std::istreambuf_iterator<char>(in), {}));
  }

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

  // A command of the layers above runs its routine, watched here: the
  // window stack is only meaningful once it is over. The editor's own
  // commands run in the dispatcher too, which sets each command's help topic
  // before it begins; the main loop sets its own before every key it reads.
  void RunCommand(Command c, const std::function<void()>& routine) {
    inCommand_ = true;
    try {
      routine();
    } catch (...) {
      inCommand_ = false;
      throw;
    }
    inCommand_ = false;
    if (c == Command::ExitProgram) atExit_ = true;  // returned: the program ends now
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

  // Before every read the terminal has shown all that was sent: it must
  // show what the program holds.
  void Replay() {
    if (!h_ || modelBroken_) return;
    ScriptedTerminal& t = h_->terminal;
    bytesReplayed += static_cast<long>(t.output.size());
    model_->Feed(t.output);
    t.output.clear();  // a long run would keep every byte sent
    ++screenChecks;
    const std::string why = model_->Differs(h_->program.term.screen, features_);
    if (!why.empty()) {
      Fail("the terminal does not show the program's screen: " + why);
      modelBroken_ = true;  // one fault, not one a key from here on
    }
  }

  void Step() {
    Program& p = h_->program;
    for (Message m : h_->messages) {
      sawFatal_ = sawFatal_ || m == Message::NoMemoryToOperate;
      commandMessages_.push_back(m);
    }
    h_->messages.clear();
    ++stepChecks;
    CheckEveryRead(p);
    const bool atMain = !inCommand_ && p.screen.helpTopic == Topic::MainScreen &&
                        !p.screen.messageBusy && !p.help.helpBusy;
    if (atMain) CheckAtMainLoop(p);

    if (keysLeft_ <= 0) {
      if (!atMain) {
        if (++escapes_ < 50) Send("{Esc}");
        return;
      }
      // Undo to the bottom of the list, then let the input end.
      if (p.dirs.currentFon && p.dirs.Current().undoCount > 0 && ++finalUndos_ <= 10000)
        Send("{^U}");
      return;
    }
    // Between keys the world moves: the window, the job, another program.
    if (Chance(1, 50)) Resize();
    if (Chance(1, 120)) StopAndContinue();
    if (atMain && Chance(1, 150)) ChangeOutside(p);
    if (Chance(1, 7)) {
      Wild(p, atMain);
      return;
    }
    // A message box waits for Esc; other keys there are mostly wasted.
    const std::vector<Choice>& table = p.screen.messageBusy && Chance(3, 4) ? kEscape
                                       : !atMain                            ? kAnswers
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

  // Anything at all, whatever the program waits for.
  void Wild(Program& p, bool atMain) {
    ++wildKeys;
    const int kind = std::uniform_int_distribution<int>(0, 9)(rng_);
    if (kind <= 4) {
      const std::vector<std::string>& all = AllKeys();
      const std::string keys =
          all[std::uniform_int_distribution<std::size_t>(0, all.size() - 1)(rng_)];
      if (atMain) NoteSaveCandidates(p, keys);
      Send(keys);
    } else if (kind == 5) {
      SendRaw(
          kSpellings[std::uniform_int_distribution<std::size_t>(0, kSpellings.size() - 1)(rng_)]);
    } else if (kind == 6) {
      std::string bytes;
      const int n = std::uniform_int_distribution<int>(1, 4)(rng_);
      for (int i = 0; i < n; ++i)
        bytes += static_cast<char>(std::uniform_int_distribution<int>(0, 255)(rng_));
      SendRaw(bytes);
    } else if (kind == 7) {
      if (Chance(1, 2)) {
        // A code page 437 character, typed as its UTF-8.
        Send(std::string(1,
                         static_cast<char>(std::uniform_int_distribution<int>(0x80, 0xFF)(rng_))));
      } else {
        SendRaw(kUtf8[std::uniform_int_distribution<std::size_t>(0, kUtf8.size() - 1)(rng_)]);
      }
    } else {
      Paste();
    }
  }

  // Pasted text: mostly printable, now and then a control character, a
  // character outside code page 437 or a key's sequence; now and then the
  // closing bracket never comes.
  void Paste() {
    ++pastes;
    std::string text = "\x1b[200~";
    const int n = std::uniform_int_distribution<int>(0, 40)(rng_);
    for (int i = 0; i < n; ++i) {
      const int r = std::uniform_int_distribution<int>(0, 99)(rng_);
      if (r < 70) {
        text += static_cast<char>(std::uniform_int_distribution<int>(0x20, 0x7E)(rng_));
      } else if (r < 85) {
        AppendUtf8(text, Cp437ToUnicode(static_cast<std::uint8_t>(
                             std::uniform_int_distribution<int>(0x80, 0xFF)(rng_))));
      } else if (r < 92) {
        static const char kControls[] = {'\r', '\n', '\t', 0x7F, 0x1B, 0x01, 0x08};
        text +=
            kControls[std::uniform_int_distribution<std::size_t>(0, sizeof kControls - 1)(rng_)];
      } else if (r < 96) {
        text += kUtf8[std::uniform_int_distribution<std::size_t>(0, kUtf8.size() - 1)(rng_)];
      } else {
        text += "\x1b[A";
      }
    }
    if (!Chance(1, 10)) text += "\x1b[201~";
    SendRaw(text);
  }

  void SendRaw(const std::string& bytes) {
    ++rawSends;
    lastWasUndo_ = bytes == "\x15";
    std::string shown = "raw:";
    for (const char c : bytes) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%02X", static_cast<std::uint8_t>(c));
      shown += hex;
    }
    Note(shown);
    keysSent += static_cast<long>(bytes.size());
    keysLeft_ -= static_cast<long>(bytes.size());
    h_->terminal.TypeBytes(bytes);
  }

  // A new window size (most often back to the first), the next read cut
  // short as SIGWINCH cuts it: the program lays its screen out again.
  void Resize() {
    ScriptedTerminal& t = h_->terminal;
    static const int kColumns[] = {80, 80, 80, 60, 79, 81, 100, 132};
    const int columns = kColumns[std::uniform_int_distribution<std::size_t>(0, 7)(rng_)];
    // Sizes either side of the layout's steps: too short, 25, the extra
    // rows from 35, the small font from 43.
    static const int kRows[] = {20, 24, 25, 26, 34, 35, 42, 43, 50, 60};
    const int rows =
        Chance(1, 2) ? rows_ : kRows[std::uniform_int_distribution<std::size_t>(0, 9)(rng_)];
    t.rows = rows;
    t.columns = columns;
    t.resized = true;
    model_->Resize(rows, columns);
    model_->Forget();  // a resized terminal shows what it likes until repainted
    ++resizes;
    Note("{resize " + std::to_string(columns) + "x" + std::to_string(rows) + "}");
  }

  void StopAndContinue() {
    h_->terminal.StopAndContinue();
    ++stops;
    Note("{stop}");
  }

  // Another program rewrites a loaded directory's file (a new file put in
  // its place, one entry changed) or removes it: the next save must ask.
  void ChangeOutside(Program& p) {
    FonBuffer* fon = Chance(1, 2) && p.dirs.secondFon ? p.dirs.secondFon : p.dirs.firstFon;
    if (!fon) return;
    const std::string name(fon->fullName.View());
    const std::optional<std::string> path = HostPath(h_->host.dir.str(), name, true);
    if (!path) return;
    std::string bytes = Disk(*h_, name);
    std::error_code ec;
    if (bytes.empty() || Chance(1, 4)) {
      std::filesystem::remove(*path, ec);
    } else {
      const std::size_t at = std::uniform_int_distribution<std::size_t>(0, bytes.size() - 1)(rng_);
      bytes[at] = static_cast<char>('A' + std::uniform_int_distribution<int>(0, 25)(rng_));
      const std::string temporary = *path + ".new";
      { std::ofstream(temporary, std::ios::binary) << bytes; }
      std::filesystem::rename(temporary, *path, ec);
    }
    ++outsideChanges;
    Note("{changed " + name + "}");
  }

  // One call of the save's file steps fails (or writes short, or the disk
  // reports little room).
  void PlantFault() {
    FaultyDosFiles& f = h_->faulty;
    static const FileOp kOps[] = {
        FileOp::Create,  FileOp::CreateNew, FileOp::Write, FileOp::Sync,   FileOp::Close,
        FileOp::SetAttr, FileOp::GetAttr,   FileOp::Erase, FileOp::Rename, FileOp::SyncDir,
        FileOp::Probe,   FileOp::Open,      FileOp::Read,  FileOp::Lock,   FileOp::FreeSpace};
    static const int kErrors[] = {EIO, ENOSPC, EACCES, EROFS, EDQUOT, EPERM};
    static const char* const kSuffixes[] = {"", ".FON", ".BAQ", ".DRX"};
    const int kind = std::uniform_int_distribution<int>(0, 9)(rng_);
    if (kind == 0) {
      f.ShortTransfer(FileOp::Write, std::uniform_int_distribution<std::size_t>(0, 9000)(rng_));
      shortWritePlanted_ = true;
    } else if (kind == 1) {
      f.SetFreeSpace(std::uniform_int_distribution<std::int64_t>(-1, 40000)(rng_));
      freeSpacePlanted_ = true;
    } else {
      const FileOp op =
          kOps[std::uniform_int_distribution<std::size_t>(0, std::size(kOps) - 1)(rng_)];
      const int err =
          kErrors[std::uniform_int_distribution<std::size_t>(0, std::size(kErrors) - 1)(rng_)];
      f.FailCall(
          op, err, std::uniform_int_distribution<int>(1, 2)(rng_),
          Chance(1, 2) ? "" : kSuffixes[std::uniform_int_distribution<std::size_t>(1, 3)(rng_)]);
      Note(std::string("{fault ") + FileOpName(op) + "}");
    }
    ++faultsPlanted;
    faultPlanted_ = true;
  }

  // The last keys and events, for a failure's report.
  void Note(std::string what) {
    history_.push_back(std::move(what));
    if (history_.size() > 24) history_.pop_front();
  }

  void Send(const std::string& keys) {
    lastWasUndo_ = keys == "{^U}" || keys == "{Alt-U}";
    Note(keys);
    const long count = static_cast<long>(ParseKeyScript(keys).size());
    keysSent += count;
    keysLeft_ -= count;
    h_->terminal.Type(keys);
  }

  // Structure that must hold whenever the program waits for a key.
  void CheckEveryRead(Program& p) {
    Expect(p.heap.CheckConsistent(), "the heap's free list is inconsistent");
    for (FonBuffer* fon : {p.dirs.firstFon, p.dirs.secondFon}) {
      if (!fon) continue;
      for (int n = 1; n <= kEntries; ++n) {
        const EntryLine& line = fon->Entry(n);
        std::string number = std::to_string(n);
        number.resize(3, ' ');
        const bool ok = line[el::kLen1] == el::kLen1Value && line[el::kLen2] == el::kLen2Value &&
                        line[el::kLen3] == el::kLen3Value &&
                        line.View(el::kNumberText, 3) == number;
        if (!ok) {
          Expect(false, "entry " + std::to_string(n) + " lost its number or a length byte");
          break;
        }
      }
      ++invariantChecks;
    }
  }

  void CheckAtMainLoop(Program& p) {
    Expect(p.toolkit.windowStack.empty(),
           std::to_string(p.toolkit.windowStack.size()) + " window(s) left up after a command");
    Expect(p.dirs.currentFon &&
               (p.dirs.currentFon == p.dirs.firstFon || p.dirs.currentFon == p.dirs.secondFon),
           "CurrentFon is neither slot");
    Expect(p.dirs.firstFon != nullptr, "FirstFon is none");
    for (FonBuffer* fon : {p.dirs.firstFon, p.dirs.secondFon})
      if (fon) {
        CheckMarks(p, *fon);
        CheckUndoList(p, *fon);
      }
    CheckSaves(*h_, &p);
    // A terminal too small shows only the notice of the size it needs.
    if (p.dirs.currentFon && !p.screen.sizeNoticeShown) CheckChangedMark(p);
    if (p.dirs.currentFon && !p.screen.sizeNoticeShown) CheckEntryRows(p);
    if (p.dirs.currentFon) TrackUndo(p, p.dirs.Current());
  }

  // Row 3 says whether the directory shown differs from its file.
  void CheckChangedMark(Program& p) {
    const bool changed = p.dirs.Current().changed;
    const std::uint8_t attr = p.colours[changed ? NormalColour : PromptColour];
    bool ok = p.term.screen.RowText(3, 37, 7) == (changed ? "Changed" : "       ");
    for (int col = 37; col <= 43; ++col) ok = ok && p.term.screen.At(col, 3).attr == attr;
    Expect(ok, std::string("the changed mark does not say ") + (changed ? "changed" : "unchanged"));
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
        Expect(false,
               "entry " + std::to_string(n) + "'s mark column or colour disagrees with the marks");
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
      // Whole pages of the page size it was taken at: once a resize has
      // changed that size, whole lines.
      pageSizes_.insert(p.dirs.entriesPerPage);
      const bool aligned =
          pageSizes_.size() > 1 || (b->firstEntry - 1) % p.dirs.entriesPerPage == 0;
      Expect(b->byteCount % kEntryLineSize == 0 && lines > 0 && b->lines && b->firstEntry >= 1 &&
                 aligned && b->firstEntry + lines - 1 <= kEntries,
             "an undo backup that is not whole pages");
      if (!b->prev) Expect(fon.oldestBackup == b, "OldestBackup is not the end of the list");
      newer = b;
    }
    if (!fon.newestBackup) Expect(fon.oldestBackup == nullptr, "OldestBackup without NewestBackup");
    Expect(count == fon.undoCount, "UndoCount " + std::to_string(fon.undoCount) + " but " +
                                       std::to_string(count) + " backups");
    Expect(fon.undoAvailable == (count != 0), "UndoAvailable disagrees with the list");
  }

  // What a directory would be on disk.
  static std::string ImageOf(Program& p, const FonBuffer& fon) {
    std::string image;
    for (int n = 1; n <= kEntries; ++n) {
      const FonRecord r =
          EntryLineToRecord(fon.Entry(n), p.config.dateFormat.View(), p.config.currentYear);
      image.append(reinterpret_cast<const char*>(r.bytes.data()), r.bytes.size());
    }
    return image;
  }

  // Before a key that may save, what each loaded directory would be on disk
  // and what the files hold; some saves get a fault.
  void NoteSaveCandidates(Program& p, const std::string& keys) {
    static const std::string kSavers = "LQXlqx";
    const bool mayAsk = p.screen.commandMode
                            ? kSavers.find(keys[0]) != std::string::npos
                            : keys == "{Alt-L}" || keys == "{Alt-Q}" || keys == "{Alt-X}";
    if (!mayAsk) return;
    pendingSave_.clear();
    commandMessages_.clear();
    bool anyChanged = false;
    for (FonBuffer* fon : {p.dirs.firstFon, p.dirs.secondFon}) {
      if (!fon) continue;
      anyChanged = anyChanged || fon->changed;
      Pending pending;
      pending.fon = fon;
      pending.name = std::string(fon->fullName.View());
      pending.image = ImageOf(p, *fon);
      pending.fonBefore = Disk(*h_, pending.name);
      pending.drxBefore = Disk(*h_, ReplaceExtension(pending.name, "DRX"));
      pending.baqBefore = Disk(*h_, ReplaceExtension(pending.name, "BAQ"));
      pendingSave_.push_back(std::move(pending));
    }
    // Only a changed directory is saved: the faults go where they can fire.
    if (faults_ && anyChanged && Chance(1, 2)) PlantFault();
  }

  // A file that changed since then was saved: it holds that directory, and
  // the backup holds what the file held before. A save that failed (a fault)
  // leaves every file old or new whole and the directories in memory as
  // they were.
  void CheckSaves(Harness& h, Program* p = nullptr) {
    static const Message kFailures[] = {Message::TempSaveFailed, Message::BackupEraseFailed,
                                        Message::BackupRenameFailed, Message::DiskFull};
    for (Message m : h.messages) commandMessages_.push_back(m);
    bool failed = false;
    for (Message m : commandMessages_)
      failed =
          failed || std::find(std::begin(kFailures), std::end(kFailures), m) != std::end(kFailures);
    for (const Pending& pending : pendingSave_) {
      const std::string fon = Disk(h, pending.name);
      const std::string drx = Disk(h, ReplaceExtension(pending.name, "DRX"));
      const std::string baq = Disk(h, ReplaceExtension(pending.name, "BAQ"));
      const bool fonMoved = fon != pending.fonBefore;
      if (fonMoved) {
        ++saveChecks;
        if (fon.empty()) {
          // Only a failed rename leaves no .FON: the old one is the backup.
          Expect(faultPlanted_, pending.name + " is gone after a save without a fault");
          // Unless the user gave the old file up for room that was not there.
          Expect(baq == pending.fonBefore || (baq.empty() && freeSpacePlanted_),
                 pending.name + " is gone and the .BAQ does not hold it");
        } else {
          Expect(fon == pending.image || HeldUnderName(pending.name, fon),
                 pending.name + " saved, but not as the directory was in memory" +
                     FirstDifference(fon, pending.image));
        }
      }
      if (baq != pending.baqBefore || (fonMoved && !fon.empty() && !pending.fonBefore.empty())) {
        ++backupChecks;
        const bool mayBeGone = faultPlanted_;  // an old backup erased before a step failed
        // Both slots may hold the same file (the other program's version
        // loaded beside DRX's copy); when both are saved, the second save's
        // backup is what the first one wrote, and the .FON the second's.
        const bool bothSaved = HeldByAnotherUnderName(pending, baq) ||
                               (baq == pending.image && HeldByAnotherUnderName(pending, fon));
        Expect(baq == pending.fonBefore || (baq.empty() && mayBeGone) || bothSaved,
               "the .BAQ of " + pending.name + " is not the .FON as it was before the save");
      }
      if (drx != pending.drxBefore && !drx.empty()) {
        ++saveChecks;
        Expect(drx == pending.image || HeldUnderName(pending.name, drx),
               "the .DRX holds something else than the directory");
      }
      if (p && failed) {
        for (FonBuffer* f : {p->dirs.firstFon, p->dirs.secondFon})
          if (f == pending.fon && f->fullName.View() == pending.name) {
            ++saveChecks;
            Expect(ImageOf(*p, *f) == pending.image,
                   "a failed save changed the directory in memory");
          }
      }
    }
    if (faultPlanted_) {
      FaultyDosFiles& faulty = h.faulty;
      const bool fired = shortWritePlanted_  ? faulty.CountCalls(FileOp::Write) > 0
                         : freeSpacePlanted_ ? faulty.CountCalls(FileOp::FreeSpace) > 0
                                             : faulty.FaultsWaiting() == 0;
      if (fired) ++faultsFired;
      faulty.ClearFaults();
    }
    faultPlanted_ = shortWritePlanted_ = freeSpacePlanted_ = false;
    h.faulty.log.clear();  // a long run would keep every call
    pendingSave_.clear();
    commandMessages_.clear();
  }

  // Both slots may hold the same file: either directory may be saved to it.
  // Pending is declared below; a template takes it as it is used.
  template <class P>
  bool HeldByAnotherUnderName(const P& pending, const std::string& bytes) const {
    for (const P& other : pendingSave_)
      if (&other != &pending && other.name == pending.name && other.image == bytes) return true;
    return false;
  }
  bool HeldUnderName(const std::string& name, const std::string& bytes) const {
    for (const Pending& other : pendingSave_)
      if (other.name == name && other.image == bytes) return true;
    return false;
  }

  // The rows of the current page show its entries: the mark column and the
  // visible fields of the view in force, in the entry's colour.
  void CheckEntryRows(Program& p) {
    const FonBuffer& fon = p.dirs.Current();
    for (int r = 1; r <= p.dirs.entriesPerPage; ++r) {
      const int k = p.dirs.EntryIndex(p.dirs.currentPage, r);
      if (k < 1 || k > kEntries) break;
      const EntryLine& line = fon.Entry(k);
      std::string text(line.View(el::kLen1 + 1, el::kLen1Value));
      if (p.dirs.columnView == 0) {
        text.append(line.View(el::kLen2 + 1, el::kLen2Value));
      } else {
        text.append("    ");
        text.append(line.View(el::kLen3 + 1, el::kLen3Value));
      }
      const int count = std::min<int>(static_cast<int>(text.size()), TextScreen::kColumns - 1);
      const int row = r + 4;
      bool ok =
          p.term.screen.RowText(row, 2, count) == text.substr(0, static_cast<std::size_t>(count));
      for (int c = 2; ok && c < 2 + count; ++c)
        ok = p.term.screen.At(c, row).attr == fon.lineColours[k - 1];
      ++entryRowChecks;
      if (!ok) {
        Expect(false, "screen row " + std::to_string(row) + " does not show entry " +
                          std::to_string(k) + ": \"" + p.term.screen.RowText(row, 2, count) + "\"");
        return;
      }
    }
  }

  static std::string FirstDifference(const std::string& a, const std::string& b) {
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    return " (" + std::to_string(a.size()) + " and " + std::to_string(b.size()) +
           " bytes, first difference at " + std::to_string(i) + ")";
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
      // More typing on the entry a typing backup was taken for is undone
      // with that backup: no new one is due.
      const TypingRun& run = p.editor.typing;
      const bool typingGoesOn = delta == 0 && run.open && run.ownBackup && run.fon == &fon &&
                                run.backup == fon.newestBackup &&
                                OnlyEntryChanged(fon, t.previous, run.entry);
      if (changed && !(delta == 1 || (delta == -1 && lastWasUndo_) || typingGoesOn))
        t.valid = false;
    }
    if (count == 0) {
      t.baseline = EntriesOf(fon);
      t.valid = true;
    }
    t.previous = EntriesOf(fon);
    t.count = count;
    t.seen = true;
  }

  static bool OnlyEntryChanged(const FonBuffer& fon, const std::vector<EntryLine>& before,
                               int entry) {
    for (int k = 1; k <= kEntries; ++k)
      if (k != entry && fon.Entry(k).bytes != before[k - 1].bytes) return false;
    return true;
  }

  struct Tracked {
    bool seen = false, valid = false;
    int count = 0;
    std::vector<EntryLine> baseline, previous;
  };
  struct Pending {
    const FonBuffer* fon = nullptr;
    std::string name, image, fonBefore, drxBefore, baqBefore;
  };

  long keysLeft_;
  std::mt19937_64 rng_;
  Harness* h_ = nullptr;
  int rows_;
  std::size_t heapBytes_;
  TerminalFeatures features_;
  std::unique_ptr<TerminalModel> model_;
  bool modelBroken_ = false;
  std::vector<Message> commandMessages_;
  std::set<int> pageSizes_;  // entries a page, each size the run has had
  bool faultPlanted_ = false, shortWritePlanted_ = false, freeSpacePlanted_ = false;

 public:
  bool faults_ = true;

 private:
  bool inCommand_ = false, atExit_ = false, lastWasUndo_ = false, sawFatal_ = false;
  int escapes_ = 0, finalUndos_ = 0;
  std::map<const FonBuffer*, Tracked> tracked_;
  std::vector<Pending> pendingSave_;
  std::deque<std::string> history_;
};

void StormProgram::RunCommand(Command c, const std::function<void()>& routine) {
  storm->RunCommand(c, routine);
}
bool StormProgram::FreeMemory(std::size_t bytes) { return storm->FreeMemory(*this, bytes); }

struct StormRun {
  long keys;
  std::uint64_t seed;
  int rows = 25;
  std::size_t heapBytes = Heap::kDefaultCapacity;
  TerminalFeatures features{};
  bool faults = true;
};

void RunStorm(const StormRun& run) {
  Storm storm(run.keys, run.seed, run.rows, run.heapBytes, run.features);
  storm.faults_ = run.faults;
  storm.Run();
  for (const std::string& f : storm.failures) ADD_FAILURE() << f;
  EXPECT_GE(storm.keysSent, run.keys);
  // The run must have met what it is there to meet.
  EXPECT_GT(storm.screenChecks, 0);
  EXPECT_GT(storm.entryRowChecks, 0);
  std::printf(
      "key storm: %ld keys (bytes typed), %ld steps, %ld of them wild; %ld invariant checks, "
      "%ld screens replayed (%ld bytes) and compared, %ld entry rows compared; "
      "%ld saved files checked, %ld backups compared with the .FON before, "
      "%ld faults planted under saves (%ld fired); "
      "%ld resizes, %ld stops/continues, %ld pastes, %ld raw sends, %ld outside changes; "
      "%ld returns to an empty undo list checked, %ld restarts after eXit, "
      "%ld ends by NoMemoryToOperate, %ld backups dropped\n",
      storm.keysSent, storm.stepChecks, storm.wildKeys, storm.invariantChecks, storm.screenChecks,
      storm.bytesReplayed, storm.entryRowChecks, storm.saveChecks, storm.backupChecks,
      storm.faultsPlanted, storm.faultsFired, storm.resizes, storm.stops, storm.pastes,
      storm.rawSends, storm.outsideChanges, storm.undoReturns, storm.restarts, storm.fatalEnds,
      storm.droppedBackups);
}

long StormKeys() { return EnvNumber("DRX_STORM_KEYS", 20000); }
std::uint64_t StormSeed() { return static_cast<std::uint64_t>(EnvNumber("DRX_STORM_SEED", 1990)); }

TEST(KeyStorm, InvariantsHoldBetweenEveryKey) { RunStorm({StormKeys(), StormSeed()}); }

// 20 entries a page, and a heap that holds two directories and only a few
// backups: the shortage handler gives old ones up all the time.
TEST(KeyStorm, TallScreenAndASmallHeap) {
  RunStorm({StormKeys() / 2, StormSeed() + 1, 50, 110u << 10});
}

// A terminal without UTF-8, cursor shapes or erasing, repeating only ASCII:
// the frames go through its line-drawing set, the rest as ASCII.
TEST(KeyStorm, SevenBitTerminal) {
  TerminalFeatures f;
  f.utf8 = false;
  f.cursorShapes = false;
  f.erase = false;
  f.eraseChars = false;
  f.repeat = TerminalFeatures::RepeatAscii;
  f.lineDrawing = {"``aaffggjjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~", "\x1b(0", "\x1b(B", ""};
  RunStorm({StormKeys() / 4, StormSeed() + 2, 25, Heap::kDefaultCapacity, f});
}

}  // namespace
}  // namespace drx
