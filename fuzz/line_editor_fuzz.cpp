// Any keys through the line editor, with any field settings: it never
// writes outside its label and field, never accepts a text longer than the
// maximum, and Esc gives back the initial text.
#include <string>
#include <vector>

#include "base/control.h"
#include "fuzz_support.h"
#include "support/upcalls.h"
#include "toolkit/line_editor.h"
#include "toolkit/toolkit_state.h"

namespace drx::fuzz {
namespace {

// Looks at the screen before every byte the editor reads.
class WatchedTerminal : public ScriptedTerminal {
 public:
  std::function<void()> beforeRead;
  int ReadByte(int timeoutMs) override {
    if (beforeRead) beforeRead();
    return ScriptedTerminal::ReadByte(timeoutMs);
  }
};

}  // namespace
}  // namespace drx::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace drx;
  using namespace drx::fuzz;
  Input in(data, size);
  // One state for every input: the renderer then keeps what the terminal
  // shows, and each input costs only the cells it changes.
  static WatchedTerminal terminal;
  static FakeClock clock;
  static Heap heap(1u << 16);
  static TerminalState term(terminal, clock);
  static ToolkitState s(term, heap);
  terminal.input.clear();
  terminal.output.clear();
  term.pendingKeys.clear();
  s.lineEditor = LineEditorSettings{};

  const int col = 1 + in.Below(80), row = 1 + in.Below(25);
  const int maxLength = in.Below(131);
  s.lineEditor.fieldWidth = in.Below(70);
  const std::uint8_t flags = in.Byte();
  s.lineEditor.upperCase = flags & 1;
  s.lineEditor.startInsert = flags & 2;
  s.lineEditor.trim = flags & 4;
  const std::string label = in.Bytes(in.Below(13));
  const std::string initial = in.Bytes(in.Below(141));
  const std::string_view keys(reinterpret_cast<const char*>(in.Rest().data()), in.Rest().size());
  terminal.TypeBytes(keys);
  test::QuietUpcalls up;  // F1 asks it for help, which changes nothing

  // A screen in a colour the editor never writes with, so that any stray
  // write shows.
  for (int r = 1; r <= term.screen.Rows(); ++r)
    term.screen.Fill(1, r, TextScreen::kColumns, '#', 0x5A);
  const std::vector<Cell> before = term.screen.Cells();
  const int width = s.lineEditor.fieldWidth > 0 ? s.lineEditor.fieldWidth : maxLength + 1;
  const int fieldFirst = col, fieldLast = col + static_cast<int>(label.size()) + width - 1;
  auto checkScreen = [&] {
    const std::vector<Cell>& now = term.screen.Cells();
    for (int r = 1; r <= term.screen.Rows(); ++r)
      for (int c = 1; c <= TextScreen::kColumns; ++c) {
        if (r == row && c >= fieldFirst && c <= fieldLast) continue;
        const std::size_t i = static_cast<std::size_t>((r - 1) * TextScreen::kColumns + (c - 1));
        FUZZ_CHECK(now[i] == before[i]);
      }
  };
  terminal.beforeRead = checkScreen;

  LineEditResult result;
  bool ended = false;
  try {
    result = EditLine(s, up, col, row, label, maxLength, 0x1E, 0x1F, 0x4F, initial);
  } catch (const ProgramEnd&) {
    ended = true;  // the keys ran out, as at a hang-up
  }
  checkScreen();
  if (ended) return 0;
  if (result.escaped) {
    FUZZ_CHECK(result.text == initial);
  } else {
    FUZZ_CHECK(static_cast<int>(result.text.size()) <= maxLength);
    if (s.lineEditor.trim && !result.text.empty())
      FUZZ_CHECK(result.text.front() != ' ' && result.text.back() != ' ');
  }
  return 0;
}
