/*
 * Plays key strokes to the real help viewer on a fake terminal and checks the window, the labels,
 * the bottom line, the bells and the screen left behind. Each test queues its steps with Then
 * before it calls Help, because Help returns only when the viewer has closed. A step's look
 * therefore sees the result of the keys typed by the step before it, and the last step has to type
 * Esc. Most tests share the topics of Fixture, whose link order decides where Tab and Enter lead.
 */
#include <cerrno>

#include "help_rig.h"
#include "screen/keys.h"
#include "screen/main_screen.h"
#include "toolkit/line_editor.h"

namespace drx::test {
namespace {

// The four forms of the bottom line, for a topic on one page and for the first, last and middle
// pages of a longer one. They are equally long: a key that does nothing on a page is replaced by
// blanks, so the others keep their places.
const char kOnePage[] =
    " Tab/[Enter] to Select Topic                 [ESC] to Exit  AltF1 for Help ";
// The blank after the hex escape also ends it; a digit or a letter from A to F right behind it
// would be read as part of the number.
const char kFirstPage[] =
    " Tab/[Enter] to Select Topic       PgDn   \x19  [ESC] to Exit  AltF1 for Help ";
const char kLastPage[] =
    " Tab/[Enter] to Select Topic  PgUp      \x18    [ESC] to Exit  AltF1 for Help ";
const char kMiddle[] =
    " Tab/[Enter] to Select Topic  PgUp PgDn \x18 \x19  [ESC] to Exit  AltF1 for Help ";

// An odd blank goes to the right: a text of 75 characters gets 2 blanks before it and 3 after. The
// text must not be longer than 80, or the unsigned difference wraps round to a huge count.
std::string Centred(const std::string& text) {
  const std::size_t left = (80 - text.size()) / 2;
  return std::string(left, ' ') + text + std::string(80 - left - text.size(), ' ');
}

// The fixture's topics. The main screen, Find and the help on help are
// where the viewer's own keys and the commands lead; the other three are
// topics of the shipped file given the shapes the tests need.
constexpr Topic kMain = Topic::MainScreen, kFind = Topic::FindText, kHelpOnHelp = Topic::UsingHelp;
constexpr Topic kShort = Topic::MovingAbout, kLong = Topic::EditingEntries, kSpread = Topic::Files;

// Enter pressed at once leads from any topic here to the main one, and from the main one to the
// short one, because those are the first links. The label lengths of the Spread topic, 5, 7 and 4,
// are those of the first layout case in the HelpLabels tests.
std::vector<TopicSpec> Fixture() {
  const auto n = [](Topic t) { return NumberOf(t); };
  return {
      {n(kMain),
       "Main topic",
       {{n(kShort), "Short"}, {n(kLong), "Long"}, {n(kSpread), "Spread"}},
       {"main text"}},
      {n(kShort),
       "Short topic",
       {{n(kMain), "Main"}, {n(kLong), "Long"}, {n(kFind), "Find"}},
       {"a", "b", "c"}},
      {n(kLong), "Long topic", {{n(kMain), "Main"}}, Numbered(40)},
      {n(kSpread),
       "Spread labels",
       {{n(kMain), "Alpha"}, {n(kShort), "Bravo12"}, {n(kLong), "Char"}},
       {"x"}},
      {n(kFind), "Find topic", {{n(kMain), "Main"}}, {"find"}},
      {n(kHelpOnHelp), "Help on help", {{n(kMain), "Main"}}, {"keys"}},
  };
}

// The cells of the whole screen, to show that nothing else changed.
std::vector<Cell> Cells(const HelpRig& r) { return r.ui.term.screen.Cells(); }

TEST(HelpViewer, FortyLineTopicPagesOnTwentyFiveRows) {
  HelpRig r;
  r.Install(Fixture());
  // Help lines first .. first + 19 on inside rows 1 to 20.
  auto shows = [&r](int first, const char* bottom) {
    for (int row = 1; row <= 20; ++row) {
      const int line = first + row - 1;
      const std::string want = line == 1   ? "Long topic"
                               : line == 2 ? std::string(75, '\xC4')
                                           : "Line " + std::to_string(line - 2);
      EXPECT_EQ(r.Shown(row), want) << "first " << first << ", row " << row;
    }
    EXPECT_EQ(r.Row(25), Centred(bottom)) << "first " << first;
  };
  int bells = 0;
  r.Then([&] { shows(1, kFirstPage); }, "{PgDn}");
  r.Then([&] { shows(21, kMiddle); }, "{PgDn}");
  // clang-format off
  r.Then([&] { shows(23, kLastPage); bells = r.Bells(); }, "{Down}");
  r.Then([&] { shows(23, kLastPage); EXPECT_EQ(r.Bells(), bells + 1); }, "{Up}");
  r.Then([&] { shows(22, kMiddle); }, "{PgUp}");
  r.Then([&] { shows(2, kMiddle); }, "{PgUp}");
  // The count is taken anew here, and the two keys that follow should add one bell each.
  r.Then([&] { shows(1, kFirstPage); bells = r.Bells(); }, "{Up}{PgUp}");
  // clang-format on
  r.Then([&] { EXPECT_EQ(r.Bells(), bells + 2); }, "{Down}");
  r.Then([&] { shows(2, kMiddle); }, "{Esc}");
  r.Help(kLong);
  EXPECT_FALSE(r.HelpShown());
}

// Three lines of text with title and rule make 5 rows, and a blank row and the label row bring it
// to 7. They lie on screen rows 2 to 8, which puts the lower frame on row 9.
TEST(HelpViewer, ThreeLineTopicGetsASevenRowWindowAndNothingScrolls) {
  HelpRig r;
  r.Install(Fixture());
  // Row 10 is the first below the window and is noted before the help opens, to show that it stays
  // untouched.
  const std::string below = r.Row(10);
  r.Then(
      [&] {
        EXPECT_EQ(r.FrameBottom(), 9);  // inside rows 2..8
        EXPECT_EQ(r.Shown(1), "Short topic");
        EXPECT_EQ(r.Shown(3), "a");
        EXPECT_EQ(r.Shown(5), "c");
        EXPECT_EQ(r.Shown(6), "");
        EXPECT_NE(r.Row(8).find("Main"), std::string::npos);  // labels on inside row 7
        EXPECT_EQ(r.Row(10), below);
        EXPECT_EQ(r.Row(25), Centred(kOnePage));
      },
      "{Up}{Down}{PgUp}{PgDn}");
  r.Then(
      [&] {
        // One bell for each of the four scrolling keys, as the topic fits on one page.
        EXPECT_EQ(r.Bells(), 4);
        EXPECT_EQ(r.Shown(1), "Short topic");
        EXPECT_EQ(r.Shown(5), "c");
      },
      "{Esc}");
  r.Help(kShort);
}

TEST(HelpViewer, LabelsLaidOutAndTheFirstSelected) {
  HelpRig r;
  r.Install(Fixture());
  r.Then(
      [&] {
        // Three help lines: the labels are on inside row 5, screen row 6;
        // inside columns 16, 36 and 59 are screen columns 17, 37 and 60.
        const std::string row = r.Row(6);
        // substr counts from 0, so inside column 16, which is screen column 17, is found at index
        // 16. At() below counts from 1.
        EXPECT_EQ(row.substr(16, 5), "Alpha");
        EXPECT_EQ(row.substr(36, 7), "Bravo12");
        EXPECT_EQ(row.substr(59, 4), "Char");
        const std::uint8_t bar = r.ui.colours[HelpBarColour], text = r.ui.colours[HelpColour];
        // Checks a little to both sides of the label: only its five letters, in columns 17 to 21,
        // have the bar colour, not the blanks around it.
        for (int col = 16; col <= 23; ++col)
          EXPECT_EQ(r.ui.term.screen.At(col, 6).attr, col >= 17 && col <= 21 ? bar : text) << col;
        EXPECT_EQ(r.ui.term.screen.At(37, 6).attr, text);
      },
      "{Esc}");
  r.Help(kSpread);
}

TEST(HelpViewer, LinkSelectionKeysAndEnter) {
  struct Case {
    const char* keys;
    const char* title;  // shown after Enter
  };
  // The Spread topic has three links, to Main, Short and Long, with the first selected. Three
  // steps forward come back to the first, and one step back from the first goes to the last, so
  // the selection wraps at both ends.
  const Case kCases[] = {
      // clang-format off
      {"", "Main topic"},          {"{Tab}", "Short topic"},   {"{Tab}{Tab}{Tab}", "Main topic"},
      {"{S-Tab}", "Long topic"},   {" ", "Short topic"},       {"{Right}", "Short topic"},
      {"{C-Right}", "Short topic"}, {"{^F}", "Short topic"},   {"{^D}", "Short topic"},
      {"{Left}", "Long topic"},    {"{C-Left}", "Long topic"}, {"{^A}", "Long topic"},
      // clang-format on
      {"{S-Tab}{Tab}", "Main topic"},
  };
  for (const Case& c : kCases) {
    HelpRig r;
    r.Install(Fixture());
    r.Then(std::string(c.keys) + "{Enter}");
    r.Then([&] { EXPECT_EQ(r.Shown(1), c.title) << c.keys; }, "{Esc}");
    r.Help(kSpread);
    // Moving the selection is silent, even where it wraps.
    EXPECT_EQ(r.Bells(), 0) << c.keys;
  }
}

TEST(HelpViewer, OtherCharactersBeepOtherExtendedKeysDoNothing) {
  HelpRig r;
  r.Install(Fixture());
  r.Then("x7{Home}{F5}{Del}");
  r.Then(
      [&] {
        // The two bells are for "x" and "7"; Home, F5 and Del are ignored without a sound.
        EXPECT_EQ(r.Bells(), 2);
        EXPECT_EQ(r.Shown(1), "Spread labels");
      },
      "{Esc}");
  r.Help(kSpread);
}

// Alt-F1 goes to the help on help, and pressed there it goes back to the topic left. Shift-F1
// swaps the topic shown with the one left before it, so pressing it twice ends where it began.
TEST(HelpViewer, AltF1AndShiftF1GoAndComeBack) {
  HelpRig r;
  r.Install(Fixture());
  r.Then([&] { EXPECT_EQ(r.Shown(1), "Find topic"); }, "{A-F1}");
  r.Then([&] { EXPECT_EQ(r.Shown(1), "Help on help"); }, "{A-F1}");
  r.Then([&] { EXPECT_EQ(r.Shown(1), "Find topic"); }, "{S-F1}");
  r.Then([&] { EXPECT_EQ(r.Shown(1), "Help on help"); }, "{S-F1}");
  r.Then([&] { EXPECT_EQ(r.Shown(1), "Find topic"); }, "{Enter}");
  // Enter makes the topic left the one Shift-F1 returns to.
  r.Then([&] { EXPECT_EQ(r.Shown(1), "Main topic"); }, "{S-F1}");
  r.Then([&] { EXPECT_EQ(r.Shown(1), "Find topic"); }, "{Esc}");
  r.Help(kFind);
  // The topics persist: the next opening starts where HelpTopic says, and
  // Shift-F1 goes to the topic left last.
  r.Then([&] { EXPECT_EQ(r.Shown(1), "Short topic"); }, "{S-F1}");
  // Main and not Find: closing the viewer on Find does not count as leaving it, so the topic left
  // last is still the one that Shift-F1 swapped out before.
  r.Then([&] { EXPECT_EQ(r.Shown(1), "Main topic"); }, "{Esc}");
  r.Help(kShort);
}

TEST(HelpViewer, FirstShiftF1ShowsTheHelpOnHelp) {
  HelpRig r;
  r.Install(Fixture());
  // No topic has been left yet, so Shift-F1 goes to the previous topic that opening the file has
  // set.
  r.Then("{S-F1}");
  r.Then([&] { EXPECT_EQ(r.Shown(1), "Help on help"); }, "{Esc}");
  r.Help(kMain);
}

TEST(HelpViewer, HelpKeysInsideTheViewerDoNothing) {
  HelpRig r;
  r.Install(Fixture());
  r.Then("{F1}{Alt-h}");
  r.Then(
      [&] {
        EXPECT_EQ(r.Shown(1), "Main topic");
        // A second viewer opened from inside the first would put another window on the stack.
        EXPECT_EQ(r.ui.toolkit.windowStack.size(), 1u);
        EXPECT_EQ(r.Bells(), 0);
      },
      "{Esc}");
  r.Help(kMain);
  EXPECT_FALSE(r.s.helpBusy);
}

// Goes from 3 lines of text to a full page and then to 1 line, with the lower frame on rows 9, 24
// and 7. When the window shrinks, the rows it gives up must show again what they held before the
// help opened.
TEST(HelpViewer, WindowFollowsEachTopicsSize) {
  HelpRig r;
  r.Install(Fixture());
  const std::vector<Cell> before = Cells(r);
  r.Then([&] { EXPECT_EQ(r.FrameBottom(), 9); }, "{Tab}{Enter}");
  r.Then(
      [&] {
        EXPECT_EQ(r.FrameBottom(), 24);  // 20 lines, a blank row, the labels
        EXPECT_EQ(r.Shown(20), "Line 18");
        EXPECT_EQ(r.Shown(21), "");
        EXPECT_NE(r.Row(23).find("Main"), std::string::npos);
      },
      "{Enter}");
  r.Then(
      [&] {
        EXPECT_EQ(r.FrameBottom(), 7);
        EXPECT_EQ(r.Shown(1), "Main topic");
        // The cells are stored row by row, 80 to a row and counted from 0, while At counts columns
        // and rows from 1.
        for (int row = 8; row <= 24; ++row)
          for (int col = 1; col <= 80; ++col)
            EXPECT_EQ(r.ui.term.screen.At(col, row), before[(row - 1) * 80 + (col - 1)])
                << col << "," << row;
      },
      "{Esc}");
  r.Help(kShort);
}

// On a screen too short for a page of help the window still never reaches
// the last row, where the key help goes, and closes without a trace.
TEST(HelpViewer, TinyScreenKeepsTheLastRowFree) {
  // The usual page of rows - 5 would come to -1, 0 and 1 rows here, so the window size has to be
  // limited in some other way.
  for (int rows : {4, 5, 6}) {
    HelpRig r(rows);
    r.Install(Fixture());
    // Each row gets its own letter, so a row put back in the wrong place would show in the
    // comparison at the end.
    for (int row = 1; row <= rows; ++row)
      r.ui.term.screen.Fill(1, row, 80, static_cast<std::uint8_t>('a' + row), 0x07);
    const std::vector<Cell> before = Cells(r);
    auto fits = [&r, rows] { EXPECT_LE(r.FrameBottom(), rows - 1) << rows; };
    r.Then(fits, "{Tab}{Enter}");  // a long topic
    r.Then(fits, "{Enter}");       // back to the short one
    r.Then(fits, "{Esc}");
    r.Help(kShort);
    EXPECT_EQ(Cells(r), before) << rows;
  }
}

// The help goes through a larger window and a page turn before it closes, so the window is not
// simply opened and taken away. Besides the cells, the text window, the colour and the cursor's
// place and shape must come back, since the code that was interrupted goes on using them.
TEST(HelpViewer, EscLeavesTheScreenAsItWas) {
  HelpRig r;
  r.Install(Fixture());
  TextScreen& scr = r.ui.term.screen;
  for (int row = 1; row < 25; ++row)
    scr.Fill(1, row, 80, static_cast<std::uint8_t>('A' + row), static_cast<std::uint8_t>(row));
  ShowBottomLine(r.ui, " [Y]es to Save     [N]o to Not Save     [ESC] to Return to Editor ");
  // Set after the painting, so that these are the values the viewer finds when it opens.
  scr.SetWindow({23, 14, 58, 18});
  scr.textAttr = 0x1F;
  scr.cursorCol = 51;
  scr.cursorRow = 15;
  scr.cursorShape = CursorShape::Block;
  const std::vector<Cell> before = Cells(r);
  // The second link of the main topic is the long one, which has a further page for the PgDn that
  // follows.
  r.Then("{Tab}{Enter}");
  r.Then("{PgDn}{Esc}");
  r.Help(kMain);
  EXPECT_EQ(Cells(r), before);
  EXPECT_EQ(scr.window, (Rect{23, 14, 58, 18}));
  EXPECT_EQ(scr.textAttr, 0x1F);
  EXPECT_EQ(scr.cursorCol, 51);
  EXPECT_EQ(scr.cursorRow, 15);
  EXPECT_EQ(scr.cursorShape, CursorShape::Block);
  EXPECT_TRUE(r.ui.toolkit.windowStack.empty());
}

// The box waits for a key underneath while the help is open. The first Esc closes only the help,
// and the box must look exactly as before and still wait; the second Esc closes the box.
TEST(HelpViewer, OverAMessageBoxAndBackToIt) {
  HelpRig r;
  r.Install(Fixture());
  r.ui.screen.helpTopic = kShort;
  std::vector<Cell> box;
  r.Then([&] { box = Cells(r); }, "{F1}");
  r.Then([&] { EXPECT_EQ(r.Shown(1), "Short topic"); }, "{Esc}");
  r.Then(
      [&] {
        EXPECT_EQ(r.MessageUp(), Message::NoMarks);
        EXPECT_EQ(Cells(r), box);
      },
      "{Esc}");
  r.ui.up.ShowMessage(Message::NoMarks);
  EXPECT_FALSE(r.HelpShown());
}

TEST(HelpViewer, WithoutTheHelpFile) {
  HelpRig r;
  OpenHelpFile(r.ui, r.s);
  ASSERT_FALSE(r.s.helpAvailable);
  // Asked for on the screen: NoHelpFile.
  r.Then([&] { EXPECT_EQ(r.MessageUp(), Message::NoHelpFile); }, "{Esc}");
  r.Help(kMain);
  EXPECT_FALSE(r.HelpShown());
  // Asked for inside a message box: the nested message only beeps.
  const int bells = r.Bells();
  r.Then("{F1}");
  r.Then(
      [&] {
        // The box keeps its own message; the one about the missing help file cannot open a second
        // box on top.
        EXPECT_EQ(r.MessageUp(), Message::NoMarks);
        EXPECT_EQ(r.Bells(), bells + 1);
      },
      "{Esc}");
  r.ui.up.ShowMessage(Message::NoMarks);
  EXPECT_FALSE(r.ui.screen.messageBusy);
}

TEST(HelpViewer, FileGoneWhileRunning) {
  // Positioning fails for the first topic: HelpFileGone and no window.
  {
    HelpRig r;
    r.Install(Fixture());
    r.disk.FailCall(FileOp::Seek, EIO);
    // Starts as true, so the test also fails if the look is never run.
    bool windowSeen = true;
    r.Then(
        [&] {
          EXPECT_EQ(r.MessageUp(), Message::HelpFileGone);
          windowSeen = r.HelpShown();
        },
        "{Esc}");
    r.Help(kMain);
    EXPECT_FALSE(windowSeen);
    EXPECT_FALSE(r.HelpShown());
    EXPECT_FALSE(r.s.helpBusy);
  }
  // Reading fails for a linked topic: HelpFileGone over the help, which then
  // closes and leaves the screen as it was.
  {
    HelpRig r;
    r.Install(Fixture());
    const std::vector<Cell> before = Cells(r);
    // The fault is armed only once the first topic is on screen, so it hits the reading of the
    // linked topic.
    r.Then([&] { r.disk.FailCall(FileOp::Read, EIO); }, "{Enter}");
    r.Then(
        [&] {
          EXPECT_EQ(r.MessageUp(), Message::HelpFileGone);
          EXPECT_TRUE(r.HelpShown());
        },
        "{Esc}");
    r.Help(kMain);
    EXPECT_FALSE(r.HelpShown());
    EXPECT_FALSE(r.s.helpBusy);
    EXPECT_EQ(Cells(r), before);
  }
}

// The file asks for more than the window can hold: 45 lines of 90 characters and 8 labels of 20.
// The title is cut to 75, and the six labels that are kept would still need 90 columns at 15 each,
// so they are shortened again to fit the row.
TEST(HelpViewer, BrokenTopicStaysInsideTheWindow) {
  std::string file = "@@ 1\r\n" + std::string(90, 'T') + "\r\n45 8 31 1 1 1 1 1 1 1\r\n";
  for (int i = 0; i < 8; ++i) file += std::string(20, 'y') + "\r\n";
  for (int i = 0; i < 45; ++i) file += std::string(90, 'x') + "\r\n";
  HelpRig r;
  r.Install(file);
  const std::vector<Cell> before = Cells(r);
  r.Then(
      [&] {
        const int bottom = r.FrameBottom();
        EXPECT_EQ(bottom, 24);
        // Columns 1 and 80 hold the frame and columns 2 and 79 a blank beside it, so any text that
        // runs too wide would overwrite one of them.
        for (int row = 2; row < bottom; ++row) {
          EXPECT_EQ(r.ui.term.screen.At(1, row).ch, 0xB3) << row;
          EXPECT_EQ(r.ui.term.screen.At(80, row).ch, 0xB3) << row;
          EXPECT_EQ(r.ui.term.screen.At(2, row).ch, ' ') << row;
          EXPECT_EQ(r.ui.term.screen.At(79, row).ch, ' ') << row;
        }
        EXPECT_EQ(r.Shown(1), std::string(75, 'T'));
        // Six labels, each with a blank on both sides.
        const std::string labels = r.Row(bottom - 1).substr(1, 78);
        int runs = 0;
        // A label is counted where a "y" follows a blank. Two labels that touched would count as
        // one and give less than 6.
        for (std::size_t i = 0; i < labels.size(); ++i)
          if (labels[i] == 'y' && (i == 0 || labels[i - 1] == ' ')) ++runs;
        EXPECT_EQ(runs, 6);
        EXPECT_EQ(labels.front(), ' ');
        EXPECT_EQ(labels.back(), ' ');
      },
      "{Enter}");
  // The first link points to topic 31, which has no marker in the file. It still opens, as a page
  // that names the missing topic.
  r.Then([&] { EXPECT_EQ(r.Shown(1), "Topic 31 is missing from DRX.HLP"); }, "{Esc}");
  r.Help(kMain);
  EXPECT_EQ(Cells(r), before);
}

TEST(HelpViewer, ReachedFromEveryKeyReader) {
  HelpRig r;
  r.Install(Fixture());
  r.ui.screen.helpTopic = kShort;
  // The key reader: F1 and Alt-H open help, and the key after it comes back.
  r.host.terminal.Type("{F1}");
  r.Then([&] { EXPECT_EQ(r.Shown(1), "Short topic"); }, "{Esc}{Alt-h}");
  r.Then([&] { EXPECT_EQ(r.Shown(1), "Short topic"); }, "{Esc}q");
  // Neither F1 nor Alt-H is handed to the caller; the first ordinary key typed after the help has
  // closed is what the call returns.
  EXPECT_EQ(KeyChar(ReadKeyWithHelp(r.ui)), 'q');
  // The line editor: F1 opens help and the editing goes on.
  r.ui.screen.helpTopic = kFind;
  // Two letters are typed before the help opens and one after it, so the result "abc" shows that
  // the text and the cursor place survive the interruption.
  r.host.terminal.Type("ab{F1}");
  r.Then([&] { EXPECT_EQ(r.Shown(1), "Find topic"); }, "{Esc}c{Enter}");
  const LineEditResult result =
      EditLine(r.ui.toolkit, r.ui.help, 10, 16, "", 27, 0x1F, 0x17, 0x17, "");
  EXPECT_FALSE(result.escaped);
  EXPECT_EQ(result.text, "abc");
  EXPECT_FALSE(r.HelpShown());
}

}  // namespace
}  // namespace drx::test
