#pragma once
// The commands layer on the fake host, set up as start-up does it, with the
// command table; the questions asked are recorded as they are answered.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/commands_state.h"
#include "directory/directory.h"
#include "editor/cursor.h"
#include "editor/main_loop.h"
#include "editor/marks.h"
#include "editor/undo.h"
#include "files/configuration.h"
#include "platform/control.h"
#include "screen/messages.h"
#include "support/fakes.h"
#include "support/faulty_files.h"
#include "support/records.h"
#include "support/screen_setup.h"

namespace drx::test {

template <std::size_t N>
::testing::AssertionResult SameLines(const std::array<EntryLine, N>& a,
                                     const std::array<EntryLine, N>& b) {
  for (std::size_t i = 0; i < kEntries; ++i)  // the spare lines are working space
    for (int k = 0; k < kEntryLineSize; ++k)
      if (a[i][k] != b[i][k])
        return ::testing::AssertionFailure()
               << "entry " << i + 1 << " byte " << k << ": " << int(a[i][k]) << " vs " << int(b[i][k]);
  return ::testing::AssertionSuccess();
}

// Where two images first differ, so that a failure does not print 23,600 bytes.
inline ::testing::AssertionResult SameImage(const std::string& a, const std::string& b) {
  if (a == b) return ::testing::AssertionSuccess();
  std::size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  return ::testing::AssertionFailure() << "sizes " << a.size() << " and " << b.size()
                                       << ", first difference at record " << i / kFonRecordSize + 1
                                       << " byte " << i % kFonRecordSize;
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
  SmallDisk(DosFiles& inner, std::filesystem::path root) : FaultyDosFiles(inner), root_(std::move(root)) {}
  std::int64_t capacity = -1;  // < 0: the real figure
  IoStatus FreeSpace(std::string_view name, std::int64_t* bytes) override {
    if (capacity < 0) return FaultyDosFiles::FreeSpace(name, bytes);
    log.push_back({FileOp::FreeSpace, std::string(name), 0});
    *bytes = capacity - Used();
    return 0;
  }
  std::int64_t Used() const {
    std::int64_t used = 0;
    for (const auto& e : std::filesystem::directory_iterator(root_))
      if (e.is_regular_file() && !e.is_symlink()) used += static_cast<std::int64_t>(e.file_size());
    return used;
  }

 private:
  std::filesystem::path root_;
};

// The question on screen, by a short tag ("save", "full BAQ", ...); "" when
// none is.
inline std::string QuestionShown(const ScreenState& s) {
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
  for (int row = 1; row <= s.screen.Rows(); ++row) {
    const std::string text = s.screen.RowText(row);
    for (const auto& [phrase, tag] : kQuestions)
      if (text.find(phrase) != std::string::npos) return tag;
  }
  return {};
}

// The commands layer's state set up as start-up does it (screen, windows,
// page geometry; the state itself lays out the date columns and installs the
// heap's shortage hook), its messages recorded with the IoErrorCode of the
// moment instead of waiting for Esc.
inline void SetUpCommandsLayer(CommandsState& s, std::vector<Message>& messages,
                               std::vector<unsigned>& codes) {
  SetUpScreen(s, [](ScreenState& st) { SetColours(st, 0x0F, 0x01); });
  SetPageGeometry(s);
  s.showMessage = [&s, &messages, &codes](Message m) {
    messages.push_back(m);
    codes.push_back(s.ioErrorCode);
  };
}

struct CommandsRig {
  explicit CommandsRig(int rows = 25, std::size_t heapBytes = Heap::kDefaultCapacity)
      : host(rows, heapBytes),
        terminal(rows),
        disk(host.files, host.dir.path()),
        s(PlatformHost{&terminal, &host.clock, &disk, &host.heap}) {
    SetUpCommandsLayer(s, messages, codes);
    InstallEditorCommands(s);
    InstallDirectoryCommands(s);
    terminal.onByte = [this](std::uint8_t) {
      if (std::string question = QuestionShown(s); !question.empty()) asked.push_back(question);
    };
  }

  FakeHost host;
  TappedTerminal terminal;
  SmallDisk disk;
  CommandsState s;
  std::vector<Message> messages;
  std::vector<unsigned> codes;     // IoErrorCode at each message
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
    const bool ok = LoadDirectory(s, name, intoFirstSlot);
    if (ok) RedrawPage(s);
    return ok;
  }
  // Loads a second directory beside the first, as Load new .FON with Keep.
  bool LoadSecond(std::string_view name) {
    FonBuffer* first = s.currentFon;
    s.currentFon = nullptr;
    if (LoadDirectory(s, name, false)) return true;
    s.currentFon = first;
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
      RunMainLoop(s);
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
    FonBuffer& fon = s.Current();
    fon.marksOn = true;
    fon.markStart = static_cast<std::uint8_t>(first);
    fon.markEnd = static_cast<std::uint8_t>(last);
    RebuildMarks(s);
  }
  // Puts the cursor on the entry's row (its page is not drawn).
  void CursorOn(int entry) {
    s.currentPage = (entry - 1) / s.entriesPerPage + 1;
    s.cursorRow = (entry - 1) % s.entriesPerPage + 1;
  }

  EntryLine& Entry(int n) { return s.Current().Entry(n); }
  std::string Name(int n) { return std::string(Entry(n).View(el::kName, el::kNameLen)); }
  std::string Row(int row) const { return s.screen.RowText(row); }
};

}  // namespace drx::test
