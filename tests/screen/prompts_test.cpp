/*
 * Opens the prompts on a fake terminal and checks their cells, the wording that depends on a file
 * name, and the keys that answer them. A prompt function is called with true to open its window
 * and with false to close it, which brings back the bottom line of the current mode. The questions
 * are also tested as plain lists of lines, where the limits on their length leave room for the
 * answer. The reading functions take keys until a valid one comes, show it as a word beside the
 * question, and pause for 500 ms before they go on.
 */
#include <cstring>
#include <functional>

#include "screen/prompts.h"
#include "screen/text_prompts.h"
#include "screen_rig.h"

namespace drx::test {
namespace {

// One prompt and what it puts on the screen. Lines, cursor and title are placed relative to the
// frame, so a window that moves needs a new frame here and no other change.
struct PromptCase {
  const char* name;
  // The flag is true to open and false to close. Prompts that need more arguments are wrapped in a
  // lambda that fixes them.
  std::function<void(Ui&, bool)> prompt;
  // The left, top, right and bottom of the frame in screen cells, border included.
  Rect frame;
  const char* title;
  const char* bottomLine;
  std::vector<std::pair<int, std::string>> lines;  // inside row, text at inside column 3
  int answerCol, answerRow;                        // inside
};

// The bottom lines that more than one prompt shares.
const char kEraseLine[] = " [Y]es to Erase File   [No] to Keep File   [Esc] to Return to Editor ";
const char kQuitLine[] = " [Y]es to Quit DRX      [N]o or [ESC] to Return to Editor ";
const char kChangedLine[] = " [Y]es to Replace the File     [N]o or [ESC] to Return to Editor ";

// A case need not list every line of its window: the read-only FON case leaves out row 3, which
// the BAQ case before it already checks. The two changed-file cases pass a path and a bare name,
// and both expect the bare name in the question.
std::vector<PromptCase> Prompts() {
  return {
      {"save",
       SavePrompt,
       {23, 14, 58, 18},
       " Save File ",
       " [Y]es to Save     [N]o to Not Save     [ESC] to Return to Editor ",
       // clang-format off
       {{2, "Save this file? [Y/N/Esc]"}}, 29, 2},
      {"keep", KeepPrompt, {23, 14, 58, 18}, " Keep File ",
       " [Y]es to Keep      [N]o to Abandon     [ESC] to Return to Editor ",
       {{2, "Keep this file? [Y/N/Esc]"}}, 29, 2},
      {"quit", [](Ui& s, bool open) { QuitPrompt(s, open, true); }, {24, 14, 57, 18},
       " Quit .FON File ", kQuitLine, {{2, "Are you sure? [Y/N/Esc]"}}, 27, 2},
      {"exit", [](Ui& s, bool open) { QuitPrompt(s, open, false); }, {24, 14, 57, 18},
       " Exit DRX ", kQuitLine, {{2, "Are you sure? [Y/N/Esc]"}}, 27, 2},
      {"erase read-only BAQ", [](Ui& s, bool open) { ErasePrompt(s, "BAQ", open, true); },
       {17, 14, 65, 20}, " Erase File ", kEraseLine,
       {{2, "The existing BAQ is marked read-only. DRX"},
        {3, "will not erase it unless you say so. Is it"},
        {4, "ok to erase the BAQ file? [Y/N/Esc] "}}, 39, 4},
      {"erase read-only FON", [](Ui& s, bool open) { ErasePrompt(s, "FON", open, true); },
       {17, 14, 65, 20}, " Erase File ", kEraseLine,
       {{2, "The existing FON is marked read-only. DRX"},
        {4, "ok to erase the FON file? [Y/N/Esc] "}}, 39, 4},
      {"erase disk full BAQ", [](Ui& s, bool open) { ErasePrompt(s, "BAQ", open, false); },
       {17, 14, 65, 20}, " Erase File ", kEraseLine,
       {{2, "There isn't enough free space available on"},
        {3, "the disk to save the .FON file. Is it ok to"},
        {4, "erase the existing .BAQ file? [Y/N/Esc] "}}, 43, 4},
      {"erase disk full FON", [](Ui& s, bool open) { ErasePrompt(s, "FON", open, false); },
       {17, 14, 65, 20}, " Erase File ", kEraseLine,
       {{4, "erase the existing .FON file? [Y/N/Esc] "}}, 43, 4},
      // clang-format on
      {"file changed",
       [](Ui& s, bool open) { ChangedFilePrompt(s, "/home/kim/KOLTER.FON", false, open); },
       {15, 14, 66, 20},
       " File Changed ",
       kChangedLine,
       {{2, "KOLTER.FON was changed by another program"},
        {3, "since DRX read it. Replace it with DRX's"},
        {4, "copy? [Y/N/Esc] "}},
       19,
       4},
      {"file removed",
       [](Ui& s, bool open) { ChangedFilePrompt(s, "kolter.fon", true, open); },
       {15, 14, 66, 20},
       " File Changed ",
       kChangedLine,
       {{2, "kolter.fon was removed by another program"},
        {3, "since DRX read it. Save DRX's copy?"},
        // clang-format off
        {4, "[Y/N/Esc] "}}, 13, 4},
      {"new directory",
       [](Ui& s, bool open) { NewDirectoryPrompt(s, "NEW.FON", open); },
       {4, 14, 77, 19},
       " New Directory ",
       " [Y]es to Create the Directory     [N]o or [ESC] Not to Create It ",
       {{2, "NEW.FON does not exist. Create a new, empty directory? [Y/N/Esc]"}},
       68,
       2},
      {"rescue offered",
       [](Ui& s, bool open) { RescuePrompt(s, {"K-SAVE.FON", "is a rescue. Load? "}, true, open); },
       {4, 11, 77, 22},
       " Rescue File Found ",
       " [Y]es to Load the Rescue File     [N]o or [ESC] to Go On ",
       {{2, "K-SAVE.FON"}, {3, "is a rescue. Load? "}},
       22,
       3},
      {"rescue named",
       [](Ui& s, bool open) { RescuePrompt(s, {"K-SAVE.FON", "is a rescue."}, false, open); },
       {4, 11, 77, 22},
       " Rescue File Found ",
       " [ESC] to Go On ",
       {{2, "K-SAVE.FON"}, {3, "is a rescue."}},
       15,
       3},
      {"save cut short",
       [](Ui& s, bool open) { SaveCutShortPrompt(s, {"K.FON is not there"}, open); },
       {4, 11, 77, 22},
       " Save Cut Short ",
       " [ESC] to Go On ",
       {{2, "K.FON is not there"}},
       21,
       2},
      {"page or block", PageOrBlockPrompt, {16, 14, 65, 18}, " Page or Block ",
       " [P]age to Do by Page     [B]lock to Do Entire Block      [ESC] to Exit ",
       {{2, "Page by page or the entire block (P/B)"}}, 42, 2},
      {"file name", FileNamePrompt, {4, 14, 76, 18}, " FON File Allocation ",
       " Edit File Name     [Enter] to Accept     [ESC] to Exit ",
       {{2, " >" + std::string(64, '\xB0')}}, 5, 2},
      {"search text", SearchTextPrompt, {16, 14, 64, 18}, " Find Text ",
       // clang-format on
       " Edit Search String     [Enter] to Accept     [ESC] to Exit ",
       {{2, "Search for >"}},
       16,
       2},
  };
}

TEST(Prompts, CellsOfEachPromptAndTheModeLineAfterClosing) {
  for (const PromptCase& p : Prompts()) {
    // Closing shows the bottom line of the current mode, so both modes have to be tried.
    for (bool commandMode : {true, false}) {
      ScreenRig r;
      DrawMainScreen(r.s);
      r.s.screen.commandMode = commandMode;
      ShowModeBottomLine(r.s);
      // Taken after the bottom line is set for the mode, because this is the exact screen that
      // closing must give back.
      const std::vector<Cell> before = r.s.term.screen.Cells();

      p.prompt(r.s, true);
      const Rect& f = p.frame;
      const std::string bottom = p.bottomLine;
      // The bottom line is centred on the 80 columns. " [ESC] to Go On " has 16 characters, so it
      // starts at column 1 + 64 / 2 = 33.
      EXPECT_EQ(r.Text(1 + (80 - static_cast<int>(bottom.size())) / 2, 25,
                       static_cast<int>(bottom.size())),
                bottom)
          << p.name;
      EXPECT_EQ(r.Text(f.x1, f.y1, 1), "\xD5") << p.name;
      EXPECT_EQ(r.Text(f.x2, f.y2, 1), "\xBE") << p.name;
      const int insideWidth = f.x2 - f.x1 - 1;
      // The title is centred between the corners, with an odd cell left over on the right. For the
      // save prompt the inside is 58 - 23 - 1 = 34 wide and the title 11 long, so it starts at 23
      // + 1 + 11 = 35.
      const int titleCol = f.x1 + 1 + (insideWidth - static_cast<int>(std::strlen(p.title))) / 2;
      EXPECT_EQ(r.Text(titleCol, f.y1, static_cast<int>(std::strlen(p.title))), p.title) << p.name;
      EXPECT_EQ(r.Attr(titleCol, f.y1), kFrame);
      for (const auto& [row, text] : p.lines) {
        EXPECT_EQ(r.Text(f.x1 + 3, f.y1 + row, static_cast<int>(text.size())), text) << p.name;
        EXPECT_TRUE(r.AttrsAre(f.x1 + 3, f.y1 + row, static_cast<int>(text.size()), kPrompt));
      }
      // The cursor waits where the answer word will be written. For the save prompt that is column
      // 23 + 29 = 52 on row 14 + 2 = 16.
      EXPECT_EQ(r.s.term.screen.cursorCol, f.x1 + p.answerCol) << p.name;
      EXPECT_EQ(r.s.term.screen.cursorRow, f.y1 + p.answerRow) << p.name;

      // Opening again shows it once; closing twice is harmless.
      p.prompt(r.s, true);
      EXPECT_EQ(r.s.toolkit.windowStack.size(), 1u) << p.name;
      p.prompt(r.s, false);
      EXPECT_TRUE(r.s.toolkit.windowStack.empty());
      EXPECT_TRUE(r.s.term.screen.Cells() == before) << p.name << " in mode " << commandMode;
      // Puts a text there that no mode uses. If closing a closed prompt drew the mode's line
      // again, this text would be lost and the comparison below would fail.
      ShowBottomLine(r.s, "something else");
      const std::vector<Cell> closed = r.s.term.screen.Cells();
      p.prompt(r.s, false);
      EXPECT_TRUE(r.s.term.screen.Cells() == closed) << p.name;
    }
  }
}

// The file's own name starts the question, whole or, too long for its
// line, with its end kept; the lines leave room for the answer word.
TEST(Prompts, TheChangedFileQuestionFitsAnyName) {
  // The folder is dropped from the name, and each accented letter, two bytes in UTF-8, becomes the
  // single byte \x82. A name of 40 characters is still shown whole; a longer one becomes "..." and
  // its last 37 characters.
  struct Case {
    const char* fullName;
    bool removed;
    std::vector<std::string> lines;
  } cases[] = {
      {"C:\\KOLTER\\KOLTER.FON",
       false,
       {"KOLTER.FON was changed by another program", "since DRX read it. Replace it with DRX's",
        "copy? [Y/N/Esc] "}},
      {"my phones.fon",
       true,
       {"my phones.fon was removed by another program", "since DRX read it. Save DRX's copy?",
        "[Y/N/Esc] "}},
      {"caf\xC3\xA9/t\xC3\xA9l\xC3\xA9phones.fon",
       false,
       {"t\x82l\x82phones.fon was changed by another", "program since DRX read it. Replace it with",
        "DRX's copy? [Y/N/Esc] "}},
      {"a-name-of-exactly-forty-characters-1.fon",
       false,
       {"a-name-of-exactly-forty-characters-1.fon was", "changed by another program since DRX read",
        "it. Replace it with DRX's copy? [Y/N/Esc] "}},
      {"dir/a-name-much-longer-than-the-window-has-room-for.fon",
       true,
       {"...nger-than-the-window-has-room-for.fon was", "removed by another program since DRX read",
        "it. Save DRX's copy? [Y/N/Esc] "}},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> lines = ChangedFileQuestion(c.fullName, c.removed);
    EXPECT_EQ(lines, c.lines) << c.fullName;
    // Text starts at inside column 3, so a line of 45 characters puts the answer at column 48. Its
    // three letters then end at column 50, the last one inside the frame.
    for (const std::string& line : lines) EXPECT_LE(line.size() + 3, 48u) << line;
  }
}

// The new-directory question names the file as the main screen would: a
// long name keeps its start and its file name, at 64 characters, on a
// line of its own; the answer word always fits after the last line.
TEST(Prompts, TheNewDirectoryQuestionShowsTheNameAsTheMainScreenDoes) {
  // The path has 10 + 60 + 11 = 81 characters. Shown, it keeps its first 50, then "..." and the 11
  // of "/phones.fon", which makes 64.
  const std::string deep = "/home/kim/" + std::string(60, 'd') + "/phones.fon";
  struct Case {
    std::string name;
    std::vector<std::string> lines;
  } cases[] = {
      {"KOLTER.FON", {"KOLTER.FON does not exist. Create a new, empty directory?", "[Y/N/Esc] "}},
      {"t\xC3\xA9l.FON", {"t\x82l.FON does not exist. Create a new, empty directory? [Y/N/Esc] "}},
      {deep,
       {"/home/kim/" + std::string(40, 'd') + ".../phones.fon",
        "does not exist. Create a new, empty directory? [Y/N/Esc] "}},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> lines = NewDirectoryQuestion(c.name);
    EXPECT_EQ(lines, c.lines) << c.name;
    // Ties the question to ShownFileName, so the two can't come to shorten a name differently.
    EXPECT_EQ(ShownFileName(c.name), lines.front().substr(0, ShownFileName(c.name).size()));
    // The window is 72 columns wide inside. Three columns go to the indent and three to the answer
    // word, which leaves 66 for the text. With a name of 7 characters the whole question has 65
    // and stays on one line; KOLTER.FON would make it 68, so the answer part moves to a second
    // line.
    for (const std::string& line : lines) EXPECT_LE(line.size() + 3 + 3, 72u) << line;
  }
}

TEST(Prompts, NoticesBreakAtBlanksAndCutWordsTooLongForALine) {
  const std::string longWord = std::string(70, 'x');
  // The two blanks between a and b become one. The word of 70 characters gets a line to itself and
  // keeps its last 61 after the dots, 64 in all.
  EXPECT_EQ(WrapNotice("a  b " + longWord + " c"),
            (std::vector<std::string>{"a b", "..." + std::string(61, 'x'), "c"}));
  // Two words of 100 characters, both too long for a line, with one blank between them.
  const std::vector<std::string> lines = WrapNotice(std::string(200, 'w').insert(100, " "));
  for (const std::string& line : lines) EXPECT_LE(line.size(), kNoticeLineWidth);
}

// A notice longer than its window ends in "..." on the last row it has.
TEST(Prompts, ANoticeLongerThanItsWindowSaysSo) {
  ScreenRig r;
  DrawMainScreen(r.s);
  std::vector<std::string> lines;
  for (int i = 0; i < 12; ++i) lines.push_back("line " + std::to_string(i));
  SaveCutShortPrompt(r.s, lines, true);
  EXPECT_EQ(r.Text(7, 13, 6), "line 0");
  EXPECT_EQ(r.Text(7, 20, 9), "line 7...");
  EXPECT_EQ(r.Text(7, 21, 6), "      ");  // the window's last inside row stays blank
  // Closing doesn't depend on the text, so an empty list will do.
  SaveCutShortPrompt(r.s, {}, false);
}

// The keys typed, the character returned (a capital letter, or 27 for Esc) and the word shown.
// Shorter words are padded with blanks to the width of the answer field.
struct AnswerCase {
  const char* keys;
  char answer;
  const char* word;
};

TEST(Prompts, ReadYesNoEscAcceptsOnlyItsAnswers) {
  // Small letters count as capitals. The fourth case sends function keys, arrows, other letters
  // and a control key first, and the last one a character above 127; none of them may be taken for
  // an answer.
  const AnswerCase cases[] = {
      {"y", 'Y', "Yes"},     {"N", 'N', "No "},
      {"{Esc}", 27, "Esc"},  {"{F2}{Up}{Enter}{PgDn}{Tab} qx1{^N}n", 'N', "No "},
      {"\x81Y", 'Y', "Yes"},
  };
  for (const AnswerCase& c : cases) {
    ScreenRig r;
    DrawMainScreen(r.s);
    // ReadYesNoEsc opens no window itself. The prompt has to be open first, with the cursor at the
    // answer's place.
    SavePrompt(r.s, true);
    std::string seen;
    std::vector<int> delays;
    r.clock.onSleep = [&](int ms) {
      // Every pause is recorded, so the comparison below also proves that there was just one.
      delays.push_back(ms);
      // The word is read during the pause that keeps it visible for the user, at the cursor place
      // of the save prompt.
      if (ms == 500) seen = r.Text(52, 16, 3);
    };
    r.host.terminal.Type(c.keys);
    EXPECT_EQ(ReadYesNoEsc(r.s), c.answer) << c.keys;
    EXPECT_EQ(seen, c.word) << c.keys;
    EXPECT_EQ(delays, std::vector<int>{500});
    EXPECT_TRUE(r.AttrsAre(52, 16, 3, kPrompt)) << "the answer keeps the colours";
    EXPECT_TRUE(r.host.terminal.input.empty());
    // Keys that are no answer are passed over without a beep.
    EXPECT_EQ(r.host.terminal.bells, 0);
  }
}

// Help returns to the same question: after two help keys the third key still answers it.
TEST(Prompts, HelpKeysShowHelpAndTheQuestionGoesOn) {
  ScreenRig r;
  QuitPrompt(r.s, true, false);
  r.host.terminal.Type("{F1}{Alt-h}y");
  EXPECT_EQ(ReadYesNoEsc(r.s), 'Y');
  EXPECT_EQ(r.helps, 2);
}

// Unlike ReadYesNoEsc, AskPageOrBlock opens its own prompt, reads the answer and closes the window
// again.
TEST(Prompts, AskPageOrBlock) {
  const AnswerCase cases[] = {
      {"p", 'P', "Page "},
      {"b", 'B', "Block"},
      {"{Esc}", 27, "Esc  "},
      {"y{Enter}{F10}B", 'B', "Block"},
  };
  for (const AnswerCase& c : cases) {
    ScreenRig r;
    DrawMainScreen(r.s);
    // Edit mode is set so that the bottom line after closing can be told from the one
    // DrawMainScreen has put there.
    r.s.screen.commandMode = false;
    // Starts from another topic, so the check below shows that the call sets PageOrBlock. The
    // topic stays set after the call returns, and the caller has to change it if another one
    // should apply.
    r.s.screen.helpTopic = Topic::EditingEntries;
    std::string seen;
    r.clock.onSleep = [&](int ms) {
      // The answer's place is column 16 + 42 = 58 on row 14 + 2 = 16, and five columns hold the
      // longest word, "Block".
      if (ms == 500) seen = r.Text(58, 16, 5);
    };
    r.host.terminal.Type(c.keys);
    EXPECT_EQ(AskPageOrBlock(r.s), c.answer) << c.keys;
    EXPECT_EQ(seen, c.word) << c.keys;
    EXPECT_EQ(r.s.screen.helpTopic, Topic::PageOrBlock);
    EXPECT_FALSE(WindowShown(*r.s.screen.pageOrBlockWindow));
    EXPECT_EQ(r.Text(9, 25, 64), kEditBottomLine);
  }
}

}  // namespace
}  // namespace drx::test
