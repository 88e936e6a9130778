#pragma once
// The commands layer on the fake host, set up as start-up does it, with the
// command table; the questions asked are recorded as they are answered.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/control.h"
#include "commands/commands_state.h"
#include "directory/load.h"
#include "editor/cursor.h"
#include "editor/editor_state.h"
#include "editor/main_loop.h"
#include "editor/marks.h"
#include "editor/undo.h"
#include "files/configuration.h"
#include "screen/messages.h"
#include "support/fake_host.h"
#include "support/faulty_files.h"
#include "support/fon_fixtures.h"
#include "support/ui_parts.h"
#include "support/upcalls.h"

namespace drx::test {

template <std::size_t N>
::testing::AssertionResult SameLines(const std::array<EntryLine, N>& a,
                                     const std::array<EntryLine, N>& b) {
  for (std::size_t i = 0; i < kEntries; ++i)  // the spare lines are working space
    for (int k = 0; k < kEntryLineSize; ++k)
      if (a[i][k] != b[i][k])
        return ::testing::AssertionFailure() << "entry " << i + 1 << " byte " << k << ": "
                                             << int(a[i][k]) << " vs " << int(b[i][k]);
  return ::testing::AssertionSuccess();
}

// Where two images first differ, so that a failure does not print 23,600 bytes.
inline ::testing::AssertionResult SameImage(const std::string& a, const std::string& b) {
  if (a == b) return ::testing::AssertionSuccess();
  std::size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  return ::testing::AssertionFailure()
         << "sizes " << a.size() << " and " << b.size() << ", first difference at record "
         << i / kFonRecordSize + 1 << " byte " << i % kFonRecordSize;
}

// A terminal that reports every byte the program takes.
class TappedTerminal : public ScriptedTerminal {
 public:
  using ScriptedTerminal::ScriptedTerminal;
  std::function<void(std::uint8_t)> onByte;
  int ReadByte(int timeoutMs) override {
    const int b = ScriptedTerminal::ReadByte(timeoutMs);
    if (b >= 0 && onByte) onByte(static_cast<std::uint8_t>(b));
    return b;
  }
};

// The fault-injecting file layer over a small simulated disk: with a
// capacity set, the free space is the capacity less what the folder's files
// take, so erasing a file makes room as on a real disk.
class SmallDisk : public FaultyDosFiles {
 public:
  SmallDisk(DosFiles& inner, std::filesystem::path root)
      : FaultyDosFiles(inner), root_(std::move(root)) {}
  std::int64_t capacity = -1;  // < 0: the real figure
  IoStatus FreeSpace(std::string_view name, std::int64_t* bytes) override {
    if (capacity < 0) return FaultyDosFiles::FreeSpace(name, bytes);
    log.push_back({FileOp::FreeSpace, std::string(name), 0});
    *bytes = capacity - Used();
    return 0;
  }
  // A file with two names takes its room once; an erased file that a
  // descriptor still holds open takes it until the descriptor goes.
  std::int64_t Used() const {
    std::int64_t used = HeldByErasedFiles();
    std::set<ino_t> counted;
    for (const auto& e : std::filesystem::directory_iterator(root_)) {
      struct stat st {};
      if (e.is_regular_file() && !e.is_symlink() && ::stat(e.path().c_str(), &st) == 0 &&
          counted.insert(st.st_ino).second)
        used += static_cast<std::int64_t>(e.file_size());
    }
    return used;
  }

 private:
  std::filesystem::path root_;
};

// The question on screen, by a short tag ("save", "full BAQ", ...); "" when
// none is.
inline std::string QuestionShown(const TextScreen& s) {
  static const std::pair<const char*, const char*> kQuestions[] = {
      {"Save this file?", "save"},
      {"Keep this file?", "keep"},
      {"Are you sure?", "sure"},
      {"erase the existing .BAQ", "full BAQ"},
      {"erase the existing .FON", "full FON"},
      {"ok to erase the BAQ", "read-only BAQ"},
      {"entire block (P/B)", "page or block"},
      {"was changed by another program", "changed"},
      {"was removed by another program", "removed"},
  };
  for (int row = 1; row <= s.Rows(); ++row) {
    const std::string text = s.RowText(row);
    for (const auto& [phrase, tag] : kQuestions)
      if (text.find(phrase) != std::string::npos) return tag;
  }
  return {};
}

// The commands layer's parts on a host, set up as start-up does it (screen,
// windows, page geometry; the editor state lays out the date columns), and
// answering the calls up the layers itself: once set up, messages are
// recorded with the IoErrorCode of the moment instead of waiting for Esc;
// help asked for is counted; the commands of this layer are in the command
// table; the heap's
// shortage handler is the undo history's. A test that watches a call derives
// from the rig and overrides it.
struct CommandsLayer : QuietUpcalls {
  explicit CommandsLayer(HostServices host) : parts(host, *this) {
    ui.heap.shortageHandler = this;
    SetUpScreen(ui, [](Ui& st) { st.term.screen.textAttr = SetColours(st.colours, 0x0F, 0x01); });
    SetPageGeometry(ui.dirs, ui.screen);
    FillCommandRoutines(editor, s);
    recording = true;
  }
  ~CommandsLayer() override { ui.heap.shortageHandler = nullptr; }

