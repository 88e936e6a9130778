// The whole program with another program at the .FON: one that writes it
// while DRX has it loaded, one that holds a lock on it.
#include <gtest/gtest.h>

#include <filesystem>

#include "host/host_files.h"
#include "support/program_harness.h"

namespace drx::test {
namespace {

namespace fs = std::filesystem;

bool Shows(const ProgramHarness& h, const std::string& text) {
  for (int row = 1; row <= h.program.term.screen.Rows(); ++row)
    if (h.Row(row).find(text) != std::string::npos) return true;
  return false;
}

// Edit, the file replaced from outside, eXit and Yes to the save: the
// question comes with its own help; No keeps the other program's file, and
// the program goes on.
TEST(OutsideChange, ExitAsksAndNoKeepsTheOtherProgramsFile) {
  ProgramHarness h;
  h.WriteFon("KOLTER.FON", {Record("ALPHA", "555-1234")});
  h.CopyFromBuild("DRX.HLP");
  h.SetEnv("KOLTER", h.dir().str());
  const std::string theirs = FonBytes({Record("THEIRS", "555-9999")});
  WaitSteps steps(h.terminal);
  steps.Then(
      [&] {
        h.WriteFile("KOLTER.NEW", theirs);
        fs::rename(h.dir().path() / "KOLTER.NEW", h.dir().path() / "KOLTER.FON");
      },
      "Xyy");
  steps.Then([&] { EXPECT_TRUE(Shows(h, "KOLTER.FON was changed by another program")); }, "{F1}");
  steps.Then([&] { EXPECT_TRUE(Shows(h, "The file changed on disk")); }, "{Esc}");
  steps.Then([&] { EXPECT_TRUE(Shows(h, "KOLTER.FON was changed by another program")); }, "n");
  steps.Then(
      [&] {
        EXPECT_FALSE(Shows(h, "was changed by another program"));
        EXPECT_TRUE(Shows(h, "ZLPHA"));  // still DRX's copy, in the editor
        EXPECT_EQ(h.ReadFile("KOLTER.FON"), theirs);
        EXPECT_FALSE(h.Exists("KOLTER.BAQ"));
        EXPECT_FALSE(h.Exists("KOLTER.DRX"));
      },
      "Xyn");
  EXPECT_EQ(h.Run({}, "RZ{Esc}"), 0);
  EXPECT_TRUE(h.program.help.helpAvailable);
  EXPECT_TRUE(h.messages.empty());
  EXPECT_EQ(h.ReadFile("KOLTER.FON"), theirs);
}

// A second program holds its lock on the file: the warning, then the file
// is loaded, edited and saved as ever.
TEST(OutsideChange, ASecondProgramsLockWarnsAndBlocksNothing) {
  ProgramHarness h;
  h.WriteFon("KOLTER.FON", {Record("ALPHA", "555-1234")});
  HostDosFiles other(ProcessIn(h.host.dir));
  FileHandle lock = -1;
  bool held = true;
  ASSERT_EQ(other.Lock("KOLTER.FON", &lock, &held), 0);
  ASSERT_FALSE(held);
  EXPECT_EQ(h.Run({}, "{Esc}RZ{Esc}Xyy"), 0);
  EXPECT_EQ(h.messages, std::vector<Message>{Message::FileInUse});
  EXPECT_TRUE(h.Exists("KOLTER.BAQ"));
  EXPECT_EQ(h.ReadFile("KOLTER.FON").substr(1, 5), "ZLPHA");
}

}  // namespace
}  // namespace drx::test
