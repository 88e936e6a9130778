/*
 * Shows numbered messages one at a time in a single window that is created once, resized for each
 * text and reused. InitMessageBoxes has to run first to make the window, and RecolourMessageWindow
 * later gives it the colours of the filled colour table. ShowMessageBox gets its lines from
 * MessageText, which looks the number up in a constant table, then waits for Esc and takes the
 * window down. The messageBusy flag in the shared screen state keeps a second box from opening
 * over the first. Two messages are fatal: after Esc they reset the screen and leave by throwing
 * ProgramEnd.
 */
#include "screen/messages.h"

#include <iterator>
#include <string_view>

#include "base/control.h"
#include "screen/keys.h"
#include "screen/screen_setup.h"
#include "terminal/key_reader.h"

namespace drx {

namespace {

// The bottom edge, 21, is only the starting size: ShowMessageBox moves it for each message, while
// the top stays at row 6.
constexpr Rect kMessageFrame{13, 6, 68, 21};
constexpr std::string_view kMessageTitle = " Oops--press Esc to continue ";
// Used while the colour table may still be empty, so that the earliest messages can be read.
constexpr std::uint8_t kMessageStartColour = 0x1F;
// Follows from kMessageFrame: rows 6 to 21 are 16 rows, less two for the frame and one blank row
// above and below the text. Change the two together, along with the 9 in ShowMessageBox.
constexpr std::size_t kMessageBoxLines = 12;  // the most a box has room for

// The closing lines of the file messages that report an error number.
std::vector<std::string> ErrorNumberLines(unsigned code) {
  // The empty first string sets these lines off from the message's own text. The mask keeps the
  // low 16 bits, so a code of 0x10005 is reported as 5.
  return {"", "The internal error number was " + std::to_string(code & 0xFFFFu),
          "(If you think that this is a bug, please report it",
          "to Ashgrove Systems, with the error number.)"};
}

// Gives one line more than there are '\n' characters: "a\n\nb" becomes "a", "" and "b", and a text
// without any comes back as a single line. A trailing '\n' would therefore add an empty line to
// the box.
std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  for (;;) {
    const std::size_t end = text.find('\n');
    // On the last line end is npos, and substr then takes all that remains, so the line is stored
    // before the test that returns.
    lines.emplace_back(text.substr(0, end));
    if (end == std::string_view::npos) return lines;
    text.remove_prefix(end + 1);
  }
}

// One message box's text, one line to each '\n'; the file messages that
// report an error number end with its lines (ErrorNumberLines).
struct MessageEntry {
  Message message;
  // Views a string literal, which lives as long as the program, so the table owns no text.
  std::string_view text;
  // Rows that leave this out get no error number, and the io argument of MessageText is then
  // ignored.
  bool errorNumber = false;
};

// The order of the rows doesn't matter, since they are found by message. Line breaks are set by
// hand because nothing here wraps text. Keep a text to 12 lines, or to 8 when errorNumber is true,
// as four closing lines are added; ShowMessageBox drops what goes beyond 12 without notice,
// starting from the end.
constexpr MessageEntry kMessageTable[] = {
    {Message::ConfigWrongSize,
     "KOLTER.CNF is not the expected size. DRX will use\n"
     "default values rather than trying to read\n"
     "KOLTER.CNF."},
    {Message::FonWrongSize,
     "The .FON file is not the expected size. DRX will\n"
     "not read it."},
    {Message::DiskFull,
     "There is not enough available space on the disk to\n"
     "permit saving the .FON file.\n"
     "\n"
     "If the disk is removable, you can replace it with\n"
     "a different disk. (That disk will need to have a\n"
     "directory with the same name as the one the .FON\n"
     "file was read from.)\n"
     "\n"
     "If you have a resident program which will erase\n"
     "files, you could use that to free disk space and\n"
     "try the save again."},
    {Message::BackupReadOnly,
     "The .BAQ file is marked \"read only.\" DRX cannot\n"
     "erase a file marked like that, and so cannot\n"
     "save the .FON file."},
    {Message::TempCreateFailed,
     "An error occurred while trying to create the\n"
     "temporary (.DRX) file. DRX cannot save the .FON\n"
     "file if it cannot create the .DRX file.",
     true},
    {Message::TempWriteFailed,
     "An error occurred while trying to write the\n"
     "temporary (.DRX) file. DRX cannot save the .FON\n"
     "file if it cannot create the .DRX file.",
     true},
    {Message::TempCloseFailed,
     "An error occurred while trying to close the\n"
     "temporary (.DRX) file. DRX cannot save the .FON\n"
     "file if it cannot create the .DRX file.",
     true},
    {Message::NoMemoryToOperate,
     "There is not enough RAM available for DRX to\n"
     "operate."},
    {Message::NotEnoughMemory,
     "There is not enough RAM presently available to\n"
     "perform this operation."},
    {Message::NoUndoBackup,
     "There is no backup presently available, so you\n"
     "cannot use the Undo command.\n"
     "\n"
     "When you can use Undo, you will see ^U in the\n"
     "command list."},
    {Message::NoMarks,
     "No entries are presently marked, so you cannot use\n"
     "any command requiring marks.\n"
     "\n"
     "When entries have been marked, the screen will\n"
     "display \"Marks are ON\" and the numbers of the\n"
     "first and last marked lines."},
    {Message::CursorInBlock,
     "The cursor cannot be within the marked block for\n"
     "this command. You must mark a smaller block, or\n"
     "move the cursor to an unmarked line."},
    {Message::BlockOverlaps,
     "The marked block overlaps the lines it would be\n"
     "exchanged with. DRX cannot make this exchange\n"
     "because it does not know which lines you want\n"
     "to move and where you want to put them. You must\n"
     "mark a smaller block, or move the cursor farther\n"
     "from the marked block."},
    {Message::TooNearEnd,
     "The cursor is too near the end of the .FON file\n"
     "for this command. You must move the cursor farther\n"
     "from the end of the .FON file, or mark a smaller\n"
     "block."},
    {Message::NotEnoughEmptyLines,
     "There are not enough empty lines for this insert.\n"
     "You must try to insert fewer lines, or clear some\n"
     "lines nearer the end of the .FON file.\n"
     "\n"
     "(\"Empty lines\" are those that are filled with\n"
     "blanks in the Name, Number and Script fields.)"},
    {Message::NoMarkedBlock,
     "There is no marked block to operate on. You must\n"
     "mark a block of lines with F3 and F4, or F6. (This\n"
     "command cannot operate on a \"marked block\" that is\n"
     "only one line long.)"},
    {Message::NothingToDo, "There is nothing to do!"},
    {Message::FindFromLastLine,
     "You cannot do a Find or (find) Again from the last\n"
     "line of the .FON. You must move the cursor to\n"
     "another line for this command."},
    {Message::NoMatch,
     "There was no match found in the rest of the .FON\n"
     "file."},
    {Message::OnlyOneFon, "DRX cannot do this with only one .FON file loaded."},
    {Message::FonNotFound, "DRX could not find the .FON file."},
    {Message::FonOpenFailed,
     "There was an error trying to open the .FON file.\n"
     "DRX cannot operate on that file.",
     true},
    {Message::FonReadFailed,
     "There was an error trying to read the .FON file.\n"
     "DRX cannot operate on that file.",
     true},
    {Message::FirstFonNotLoaded,
     "DRX quits when it cannot operate on the first .FON\n"
     "file you try to load."},
    {Message::BothKept,
     "You cannot \"keep\" both .FON files and load another\n"
     "one. You must answer \"No\" to the \"Keep this file?\"\n"
     "prompt for one of these files."},
    {Message::NoSearchText,
     "DRX cannot do a Find or (find) Again without text\n"
     "to be matched."},
    {Message::NoHelpFile,
     "No online help is available because DRX could not\n"
     "find DRX.HLP."},
    {Message::HelpFileGone,
     "DRX.HLP seems to have disappeared! Online help is\n"
     "not available if the help file cannot be found."},
    // BackupRenameFailed, FonRenameFailed, TempSaveFailed and
    // BackupEraseFailed name the temporary file by the extension it really
    // has, so that after a failed rename the user knows which file to keep.
    {Message::BackupRenameFailed,
     "DRX was unable to rename the .FON file to .BAQ. If\n"
     "there was disk space available to save your .FON\n"
     "file, it will be saved with the extension .DRX.",
     true},
    {Message::FonRenameFailed,
     "Your .FON file has been saved to disk with the\n"
     "extension .DRX. DRX was unable to change the\n"
     "extension to .FON.",
     true},
    {Message::TempSaveFailed,
     "DRX was unable to save the temporary (.DRX) file\n"
     "to disk, so it cannot save your .FON file."},
    {Message::TooManyToSort,
     "There were too many .FON file entries to sort.\n"
     "Please report the circumstances to Vorlan."},
    {Message::BackupEraseFailed,
     "DRX was unable to erase the .BAQ file. It may\n"
     "later be unable to save your .FON file or may need\n"
     "to save it with the extension .DRX.\n"
     "\n"
     "If the disk is removable, you can replace it with\n"
     "a different disk. (That disk will need to have a\n"
     "directory with the same name as the one the .FON\n"
     "file was read from.)\n"
     "\n"
     "If you have a resident program which will erase\n"
     "files, you could use that to erase the .BAQ file,\n"
     "and try the save again."},
    {Message::AlreadyLoaded,
     "The .FON file name you entered duplicates one\n"
     "already loaded. DRX cannot load the same file\n"
     "twice at the same time.\n"
     "\n"
     "If you really want to load the file you specified,\n"
     "quit the one already loaded. Use the \"Load new\n"
     ".FON\" command again, and answer \"No\" to the \"Keep\n"
     "this file?\" prompt."},
    {Message::ScreenTooShort,
     "Your screen appears to have fewer than 25 lines.\n"
     "DRX's display will not look right with this\n"
     "number of lines. Otherwise, DRX may work properly.\n"
     "Try it and see if you can use it this way."},
    {Message::ConfigTooOld,
     "Your KOLTER.CNF file is from a Kolter version\n"
     "before 4.2. DRX 4.2 is designed to work only with\n"
     "Kolter versions 4.2 or later. Look carefully at\n"
     "the displayed .FON file. If anything in DRX's\n"
     "display looks wrong, do not let DRX save the file.\n"
     "Upgrade your version of Kolter before using DRX to\n"
     "edit your Kolter .FON files.\n"
     "\n"
     "Note: the baud rate and parity fields are the ones\n"
     "most likely to look wrong if DRX is incompatible\n"
     "with your version of Kolter."},
    {Message::ScreenTooNarrow,
     "Your screen appears to have fewer than 80 columns.\n"
     "DRX's display will not look right with this number\n"
     "of columns. Otherwise, DRX may work properly. Try\n"
     "it and see if you can use it this way."},
    {Message::FileInUse,
     "Another program, perhaps another DRX, has this\n"
     ".FON file open. DRX has loaded it anyway.\n"
     "\n"
     "If both programs change the file, the one that\n"
     "saves last replaces the other's changes. Before\n"
     "DRX replaces a file that another program has\n"
     "written since DRX read it, it asks you."},
};

// Each message has one row: MessageText takes the first it finds.
constexpr bool EachMessageOnce() {
  // Starting j just after i compares each pair once and never a row with itself.
  for (std::size_t i = 0; i < std::size(kMessageTable); ++i)
    for (std::size_t j = i + 1; j < std::size(kMessageTable); ++j)
      if (kMessageTable[i].message == kMessageTable[j].message) return false;
  return true;
}
// Stops the build on a duplicate row, which would otherwise never be reached. It doesn't notice a
// Message that has no row; that one shows as an empty box.
static_assert(EachMessageOnce(), "a message with two rows in the table");

// Decides two things in ShowMessageBox: which key reader waits for Esc, and whether the program
// ends afterwards.
bool IsFatal(Message m) {
  return m == Message::NoMemoryToOperate || m == Message::FirstFonNotLoaded;
}

// Keeps the busy flag and the box right if a key read ends the program or
// abandons the command while the box is up.
struct BoxGuard {
  Ui& s;
  bool active = true;
  // Runs its clean-up only when an exception leaves ShowMessageBox early; the normal path has done
  // the same work and cleared active.
  ~BoxGuard() {
    if (!active) return;
    Window* w = s.screen.messageWindow;
    // RemoveTopWindow takes whichever window is on top, so the box is removed only if it is that
    // one; otherwise another window would be lost.
    if (w != nullptr && WindowShown(*w) && TopWindow(s.toolkit) == w) RemoveTopWindow(s.toolkit);
    // Left set, the flag would turn every later message into a mere beep.
    s.screen.messageBusy = false;
  }
};

}  // namespace

