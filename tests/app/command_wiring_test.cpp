#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/program.h"
#include "editor/command_table.h"
#include "support/program_harness.h"

namespace drx {
namespace {

// The program fills in the routine of every command of the layers above;
// one left out ends the start-up through the failure report, before the
// screen is touched.
TEST(CommandWiring, TheProgramFillsInEveryRowAndTheStartUpChecksIt) {
  {
    test::ProgramHarness h;
    EXPECT_EQ(IncompleteCommand(h.program.editor), std::nullopt);
  }
  test::ProgramHarness h;
  h.CopyFromBuild("KOLTER.FON");
  h.program.editor.commandRoutines[NumberOf(Command::QuitDirectory)] = nullptr;
  EXPECT_EQ(h.Run(), 1);
  EXPECT_NE(h.errors().find("ExitCode = 210"), std::string::npos) << h.errors();
}

}  // namespace
}  // namespace drx
