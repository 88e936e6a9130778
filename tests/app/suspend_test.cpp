// ^Z through the whole program: wherever a key is read, the job stops (the
// terminal given back, then taken again with everything painted afresh)
// and the key does nothing else; where the stop cannot happen, a beep and
// the screen as it was; never from a paste.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/program_harness.h"
#include "terminal/renderer.h"
#include "toolkit/windows.h"

namespace drx {
namespace {

using test::ProgramHarness;
using test::Record;

struct Seen {
  int suspends = 0, bells = 0;
  bool popUpOpen = false, cellsKept = false, repainted = false;
};

// Runs `before`, then ^Z, then `after`; notes what ^Z did when the program
// next waits for a key.
Seen RunSuspend(const std::string& before, const std::string& after, bool orphaned) {
  ProgramHarness h;
  h.WriteFon("KOLTER.FON", {Record("ALPHA"), Record("BETA"), Record("GAMMA")});
  h.CopyFromBuild("DRX.HLP");
  h.terminal.orphaned = orphaned;
  auto seen = std::make_shared<Seen>();
  auto cells = std::make_shared<std::vector<Cell>>();
  auto step = std::make_shared<int>(0);
  h.terminal.onInputEmpty = [&h, seen, cells, step, before, after] {
    Program& p = h.program;
    switch ((*step)++) {
      case 0: h.terminal.Type(before); break;
      case 1:
        *cells = p.term.screen.Cells();
        seen->bells = h.terminal.bells;
        h.terminal.output.clear();
        h.terminal.Type("{^Z}");
        break;
      case 2: {
        seen->suspends = h.terminal.suspends;
        seen->bells = h.terminal.bells - seen->bells;
        seen->popUpOpen = TopWindow(p.toolkit) != nullptr;
        seen->cellsKept = p.term.screen.Cells() == *cells;
        // Given back, taken again, and the whole screen sent afresh.
        const std::string& out = h.terminal.output;
        const std::size_t taken = out.find(Renderer::StartSequence());
        seen->repainted = out.find(Renderer::EndSequence()) == 0 && taken != std::string::npos &&
                          out.find("\x1b[2J", taken) != std::string::npos;
        h.terminal.Type(after);
        break;
      }
      default: break;
    }
  };
  h.Run();
  return *seen;
}

TEST(Suspend, ControlZStopsTheJobWhereverAKeyIsRead) {
  const struct {
    const char* where;
    std::string before, after;
    bool popUp;
  } cases[] = {
      {"main loop, COMMAND mode", "{Down}", "{Down}", false},
      {"main loop, EDIT mode", "R", "{Esc}", false},
      {"a question", "X", "N", true},
      {"a text prompt", "F", "{Esc}", true},
      {"the sort dialog", "S", "{Esc}", true},
      {"a message box", "A", "{Esc}", true},
      {"the help viewer", "{F1}", "{Esc}", true},
  };
  for (const auto& c : cases) {
    for (const bool orphaned : {false, true}) {
      SCOPED_TRACE(std::string(c.where) + (orphaned ? ", orphaned" : ""));
      const Seen seen = RunSuspend(c.before, c.after, orphaned);
      EXPECT_EQ(seen.suspends, 1);
      EXPECT_EQ(seen.popUpOpen, c.popUp);
      // ^Z itself changes nothing: the same cells, whatever was open.
      EXPECT_TRUE(seen.cellsKept);
      if (orphaned) {
        EXPECT_EQ(seen.bells, 1);
        EXPECT_FALSE(seen.repainted);
      } else {
        EXPECT_EQ(seen.bells, 0);
        EXPECT_TRUE(seen.repainted);
      }
    }
  }
}

// The keys after ^Z are keys again, and a ^Z inside a paste is pasted text
// (dropped, as every control is there): no stop.
TEST(Suspend, KeysGoOnAfterItAndAPasteNeverStops) {
  ProgramHarness h;
  h.WriteFon("KOLTER.FON", {Record("ALPHA"), Record("BETA"), Record("GAMMA")});
  h.Run({}, "{Down}{^Z}{Down}R{Paste}ab{^Z}c{/Paste}");
  EXPECT_EQ(h.terminal.suspends, 1);
  EXPECT_EQ(h.program.dirs.CursorEntry(), 3);
  EXPECT_EQ(h.Row(7, 8, 5), "abcMA");
}

}  // namespace
}  // namespace drx