// io is used only for rows with errorNumber set: a text of three lines then comes back as seven,
// the fourth being blank.
std::vector<std::string> MessageText(int number, unsigned io) {
  for (const MessageEntry& entry : kMessageTable) {
    if (NumberOf(entry.message) != number) continue;
    std::vector<std::string> lines = SplitLines(entry.text);
    if (entry.errorNumber) {
      const std::vector<std::string> closing = ErrorNumberLines(io);
      lines.insert(lines.end(), closing.begin(), closing.end());
    }
    return lines;
  }
  // No such message: an empty box still has to be closed with Esc.
  return {""};
}

void InitMessageBoxes(Ui& s) {
  s.toolkit.windowOptions.frame = FrameChars{};
  s.term.screen.cursorShape = CursorShape::Hidden;
  s.toolkit.windowOptions.shadow = true;
  s.toolkit.windowOptions.explode = true;
  s.screen.messageWindow = CreateWindow(s.toolkit, kMessageFrame, kMessageStartColour,
                                        kMessageStartColour, kMessageStartColour, kMessageTitle);
  // NoMemoryToOperate is a fatal message, and ShowMessageBox can show it without a window by
  // writing straight to the screen.
  if (s.screen.messageWindow == nullptr) s.up.ShowMessage(Message::NoMemoryToOperate);
}

