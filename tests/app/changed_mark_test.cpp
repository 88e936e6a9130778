// The changed mark through the whole program: at row 3, "Changed" while the
// directory shown differs from its file, blank while it does not, after
// start-up, typing, undo, ^K S, the saves inside Load and Quit, sWitch, Load, Quit
// and a change of the terminal's size; while a question of eXit is asked
// about the other directory, the mark is that directory's.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "directory/fon_record.h"
#include "support/program_harness.h"

namespace drx {
namespace {

using test::ProgramHarness;
using test::Record;

// Keys to type, then the mark expected once the program waits again;
// rows > 0 resizes the terminal instead.
struct Step {
  std::string keys;
  const char* mark;
  int rows = 0;
};

// The seven cells: "Changed" in NormalColour, blanks in PromptColour, or
// what they hold otherwise.
std::string MarkShown(const Program& p) {
  const std::string text = p.term.screen.RowText(3, 37, 7);
  const std::uint8_t want = p.colours[text == "Changed" ? NormalColour : PromptColour];
  for (int col = 37; col <= 43; ++col)
    if (p.term.screen.At(col, 3).attr != want) return text + " (colour)";
  return text == "       " ? "" : text;
}

void Play(ProgramHarness& h, const std::vector<Step>& steps) {
  auto left = std::make_shared<std::deque<Step>>(steps.begin(), steps.end());
  auto pending = std::make_shared<std::optional<Step>>();
  auto started = std::make_shared<bool>(false);
  h.terminal.onInputEmpty = [&h, left, pending, started] {
    Program& p = h.program;
    if (!*started) {
      *started = true;
      EXPECT_EQ(MarkShown(p), "") << "after start-up";
    }
    if (*pending) {
      EXPECT_EQ(MarkShown(p), (*pending)->mark)
          << "after " << ((*pending)->rows > 0 ? "a resize" : (*pending)->keys);
      pending->reset();
    }
    if (left->empty()) return;
    const Step step = left->front();
    left->pop_front();
    *pending = step;
    if (step.rows > 0) {
      h.terminal.rows = step.rows;
      h.terminal.resized = true;
    } else {
      h.terminal.Type(step.keys);
    }
  };
  h.Run({"KOLTER"});
  EXPECT_TRUE(left->empty()) << left->size() << " steps not taken";
}

TEST(ChangedMark, FollowsTheDirectoryShown) {
  struct Case {
    const char* what;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"typing, then undo back to the load",
       {{"Rx", "Changed"}, {"y", "Changed"}, {"{Esc}", "Changed"}, {"{^U}", ""}}},
      {"a block command, then undo", {{"C", "Changed"}, {"{^U}", ""}}},
      {"^K S in both modes, then undo past the save",
       {{"Rx", "Changed"},
        {"{^K}S", ""},
        {"{Esc}C", "Changed"},
        {"{^K}{^S}", ""},
        {"{^U}", "Changed"}}},
      {"the terminal resized", {{"Rx{Esc}", "Changed"}, {"", "Changed", 50}, {"", "Changed", 25}}},
      {"sWitch between a changed and an unchanged directory",
       {{"Rx{Esc}", "Changed"},
        {"LSECOND{Enter}y", ""},
        {"W", "Changed"},
        {"W", ""},
        {"Ry{Esc}", "Changed"}}},
      {"Load over a changed directory, saving it",
       {{"Rx{Esc}", "Changed"}, {"LSECOND{Enter}ny", ""}}},
      {"Load over a changed directory, not saving it",
       {{"Rx{Esc}", "Changed"}, {"LSECOND{Enter}nn", ""}}},
      {"Quit an unchanged directory back to a changed one",
       {{"Rx{Esc}", "Changed"}, {"LSECOND{Enter}y", ""}, {"Qy", "Changed"}}},
      {"Quit a changed directory, saving it, back to an unchanged one",
       {{"LSECOND{Enter}y", ""}, {"Rx{Esc}", "Changed"}, {"Qyy", ""}}},
      {"eXit asks about the other directory, then is given up",
       {{"LSECOND{Enter}y", ""},
        {"Rx{Esc}", "Changed"},
        {"W", ""},
        {"Xy", "Changed"},  // SECOND's save question, with SECOND shown
        {"{Esc}", "Changed"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramHarness h;
    h.WriteFon("KOLTER.FON", {Record("ALPHA"), Record("BETA")});
    h.WriteFon("SECOND.FON", {Record("GAMMA")});
    Play(h, c.steps);
    EXPECT_TRUE(h.messages.empty());
  }
}

}  // namespace
}  // namespace drx
