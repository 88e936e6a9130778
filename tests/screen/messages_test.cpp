/*
 * Checks the wording of the messages and the box that shows them. One table of expected line
 * counts and first and last lines serves both the text tests and the box test. The box is
 * inspected through a callback that runs while the program waits for a key, because the screen
 * below is restored once Esc closes it. Two messages do not return to their caller but end the
 * program with a ProgramEnd exception, so they have tests of their own. The last test covers a
 * heap too small for the message window.
 */
#include "base/control.h"
#include "screen_rig.h"
#include "support/upcalls.h"

namespace drx::test {
namespace {

// What is expected of one message: the number of lines, then the first and the last. For a message
// of one line the two are the same text.
struct MessageCase {
  Message message;
  int lines;
  const char* first;
  const char* last;
};

// The closing line shared by the messages that ask the user to report an error number.
const char kBug[] = "to Ashgrove Systems, with the error number.)";

// A change to the wording of a message matters here when it alters the number of lines, the first
// line or the last. The count also sets the height of the box expected further down.
const MessageCase kMessages[] = {
    {Message::ConfigWrongSize, 3, "KOLTER.CNF is not the expected size. DRX will use",
     "KOLTER.CNF."},
    {Message::FonWrongSize, 2, "The .FON file is not the expected size. DRX will", "not read it."},
    {Message::DiskFull, 11, "There is not enough available space on the disk to",
     "try the save again."},
    {Message::BackupReadOnly, 3, "The .BAQ file is marked \"read only.\" DRX cannot",
     "save the .FON file."},
    {Message::TempCreateFailed, 7, "An error occurred while trying to create the", kBug},
    {Message::TempWriteFailed, 7, "An error occurred while trying to write the", kBug},
    {Message::TempCloseFailed, 7, "An error occurred while trying to close the", kBug},
    {Message::NoMemoryToOperate, 2, "There is not enough RAM available for DRX to", "operate."},
    {Message::NotEnoughMemory, 2, "There is not enough RAM presently available to",
     "perform this operation."},
    {Message::NoUndoBackup, 5, "There is no backup presently available, so you", "command list."},
    {Message::NoMarks, 6, "No entries are presently marked, so you cannot use",
     "first and last marked lines."},
    {Message::CursorInBlock, 3, "The cursor cannot be within the marked block for",
     "move the cursor to an unmarked line."},
    {Message::BlockOverlaps, 6, "The marked block overlaps the lines it would be",
     "from the marked block."},
    {Message::TooNearEnd, 4, "The cursor is too near the end of the .FON file", "block."},
    {Message::NotEnoughEmptyLines, 6, "There are not enough empty lines for this insert.",
     "blanks in the Name, Number and Script fields.)"},
    {Message::NoMarkedBlock, 4, "There is no marked block to operate on. You must",
     "only one line long.)"},
    {Message::NothingToDo, 1, "There is nothing to do!", "There is nothing to do!"},
    {Message::FindFromLastLine, 3, "You cannot do a Find or (find) Again from the last",
     "another line for this command."},
    {Message::NoMatch, 2, "There was no match found in the rest of the .FON", "file."},
    {Message::OnlyOneFon, 1, "DRX cannot do this with only one .FON file loaded.",
     "DRX cannot do this with only one .FON file loaded."},
    {Message::FonNotFound, 1, "DRX could not find the .FON file.",
     "DRX could not find the .FON file."},
    {Message::FonOpenFailed, 6, "There was an error trying to open the .FON file.", kBug},
    {Message::FonReadFailed, 6, "There was an error trying to read the .FON file.", kBug},
    {Message::FirstFonNotLoaded, 2, "DRX quits when it cannot operate on the first .FON",
     "file you try to load."},
    {Message::BothKept, 3, "You cannot \"keep\" both .FON files and load another",
     "prompt for one of these files."},
    {Message::NoSearchText, 2, "DRX cannot do a Find or (find) Again without text",
     "to be matched."},
    {Message::NoHelpFile, 2, "No online help is available because DRX could not", "find DRX.HLP."},
    {Message::HelpFileGone, 2, "DRX.HLP seems to have disappeared! Online help is",
     "not available if the help file cannot be found."},
    {Message::BackupRenameFailed, 7, "DRX was unable to rename the .FON file to .BAQ. If", kBug},
    {Message::FonRenameFailed, 7, "Your .FON file has been saved to disk with the", kBug},
    {Message::TempSaveFailed, 2, "DRX was unable to save the temporary (.DRX) file",
     "to disk, so it cannot save your .FON file."},
    {Message::TooManyToSort, 2, "There were too many .FON file entries to sort.",
     "Please report the circumstances to Vorlan."},
    {Message::BackupEraseFailed, 12, "DRX was unable to erase the .BAQ file. It may",
     "and try the save again."},
    {Message::AlreadyLoaded, 8, "The .FON file name you entered duplicates one",
     "this file?\" prompt."},
    {Message::ScreenTooShort, 4, "Your screen appears to have fewer than 25 lines.",
     "Try it and see if you can use it this way."},
    {Message::ConfigTooOld, 11, "Your KOLTER.CNF file is from a Kolter version",
     "with your version of Kolter."},
    {Message::ScreenTooNarrow, 4, "Your screen appears to have fewer than 80 columns.",
     "it and see if you can use it this way."},
    {Message::FileInUse, 7, "Another program, perhaps another DRX, has this",
     "written since DRX read it, it asks you."},
};

TEST(MessageText, LinesOfEveryMessage) {
  for (const MessageCase& c : kMessages) {
    const auto lines = MessageText(NumberOf(c.message), 0);
    // Stops the test on a wrong count, since front and back must not be called on an empty list.
    ASSERT_EQ(static_cast<int>(lines.size()), c.lines) << c.message;
    EXPECT_EQ(lines.front(), c.first) << c.message;
    EXPECT_EQ(lines.back(), c.last) << c.message;
    for (const std::string& line : lines) {
      // The box is 54 columns wide inside and puts one blank before the text, so 50 characters
      // leave at least three blanks after it.
      EXPECT_LE(line.size(), 50u) << c.message << ": " << line;
      // The temporary file is the .DRX; no message may send the user
      // looking for a file that does not exist.
      EXPECT_EQ(line.find(".TMP"), std::string::npos) << c.message << ": " << line;
    }
  }
}

// The indexes count from 0, so [2] is the third line of the message.
TEST(MessageText, TemporaryFileNamedByItsRealExtension) {
  const auto text = [](Message m) { return MessageText(NumberOf(m), 0); };
  EXPECT_EQ(text(Message::BackupRenameFailed)[2],
            "file, it will be saved with the extension .DRX.");
  EXPECT_EQ(text(Message::FonRenameFailed)[1], "extension .DRX. DRX was unable to change the");
  EXPECT_EQ(text(Message::BackupEraseFailed)[2], "to save it with the extension .DRX.");
}

// The number is part of a line of its own, whose index also counts from 0. The cases reach from 0
// to 65535, the largest 16-bit value.
TEST(MessageText, ErrorNumberInDecimal) {
  struct Case {
    Message message;
    unsigned code;
    std::size_t line;
    const char* text;
  };
  const Case cases[] = {
      {Message::TempCreateFailed, 2, 4, "The internal error number was 2"},
      {Message::TempCloseFailed, 65535, 4, "The internal error number was 65535"},
      {Message::FonOpenFailed, 0, 3, "The internal error number was 0"},
      {Message::FonReadFailed, 101, 3, "The internal error number was 101"},
      {Message::BackupRenameFailed, 5, 4, "The internal error number was 5"},
      {Message::FonRenameFailed, 17, 4, "The internal error number was 17"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MessageText(NumberOf(c.message), c.code)[c.line], c.text) << c.message;
  // The line before the number is blank, and a code of 0 does not remove it or the number.
  EXPECT_EQ(MessageText(NumberOf(Message::FonOpenFailed), 0)[2], "");
}

TEST(ShowMessage, BoxSizedToTheMessageAndScreenRestored) {
  for (const MessageCase& c : kMessages) {
    // These two end the program by an exception, which would leave this loop. FatalMessage covers
    // them.
    if (c.message == Message::NoMemoryToOperate || c.message == Message::FirstFonNotLoaded)
      continue;
    ScreenRig r;
    DrawMainScreen(r.s);
    // The same code goes to MessageText below, so the expected lines hold the number the box
    // shows. Five digits make those lines as long as a 16-bit code can.
    r.s.files.ioErrorCode = 65535;
    const std::vector<Cell> before = r.s.term.screen.Cells();
    const auto lines = MessageText(NumberOf(c.message), 65535);
    // The frame starts on row 6, row 7 is blank, the text runs from row 8 to lines + 7, and one
    // more blank row precedes the frame's bottom. One line gives row 10, twelve lines give row 21.
    const int bottom = c.lines + 9;
    // The checks are set up before ShowMessage and run inside it, while the box is on the screen.
    r.WhenWaiting([&] {
      EXPECT_EQ(r.Text(13, 6, 13), "\xD5" + std::string(12, '\xCD'));
      // The title has 29 characters and the inside 54 columns, so 12 cells come before it and it
      // starts at column 14 + 12 = 26.
      EXPECT_EQ(r.Text(26, 6, 29), " Oops--press Esc to continue ");
      EXPECT_TRUE(r.AttrsAre(13, 6, 56, kFrame));
      EXPECT_EQ(r.Text(13, bottom, 1), "\xD4") << c.message;
      EXPECT_EQ(r.Text(68, bottom, 1), "\xBE") << c.message;
      // Below the box: the main screen, dimmed only by the shadow.
      EXPECT_EQ(r.s.term.screen.At(40, bottom + 1).ch, before[bottom * 80 + 39].ch);
      // The shadow changes the colour of the row under the box to 0x07, while the character tested
      // above stays.
      EXPECT_EQ(r.Attr(40, bottom + 1), 0x07);
      EXPECT_EQ(r.Text(14, 7, 54), std::string(54, ' '));
      EXPECT_EQ(r.Text(14, bottom - 1, 54), std::string(54, ' '));
      for (int i = 1; i <= c.lines; ++i) {
        const std::string& line = lines[i - 1];
        // One blank, the line and 53 minus its length in blanks make the 54 inside columns. "There
        // is nothing to do!" has 23 characters and is followed by 30 blanks.
        EXPECT_EQ(r.Text(14, i + 7, 54), " " + line + std::string(53 - line.size(), ' '))
            << c.message << " line " << i;
        // The text itself has the prompt colour and the rest of its row the normal one, so the two
        // parts are tested apart.
        EXPECT_TRUE(r.AttrsAre(15, i + 7, static_cast<int>(line.size()), kPrompt));
        EXPECT_TRUE(r.AttrsAre(15 + static_cast<int>(line.size()), i + 7,
                               53 - static_cast<int>(line.size()), kNormal));
      }
    });
    r.s.up.ShowMessage(c.message);
    EXPECT_TRUE(r.s.term.screen.Cells() == before) << "screen not restored after " << c.message;
    // The flag must be down again after the box closes; a nested message is turned away while a
    // box is open, as a later test shows.
    EXPECT_FALSE(r.s.screen.messageBusy);
    EXPECT_EQ(r.host.terminal.bells, 0);
  }
}

TEST(ShowMessage, OnlyEscClosesTheBox) {
  ScreenRig r;
  // Esc comes last, so an input that is empty afterwards means that the keys before it were read
  // and ignored, Enter and blank included.
  r.host.terminal.Type("{Enter} xY{F2}{F10}{Up}{PgDn}{^C}{Tab}{Esc}");
  r.s.up.ShowMessage(Message::NothingToDo);
  EXPECT_TRUE(r.host.terminal.input.empty()) << "the box closed before Esc";
  EXPECT_EQ(r.host.terminal.bells, 0);
  EXPECT_EQ(r.helps, 0);
}

// Help that asks for a message, as the viewer does when the help file is
// missing (NoHelpFile).
struct HelpShowsAMessage : ScreenRig {
  // Runs while the outer box is open. The nested message must leave that box as it is, so its text
  // is still expected on row 8 afterwards.
  void ShowHelp() override {
    ++helps;
    s.up.ShowMessage(Message::NoHelpFile);
    EXPECT_EQ(Text(15, 8, 23), "There is nothing to do!");
  }
};

// Two help keys open help twice and each call asks for a message, which gives two beeps and no
// second box. Esc then closes the outer box.
TEST(ShowMessage, HelpInsideABoxAndANestedMessageOnlyBeeps) {
  HelpShowsAMessage r;
  DrawMainScreen(r.s);
  const std::vector<Cell> before = r.s.term.screen.Cells();
  r.host.terminal.Type("{F1}{Alt-h}{Esc}");
  r.s.up.ShowMessage(Message::NothingToDo);
  EXPECT_EQ(r.helps, 2);
  EXPECT_EQ(r.host.terminal.bells, 2);
  EXPECT_TRUE(r.s.term.screen.Cells() == before);
  EXPECT_FALSE(r.s.screen.messageBusy);
}

TEST(ShowMessage, ColoursBeforeAndAfterTheEndOfStartUp) {
  // The last argument builds the rig in the state before the colours are set, which is where this
  // test has to begin.
  ScreenRig r(25, Heap::kDefaultCapacity, false);
  r.WhenWaiting([&] {
    EXPECT_TRUE(r.AttrsAre(13, 6, 56, 0x1F));
    EXPECT_TRUE(r.AttrsAre(14, 7, 54, 0x1F));
  });
  r.s.up.ShowMessage(Message::OnlyOneFon);
  // Before this call frame and inside share the colour 0x1F. After it the same window has kFrame
  // and kNormal, so the expectations are set anew for the second box.
  RecolourMessageWindow(r.s);
  r.WhenWaiting([&] {
    EXPECT_TRUE(r.AttrsAre(13, 6, 56, kFrame));
    EXPECT_TRUE(r.AttrsAre(14, 7, 54, kNormal));
  });
  r.s.up.ShowMessage(Message::OnlyOneFon);
}

// The parameter is the message that ends the program.
class FatalMessage : public ::testing::TestWithParam<Message> {};

TEST_P(FatalMessage, EndsTheProgramAfterARawEsc) {
  const Message message = GetParam();
  ScreenRig r;
  // A shape other than the Normal expected at the end, so the last check does not pass merely
  // because both are the same.
  r.s.screen.startupCursorShape = CursorShape::Block;
  DrawMainScreen(r.s);
  // With these messages F1 and Alt-h are ignored like the letter and Enter, and no help opens. Esc
  // alone ends the wait.
  r.host.terminal.Type("{F1}{Alt-h}a{Enter}{Esc}");
  try {
    r.s.up.ShowMessage(message);
    // Reached if ShowMessage returns, which it must not do for these messages.
    FAIL() << "the program went on after " << message;
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.exitCode, 0);
  }
  EXPECT_EQ(r.helps, 0) << "keys of a fatal message are read raw";
  EXPECT_TRUE(r.host.terminal.input.empty());
  // The program leaves a blank screen in colour 0x07, with nothing of the main screen or the box
  // on it.
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(r.Text(1, row, 80), std::string(80, ' ')) << row;
    EXPECT_TRUE(r.AttrsAre(1, row, 80, 0x07)) << row;
  }
  EXPECT_EQ(r.s.term.screen.cursorShape, CursorShape::Normal);
}

INSTANTIATE_TEST_SUITE_P(NoMemoryAndFirstFonNotLoaded, FatalMessage,
                         ::testing::Values(Message::NoMemoryToOperate, Message::FirstFonNotLoaded));

TEST(ShowMessage, WithoutAMessageWindowTheLinesGoOnTheScreen) {
  FakeHost host(25, 1000);  // too small for the message box itself
  // The Ui is built from this object and so does not exist yet. The pointer is filled in
  // afterwards and must be set before the first message is shown.
  struct : QuietUpcalls {
    Ui* s = nullptr;
    void ShowMessage(Message m) override { ShowMessageBox(*s, m); }
  } box;
  UiParts parts(host.Host(), box);
  Ui& s = parts.ui;
  box.s = &s;
  ScreenSetup(s);
  std::string line1, line2;
  std::uint8_t attr = 0;
  // Called when the program wants a key and none is typed. The first call records the screen and
  // types Esc; later calls return at once, so they can't overwrite what was recorded.
  host.terminal.onInputEmpty = [&] {
    if (!line1.empty()) return;
    line1 = s.term.screen.RowText(2, 2, 44);
    line2 = s.term.screen.RowText(3, 2, 8);
    attr = s.term.screen.At(2, 2).attr;
    host.terminal.Type("{Esc}");
  };
  // The window can't be allocated, so the set-up reports NoMemoryToOperate and ends the program.
  // The message has to appear without the window, in rows 2 and 3 from column 2.
  EXPECT_THROW(InitMessageBoxes(s), ProgramEnd);
  EXPECT_EQ(s.screen.messageWindow, nullptr);
  EXPECT_EQ(line1, "There is not enough RAM available for DRX to");
  EXPECT_EQ(line2, "operate.");
  EXPECT_EQ(attr, 0x1F) << "legible before the colours are set";
}

}  // namespace
}  // namespace drx::test
