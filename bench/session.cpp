/*
 * Supplies the benchmarks with their input: a fixed list of labelled keys, scratch folders, a
 * generated directory, and a whole Program run without a real terminal. In RecordSession the
 * program drives the loop: when its scripted terminal runs out of input, a hook asks for the next
 * key, and when it sleeps, another hook runs first. Both hooks copy the screen, so the frames come
 * out in the order the program showed them, each labelled with the key that led to it. The folder
 * must be filled and the hooks set before Run is called, since the program finds its files and
 * keys through them.
 */
#include "bench/session.h"

#include <time.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <stdexcept>
#include <system_error>

#include "base/heap.h"
#include "directory/fon_record.h"
#include "host/host_files.h"
#include "host/terminfo.h"
#include "support/fon_fixtures.h"

namespace drx::bench {
namespace {

// Appends the script's keys to out, the whole script repeated times over: "{Down}" with 9 gives
// nine separate keys. The script is split anew on each pass because the keys are moved into the
// list.
void Add(std::vector<SessionKey>& out, const std::string& kind, std::string_view script,
         int times = 1) {
  for (int t = 0; t < times; ++t)
    for (std::string& key : SplitKeys(script)) out.push_back({std::move(key), kind});
}

// A clock that returns at once and lets the run look at each delay.
class WatchedClock : public FakeClock {
 public:
  // May stay empty. When set, it runs before the fake clock handles the delay, so it sees the
  // screen as it stood when the delay began.
  std::function<void()> beforeSleep;
  void Sleep(int ms) override {
    if (beforeSleep) beforeSleep();
    FakeClock::Sleep(ms);
  }
};

}  // namespace

// Joining the keys gives the script back, for nothing is dropped. A character outside braces is
// one byte long, so scripts are meant to be plain ASCII.
std::vector<std::string> SplitKeys(std::string_view script) {
  std::vector<std::string> keys;
  std::size_t i = 0;
  while (i < script.size()) {
    std::size_t len = 1;
    if (script[i] == '{') {
      // "{{}" is a key of its own, three characters long; a plain search would stop at the same
      // brace here, but the case is spelled out. Any other "{" runs to the next "}", so "{Tab}"
      // has length 5. Without a closing brace, len stays 1 and the "{" stands alone.
      const std::size_t close = script.compare(i, 3, "{{}") == 0 ? i + 2 : script.find('}', i + 1);
      if (close != std::string_view::npos) len = close - i + 1;
    }
    keys.emplace_back(script.substr(i, len));
    i += len;
  }
  return keys;
}

// The order matters: each key acts on the position, view and mode the earlier ones left. Kinds are
// free labels, but "start", "set-up" and "give-back" must not be used here, because the output
// benchmark gives those three a meaning of its own.
std::vector<SessionKey> SampleSession() {
  std::vector<SessionKey> s;
  // Looking about the first page.
  Add(s, "cursor", "{Down}", 9);
  Add(s, "cursor", "{Up}", 9);
  Add(s, "cursor", "{Right}", 7);
  Add(s, "cursor", "{Left}", 7);
  Add(s, "cursor", "{Tab}{Tab}{Tab}{Tab}{S-Tab}{S-Tab}{S-Tab}{S-Tab}{End}{Home}");
  Add(s, "cursor", "{Enter}{Enter}{Enter}{C-Right}{C-Right}{C-Right}{C-Left}{C-Left}{C-Left}");
  // Paging through the directory and back.
  Add(s, "page", "{PgDn}", 5);
  Add(s, "page", "{PgUp}", 5);
  Add(s, "page", "{C-PgDn}{C-PgUp}{PgDn}{PgDn}{PgUp}{PgUp}");
  Add(s, "page", "{PgDn}", 19);
  Add(s, "page", "{C-PgUp}");
  // The other column view, moving about in it.
  Add(s, "view", "O");
  Add(s, "cursor", "{Down}{Down}{Down}{Tab}{Tab}{Tab}{Right}{Right}");
  Add(s, "page", "{PgDn}{PgUp}");
  Add(s, "view", "O");
  Add(s, "cursor", "{C-PgUp}{Home}");
  Add(s, "view", "OOOO");

  // Filling empty entries in EDIT mode: entry 9 and the empty run after 16.
  Add(s, "cursor", "{Up}", 6);
  Add(s, "cursor", "{Down}", 8);
  Add(s, "mode", "R");
  Add(s, "typing", "Riverside Exchange{Tab}1-800-555-0100{Tab}{Tab}{Tab}RIVER.SCR");
  Add(s, "cursor", "{Enter}");
  Add(s, "cursor", "{C-Right}{C-Right}");
  Add(s, "typing", "{^y}Marlow{Bksp}{Bksp}{Bksp}{Bksp}{Bksp}{Bksp}Marlowe");
  // Five more entries in the empty places of pages 2 to 5 (17, 18, 30, 31
  // and 42), each with its password in the other view.
  static const char* const kNames[] = {
      "Owl Creek Observatory", "Granite State Users", "Lamplighter Systems",
      "Willow Bend Archive",   "Brass Compass Board",
  };
  static const char* const kNumbers[] = {"603-555-0111", "555-0177", "1-802-555-0150", "555-0131",
                                         "(207) 555-0164"};
  static const char* const kScripts[] = {"OWL.SCR", "GRANITE.SCR", "LAMP.SCR", "WILLOW.SCR",
                                         "COMPASS.SCR"};
  static const char* const kToEntry[] = {"{PgDn}{Up}{Up}{Up}{Home}", "{Enter}",
                                         "{PgDn}{Down}{Down}{Home}", "{Enter}",
                                         "{PgDn}{Down}{Home}"};
  for (int i = 0; i < 5; ++i) {
    // The kind covers the whole string: entries 0, 2 and 4 begin with {PgDn}, so even their arrow
    // keys and {Home} count as "page".
    Add(s, i == 0 || i == 2 || i == 4 ? "page" : "cursor", kToEntry[i]);
    Add(s, "typing", kNames[i]);
    Add(s, "typing", "{Tab}");
    Add(s, "typing", kNumbers[i]);
    Add(s, "typing", "{Tab}{Tab}{Tab}");
    Add(s, "typing", kScripts[i]);
    // Letters are text in this mode, so the view is switched with Alt-o instead of a plain O. The
    // second Alt-o below brings the first view back for the next name.
    Add(s, "view", "{Alt-o}");
    Add(s, "cursor", "{Home}{Tab}");
    // Gives pass1000, pass1037, pass1074, pass1111 and pass1148, all eight characters long.
    Add(s, "typing", "pass" + std::to_string(1000 + 37 * i));
    Add(s, "view", "{Alt-o}");
  }
  // Overtyping and deleting in an existing entry.
  Add(s, "cursor", "{C-PgUp}{Down}{Home}");
  Add(s, "typing", "{Ins}Royal{Ins}{Del}{Del}{Del}{Del}{Del}{^y}Quill Systems");
  Add(s, "mode", "{Esc}");

  // Refused commands: a message box each, closed with Esc.
  Add(s, "message", "M{Esc}P{Esc}K{Esc}E{Esc}");
  // Questions and text prompts.
  Add(s, "prompt", "Flib{Enter}");
  Add(s, "prompt", "AA");
  Add(s, "prompt", "F{Bksp}{Bksp}{Bksp}river{Enter}");
  Add(s, "prompt", "LNOSUCH{Esc}");
  Add(s, "prompt", "XN");

  // A block marked, then each block command and its undo.
  Add(s, "cursor", "{C-PgUp}{Down}{Down}");
  Add(s, "mark", "{F3}");
  Add(s, "cursor", "{Down}{Down}{Down}");
  Add(s, "mark", "{F4}");
  Add(s, "page", "{PgDn}");
  Add(s, "block", "M");
  Add(s, "undo", "{^u}");
  Add(s, "cursor", "{Down}{Down}");
  Add(s, "block", "E");
  Add(s, "undo", "{^u}");
  Add(s, "page", "{PgUp}");
  Add(s, "block", "I");
  Add(s, "undo", "{^u}");
  Add(s, "block", "C");
  Add(s, "undo", "{^u}");
  Add(s, "block", "P");
  Add(s, "undo", "{^u}");
  Add(s, "mark", "{F2}");

  // Sorting the whole directory by name, then by number descending.
  Add(s, "mark", "{F6}");
  Add(s, "sort", "S1{F10}B");
  Add(s, "page", "{PgDn}{PgDn}{PgUp}{PgUp}");
  Add(s, "undo", "{^u}");
  Add(s, "sort", "S {Down}{Right}1{F10}B");
  Add(s, "undo", "{^u}");
  Add(s, "mark", "{F2}");

  // Help, then a second look at the pages.
  Add(s, "help", "{F1}{Esc}");
  Add(s, "page", "{C-PgDn}{C-PgUp}");
  Add(s, "cursor", "{Down}", 6);
  Add(s, "cursor", "{Right}", 12);
  Add(s, "cursor", "{Up}", 6);
  Add(s, "cursor", "{Left}", 12);

  // eXit without saving.
  Add(s, "end", "XYN");
  return s;
}

// ---------------------------------------------------------------------------

Scratch::Scratch() {
  std::string pattern = (std::filesystem::temp_directory_path() / "drx-bench-XXXXXX").string();
  // mkdtemp writes the chosen name over the six X's, so it needs the string's own writable buffer.
  // On failure the constructor throws before path_ is set, and no destructor runs.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("no scratch folder");
  path_ = pattern;
}

Scratch::~Scratch() {
  // With an error code remove_all reports a failure instead of throwing, which a destructor must
  // not do.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void Scratch::Write(const std::string& name, const std::string& bytes) const {
  std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file missing from the build folder throws filesystem_error, so a benchmark stops here and does
// not run on an incomplete folder.
void Scratch::CopyFromBuild(const std::string& name) const {
  std::filesystem::copy_file(std::filesystem::path(DRX_BINARY_DIR) / name, path_ / name,
                             std::filesystem::copy_options::overwrite_existing);
}

std::string FullDirectoryBytes() {
  // The fixed seed and the plain % keep the data the same everywhere: the standard defines
  // mt19937's sequence, but not the results of its distributions. An extra or moved draw changes
  // all that follows.
  std::mt19937 random(1990);
  auto text = [&](int length, const char* alphabet) {
    std::string t;
    const std::size_t n = std::strlen(alphabet);
    for (int i = 0; i < length; ++i) t += alphabet[random() % n];
    return t;
  };
  std::vector<FonRecord> records;
  for (int n = 0; n < kEntries; ++n) {
    // Drawn one at a time, in this order (the number's last four digits
    // before its first three), so that every compiler makes the directory
    // the benchmarks' figures were taken on.
    const std::string name =
        text(8 + static_cast<int>(random() % 19), "ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghij");
    const std::string lineNumber = text(4, "0123456789");
    const std::string number = text(3, "0123456789") + "-555-" + lineNumber;
    const std::string script = text(6, "ABCDEFGH") + ".SCR";
    const std::string password = text(8, "abcdefghijklmnop0123");
    const int lastCall = 30000 + static_cast<int>(random() % 15000);
    const int totalCalls = static_cast<int>(random() % 5000);
    const std::int32_t baud = kBaudRates[random() % kBaudRates.size()];
    FonRecord r = test::Record(name, number, baud, script);
    test::SetString(r, rec::kPassword, password);
    test::SetI16(r, rec::kLastCall, lastCall);
    test::SetI32(r, rec::kTotalCalls, totalCalls);
    records.push_back(r);
  }
  return test::FonBytes(records);
}

// ---------------------------------------------------------------------------

// The file layer in the scratch folder, with KOLTER naming it.
struct HeadlessRun::Host {
  Host(int rows, const std::filesystem::path& folder)
      : terminal(rows),
        files(HostProcess{
            folder.string(), {{"KOLTER", folder.string()}}, (folder / "bin").string()}) {}
  ScriptedTerminal terminal;
  WatchedClock clock;
  HostDosFiles files;
  Heap heap;
  KeptOutput output;  // the reports, kept and not printed
};

HeadlessRun::HeadlessRun(int rows)
    : scratch_(std::make_unique<Scratch>()), host_(std::make_unique<Host>(rows, scratch_->path())) {
  // The program keeps pointers into host_, so host_ must exist first and outlive it. The member
  // order in the header sees to that: the program is destroyed first, then the host, then the
  // folder.
  program_ = std::make_unique<Program>(
      HostServices{&host_->terminal, &host_->clock, &host_->files, &host_->heap}, host_->output);
  // nextKey is looked up at each call, so it can be set after construction. Unset, or returning
  // "", it types nothing and the input stays empty.
  host_->terminal.onInputEmpty = [this] {
    if (!nextKey) return;
    const std::string key = nextKey(*program_);
    if (!key.empty()) host_->terminal.Type(key);
  };
  host_->clock.beforeSleep = [this] {
    if (onDelay) onDelay(*program_);
  };
}

// Defined here because Host is complete only in this file, and unique_ptr needs the complete type
// to delete it.
HeadlessRun::~HeadlessRun() = default;

ScriptedTerminal& HeadlessRun::terminal() { return host_->terminal; }
FakeClock& HeadlessRun::clock() { return host_->clock; }

int HeadlessRun::Run(const std::vector<std::string>& args) { return RunProgram(*program_, args); }

Recording RecordSession(const std::vector<SessionKey>& keys, int rows) {
  Recording out;
  HeadlessRun run(rows);
  run.folder().CopyFromBuild("KOLTER.FON");
  run.folder().CopyFromBuild("KOLTER.CNF");
  run.folder().CopyFromBuild("DRX.HLP");
  std::size_t next = 0;
  double started = 0, overhead = 0;
  // next counts the keys handed out, so the key now at work is keys[next - 1]; before the first
  // one, screens belong to "start".
  auto kind = [&] { return next == 0 ? std::string("start") : keys[next - 1].kind; };
  run.onDelay = [&](Program& p) {
    const double t = ThreadCpuSeconds();
    out.frames.push_back({p.term.screen, kind()});
    // Copying a screen is the benchmark's own work, so its time is taken off the current key's
    // cost: 3 ms elapsed with 1 ms of copying counts as 2 ms.
    overhead += ThreadCpuSeconds() - t;
  };
  run.nextKey = [&](Program& p) -> std::string {
    const double now = ThreadCpuSeconds();
    // A key's cost is known only when the program asks for another, so a key that ends the program
    // gets no entry, and keySeconds can be shorter than keys.
    if (next > 0) out.keySeconds.push_back(now - started - overhead);
    out.frames.push_back({p.term.screen, kind()});
    if (next == keys.size()) return "";
    overhead = 0;
    // Read last, after the frame is copied, so that the copy is not charged to the key about to be
    // returned.
    started = ThreadCpuSeconds();
    return keys[next++].key;
  };
  out.exitCode = run.Run();
  out.frames.push_back({run.program().term.screen, "end"});
  out.bytesSent = run.program().term.renderer.bytesSent;
  return out;
}

TerminalFeatures FeaturesOfTerminal(const std::string& term, bool utf8) {
  // A prefix test: "tmux-256color" matches, while "screen" does not and keeps both answers as
  // Repeated.
  const bool tmux = term.rfind("tmux", 0) == 0;
  const TerminfoAnswers terminfo =
      tmux ? AsTmuxDoes(ReadTerminfo(term.c_str()).answers) : ReadTerminfo(term.c_str()).answers;
  RepeatAnswers answers{RepeatAnswers::Repeated, RepeatAnswers::Repeated};
  if (tmux) answers.other = RepeatAnswers::NotRepeated;
  return DecideFeatures(terminfo, answers, utf8);
}

// Time spent blocked is not counted. Only the difference of two readings on the same thread means
// anything.
double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

}  // namespace drx::bench