// Changes the window's own settings, so it has to be called again if the colours or toolkit
// options change later. The message text is not covered here: ShowMessageBox picks PromptColour
// afresh for each box.
void RecolourMessageWindow(Ui& s) {
  Window* w = s.screen.messageWindow;
  if (w == nullptr) return;
  w->frameAttr = s.colours[FrameColour];
  w->titleAttr = s.colours[FrameColour];
  w->bodyAttr = s.colours[NormalColour];
  w->shadow = s.toolkit.windowOptions.shadow;
  w->explode = s.toolkit.windowOptions.explode;
}

void ShowMessageBox(Ui& s, Message m) {
  // A message raised while a box is still waiting for its key is dropped, not queued: the caller
  // gets a beep and an immediate return.
  if (s.screen.messageBusy) {
    Beep(s);
    return;
  }
  s.screen.messageBusy = true;
  // Armed directly after the flag is set, so that anything thrown from here on still clears it.
  BoxGuard guard{s};
  const bool fatal = IsFatal(m);

  std::vector<std::string> lines = MessageText(NumberOf(m), s.files.ioErrorCode);
  if (lines.size() > kMessageBoxLines) lines.resize(kMessageBoxLines);

  // Until the colour table is filled (a message during the earliest start-up)
  // the prompt colour is 0, black on black; the box's own colour stays legible.
  std::uint8_t textAttr = s.colours[PromptColour];
  if (textAttr == 0) textAttr = kMessageStartColour;

  // Without its window (no memory for it at the start) the box's lines go
  // straight onto the screen.
  Window* w = s.screen.messageWindow;
  if (w != nullptr) {
    // Three lines give a bottom edge of 12: the text takes screen rows 8 to 10, row 11 stays blank
    // and row 12 is the frame. Twelve lines give 21, the full kMessageFrame.
    const int bottom = static_cast<int>(lines.size()) + 9;
    // ResizeWindow takes a change in height, not a height. The window keeps its size from the
    // previous message, so the change is measured from the present edge: going from 3 lines to 11
    // is 20 - 12, or 8 rows more.
    ResizeWindow(s.toolkit, *w, bottom - w->frame.y2);
    ShowWindow(s.toolkit, *w);
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Blank lines are not written, but they still use up a row because row comes from i.
    if (lines[i].empty()) continue;
    const int row = static_cast<int>(i) + 2;
    if (w != nullptr)
      s.term.screen.WriteWin(2, row, lines[i], textAttr);
    else
      s.term.screen.WriteText(2, row, lines[i], textAttr);
  }

  if (fatal) {
    // A fatal message reads raw keys, without the help that ReadKeyWithHelp offers; 27 is Esc, and
    // other keys are ignored.
    while (KeyChar(ReadRawKey(s.term)) != 27) {
    }
  } else {
    while (KeyChar(ReadKeyWithHelp(s)) != 27) {
    }
  }

  if (w != nullptr && WindowShown(*w)) {
    // Another window may have come to the top during the wait, and RemoveTopWindow would take that
    // one instead.
    if (TopWindow(s.toolkit) != w) BringToTop(s.toolkit, *w);
    RemoveTopWindow(s.toolkit);
  }
  // Disarmed before the fatal branch, so that the throw below doesn't make the guard touch the
  // windows again once the screen has been reset.
  guard.active = false;
  s.screen.messageBusy = false;

  if (fatal) {
    if (m == Message::NoMemoryToOperate) RestoreDosScreen(s);
    TextScreen& scr = s.term.screen;
    scr.textAttr = s.screen.startupAttr;
    scr.cursorShape = s.screen.smallFont ? CursorShape::Thick : CursorShape::Normal;
    // The full 80 by 25 area is selected before clearing, so that the clear isn't confined to a
    // smaller window.
    scr.SetWindow({1, 1, 80, 25});
    scr.ClearWindow();
    // The cleared screen has to be presented before the throw, since control doesn't come back
    // here.
    s.term.Present();
    throw ProgramEnd{0};
  }
}

}  // namespace drx
