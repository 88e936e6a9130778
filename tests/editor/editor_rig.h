#pragma once
// An editor state on the fake host with one directory loaded by hand: entries
// named "E1", "E2", ... (or left empty), colours whose slots differ, and the
// messages shown recorded instead of drawn.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "directory/directory.h"
#include "editor/cursor.h"
#include "editor/editor_state.h"
#include "editor/main_loop.h"
#include "platform/control.h"
#include "support/fakes.h"
#include "support/records.h"
#include "support/screen_setup.h"

namespace drx::test {

struct EditorRig {
  explicit EditorRig(int rows = 25, std::size_t heapBytes = Heap::kDefaultCapacity)
      : host(rows, heapBytes), s(host.Host()) {
    s.colours[NormalColour] = kNormal;
    s.colours[BarColour] = kBar;
    s.colours[PromptColour] = kPrompt;
    s.extraRows = rows > 34 ? 10 : 0;
    SetPageGeometry(s);
    BuildBlankLine(s, s.config);
    s.showMessage = [this](Message m) { messages.push_back(m); };
    InstallEditorCommands(s);
    s.firstFon = s.currentFon = NewDirectory();
    RedrawPage(s);
  }
  ~EditorRig() {
    ReleaseFonBuffer(s.heap, s.secondFon);
    ReleaseFonBuffer(s.heap, s.firstFon);
  }

  // A directory whose first `filled` entries are named E1, E2, ...
  FonBuffer* NewDirectory(int filled = kEntries, std::string_view prefix = "E") {
    FonBuffer* fon = HeapNew<FonBuffer>(s.heap);
    EXPECT_NE(fon, nullptr);
    for (int n = 1; n <= kEntries; ++n) {
      const std::string name = n <= filled ? std::string(prefix) + std::to_string(n) : "";
      fon->Entry(n) = RecordToEntryLine(Record(name), n, s.config.dateFormat.View());
    }
    fon->lineColours.fill(kNormal);
    return fon;
  }
  FonBuffer& fon() { return s.Current(); }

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
    s.currentPage = (entry - 1) / s.entriesPerPage + 1;
    s.cursorRow = (entry - 1) % s.entriesPerPage + 1;
    s.cursorColumn = column;
  }
  void Mark(int first, int last) {
    fon().marksOn = true;
    fon().markStart = static_cast<std::uint8_t>(first);
    fon().markEnd = static_cast<std::uint8_t>(last);
  }

  std::string ScreenText(int row, int col = 1, int count = TextScreen::kColumns) const {
    return s.screen.RowText(row, col, count);
  }

  FakeHost host;
  EditorState s;
  std::vector<Message> messages;
};

}  // namespace drx::test
