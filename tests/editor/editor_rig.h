#pragma once
// The editor's parts on the fake host with one directory loaded by hand:
// entries named "E1", "E2", ... (or left empty), colours whose slots differ.
// It answers the calls up the layers itself: the messages shown are recorded
// instead of drawn, help records the topic it was asked at, and the heap's
// shortage handler is the undo history's. The commands of the layers above
// are only noted as they run. A test that needs a call to do more derives
// from it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "base/control.h"
#include "directory/blank_line.h"
#include "directory/record_conversion.h"
#include "editor/command_table.h"
#include "editor/cursor.h"
#include "editor/editor_state.h"
#include "editor/main_loop.h"
#include "editor/undo.h"
#include "support/fake_host.h"
#include "support/fon_fixtures.h"
#include "support/ui_parts.h"
#include "support/upcalls.h"

namespace drx::test {

struct EditorRig : QuietUpcalls {
  explicit EditorRig(int rows = 25, std::size_t heapBytes = Heap::kDefaultCapacity)
      : host(rows, heapBytes), parts(host.Host(), *this) {
    host.heap.shortageHandler = this;
    ScreenSetup(s.ui);  // the rows of the screen, as start-up finds them
    s.ui.colours[NormalColour] = kNormal;
    s.ui.colours[BarColour] = kBar;
    s.ui.colours[PromptColour] = kPrompt;
    SetPageGeometry(s.dirs, s.screen);
    BuildBlankLine(s.dirs, s.ui.config);
    s.dirs.firstFon = s.dirs.currentFon = NewDirectory();
    RedrawPage(s);
    for (const CommandRow& row : CommandRows()) {
      if (row.handler != nullptr) continue;
      editor.commandRoutines[NumberOf(row.command)] = [this, c = row.command] { ran.push_back(c); };
    }
  }
  ~EditorRig() override {
    host.heap.shortageHandler = nullptr;
    ReleaseFonBuffer(host.heap, s.dirs.secondFon);
    ReleaseFonBuffer(host.heap, s.dirs.firstFon);
  }

  void ShowHelp() override { helpTopics.push_back(s.screen.helpTopic); }
  bool FreeMemory(std::size_t size) override { return HeapShortageHandler(s, size); }

  // A directory whose first `filled` entries are named E1, E2, ...
  FonBuffer* NewDirectory(int filled = kEntries, std::string_view prefix = "E") {
    FonBuffer* fon = HeapNew<FonBuffer>(host.heap);
    EXPECT_NE(fon, nullptr);
    for (int n = 1; n <= kEntries; ++n) {
      const std::string name = n <= filled ? std::string(prefix) + std::to_string(n) : "";
      fon->Entry(n) = RecordToEntryLine(Record(name), n, s.ui.config.dateFormat.View());
    }
    fon->lineColours.fill(kNormal);
    return fon;
  }
  FonBuffer& fon() { return s.dirs.Current(); }

  // The Name of entry k without its trailing blanks.
  std::string Name(int k) {
    std::string name(fon().Entry(k).View(el::kName, el::kNameLen));
    name.erase(name.find_last_not_of(' ') + 1);
    return name;
  }
  void SetName(int k, std::string_view name) {
    EntryLine& line = fon().Entry(k);
    std::memset(&line[el::kName], ' ', el::kNameLen);
    std::memcpy(&line[el::kName], name.data(), name.size());
  }
  void MakeEmpty(int k) { SetName(k, ""); }
  // The Names of entries first..last, "-" for an empty one.
  std::vector<std::string> Names(int first, int last) {
    std::vector<std::string> names;
    for (int k = first; k <= last; ++k) names.push_back(Name(k).empty() ? "-" : Name(k));
    return names;
  }

  void PutCursorOn(int entry, int column = 1) {
    s.dirs.currentPage = (entry - 1) / s.dirs.entriesPerPage + 1;
    s.dirs.cursorRow = (entry - 1) % s.dirs.entriesPerPage + 1;
    s.dirs.cursorColumn = column;
  }
  void Mark(int first, int last) {
    fon().marksOn = true;
    fon().markStart = static_cast<std::uint8_t>(first);
    fon().markEnd = static_cast<std::uint8_t>(last);
  }

  std::string ScreenText(int row, int col = 1, int count = TextScreen::kColumns) const {
    return s.ui.term.screen.RowText(row, col, count);
  }

  FakeHost host;
  UiParts parts;
  EditorState editor;
  EditorContext s{parts.ui, editor};
  std::vector<Topic> helpTopics;  // the topic at each help asked for
  std::vector<Command> ran;       // the commands of the layers above, in the order run
};

}  // namespace drx::test