  void ShowMessage(Message m) override {
    if (!recording) return ShowMessageBox(ui, m);
    QuietUpcalls::ShowMessage(m);
    codes.push_back(ui.files.ioErrorCode);
  }
  bool FreeMemory(std::size_t size) override { return HeapShortageHandler(edit, size); }

  UiParts parts;
  Ui& ui = parts.ui;
  EditorState editor;
  EditorContext edit{ui, editor};
  LoadContext load{ui.files, ui.heap, ui.config, ui.colours, ui.dirs, ui.screen.helpTopic, *this};
  CommandsState commands;
  CommandsContext s{edit, commands, load};
  bool recording = false;
  std::vector<unsigned> codes;  // IoErrorCode at each message
};

// What the rig runs on, made before the layer's parts: the fake host, a
// terminal that reports the bytes taken, the small disk.
struct CommandsRigHost {
  CommandsRigHost(int rows, std::size_t heapBytes)
      : host(rows, heapBytes), terminal(rows), disk(host.files, host.dir.path()) {}
  FakeHost host;
  TappedTerminal terminal;
  SmallDisk disk;
};

struct CommandsRig : CommandsRigHost, CommandsLayer {
  explicit CommandsRig(int rows = 25, std::size_t heapBytes = Heap::kDefaultCapacity)
      : CommandsRigHost(rows, heapBytes),
        CommandsLayer(HostServices{&terminal, &host.clock, &disk, &host.heap}) {
    terminal.onByte = [this](std::uint8_t) {
      if (std::string question = QuestionShown(ui.term.screen); !question.empty())
        asked.push_back(question);
    };
  }

  std::vector<std::string> asked;  // the question on screen at each key read

  std::filesystem::path Write(const std::string& name, const std::string& bytes) {
    return host.dir.Write(name, bytes);
  }
  std::string Read(const std::string& name) const { return host.dir.Read(name); }
  bool Exists(const std::string& name) const {
    return std::filesystem::exists(std::filesystem::symlink_status(host.dir.path() / name));
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(host.dir.path()))
      if (!e.is_directory()) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // Loads into the current slot (a new one when none is current).
  bool Load(std::string_view name, bool intoFirstSlot = true) {
    const bool ok = LoadDirectory(load, name, intoFirstSlot);
    if (ok) RedrawPage(edit);
    return ok;
  }
  // Loads a second directory beside the first, as Load new .FON with Keep.
  bool LoadSecond(std::string_view name) {
    FonBuffer* first = ui.dirs.currentFon;
    ui.dirs.currentFon = nullptr;
    if (LoadDirectory(load, name, false)) return true;
    ui.dirs.currentFon = first;
    return false;
  }

  // Runs one command routine with the keys given; false when it abandoned
  // itself (ReturnToMainLoop).
  bool Command(const std::function<void()>& routine, std::string_view keys = "") {
    terminal.Type(keys);
    try {
      routine();
    } catch (const ReturnToMainLoopSignal&) {
      return false;
    }
    return true;
  }

  // The main loop over a key script; ends when the eXit command returns
  // (true) or the keys run out (false).
  bool Keys(std::string_view keys) {
    terminal.Type(keys);
    try {
      RunMainLoop(edit);
    } catch (const ProgramEnd&) {
      return false;
    }
    return true;
  }

  // The main loop over several key scripts, with a look at the state after
  // each (taken when the loop has read all its keys). True when the eXit
  // command ended the loop.
  struct Step {
    std::string keys;
    std::function<void()> check;
  };
  bool Script(std::vector<Step> steps) {
    std::size_t next = 0;
    terminal.onInputEmpty = [&] {
      if (next < steps.size() && steps[next].check) steps[next].check();
      if (++next < steps.size()) terminal.Type(steps[next].keys);
    };
    if (!steps.empty()) terminal.Type(steps[0].keys);
    const bool exited = Keys("");
    if (exited && next < steps.size() && steps[next].check) steps[next].check();
    terminal.onInputEmpty = nullptr;
    return exited;
  }

  // Marks first..last of the current directory (RebuildMarks colours them).
  void Mark(int first, int last) {
    FonBuffer& fon = ui.dirs.Current();
    fon.marksOn = true;
    fon.markStart = static_cast<std::uint8_t>(first);
    fon.markEnd = static_cast<std::uint8_t>(last);
    RebuildMarks(edit);
  }
  // Puts the cursor on the entry's row (its page is not drawn).
  void CursorOn(int entry) {
    DirectoryState& dirs = ui.dirs;
    dirs.currentPage = (entry - 1) / dirs.entriesPerPage + 1;
    dirs.cursorRow = (entry - 1) % dirs.entriesPerPage + 1;
  }

  EntryLine& Entry(int n) { return ui.dirs.Current().Entry(n); }
  std::string Name(int n) { return std::string(Entry(n).View(el::kName, el::kNameLen)); }
  std::string Row(int row) const { return ui.term.screen.RowText(row); }
};

}  // namespace drx::test
