#include "screen/messages.h"

#include <string_view>

#include "base/control.h"
#include "screen/colours.h"
#include "screen/keys.h"
#include "terminal/key_reader.h"

namespace drx {

namespace {

constexpr Rect kMessageFrame{13, 6, 68, 21};
constexpr std::string_view kMessageTitle = " Oops--press Esc to continue ";
constexpr std::uint8_t kMessageStartColour = 0x1F;

std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The closing lines of the file messages that report an error number.
std::vector<std::string> ErrorNumberLines(unsigned code) {
  return {"", "The internal error number was " + std::to_string(code & 0xFFFFu),
          "(If you think that this is a bug, please report it",
          "to Ashgrove Systems, with the error number.)"};
}

std::vector<std::string> TempFileError(std::string_view word, unsigned code) {
  return Join({"An error occurred while trying to " + std::string(word) + " the",
               "temporary (.DRX) file. DRX cannot save the .FON",
               "file if it cannot create the .DRX file."},
              ErrorNumberLines(code));
}

std::vector<std::string> FonFileError(std::string_view word, unsigned code) {
  return Join({"There was an error trying to " + std::string(word) + " the .FON file.",
               "DRX cannot operate on that file."},
              ErrorNumberLines(code));
}

const std::vector<std::string> kRemovableDisk = {
    "If the disk is removable, you can replace it with",
    "a different disk. (That disk will need to have a",
    "directory with the same name as the one the .FON",
    "file was read from.)",
};

bool IsFatal(Message m) {
  return m == Message::NoMemoryToOperate || m == Message::FirstFonNotLoaded;
}

// Keeps the busy flag and the box right if a key read ends the program or
// abandons the command while the box is up.
struct BoxGuard {
  Ui& s;
  bool active = true;
  ~BoxGuard() {
    if (!active) return;
    Window* w = s.screen.messageWindow;
    if (w != nullptr && WindowShown(*w) && TopWindow(s.toolkit) == w) RemoveTopWindow(s.toolkit);
    s.screen.messageBusy = false;
  }
};

}  // namespace

std::vector<std::string> MessageText(int number, unsigned io) {
  switch (number) {
    case 0:
      return {"KOLTER.CNF is not the expected size. DRX will use",
              "default values rather than trying to read", "KOLTER.CNF."};
    case 1: return {"The .FON file is not the expected size. DRX will", "not read it."};
    case 2:
      return Join(Join({"There is not enough available space on the disk to",
                        "permit saving the .FON file.", ""},
                       kRemovableDisk),
                  {"", "If you have a resident program which will erase",
                   "files, you could use that to free disk space and", "try the save again."});
    case 3:
      return {"The .BAQ file is marked \"read only.\" DRX cannot",
              "erase a file marked like that, and so cannot", "save the .FON file."};
    case 4: return TempFileError("create", io);
    case 5: return TempFileError("write", io);
    case 6: return TempFileError("close", io);
    case 7: return {"There is not enough RAM available for DRX to", "operate."};
    case 8: return {"There is not enough RAM presently available to", "perform this operation."};
    case 11:
      return {"There is no backup presently available, so you", "cannot use the Undo command.", "",
              "When you can use Undo, you will see ^U in the", "command list."};
    case 12:
      return {"No entries are presently marked, so you cannot use",
              "any command requiring marks.",
              "",
              "When entries have been marked, the screen will",
              "display \"Marks are ON\" and the numbers of the",
              "first and last marked lines."};
    case 13:
      return {"The cursor cannot be within the marked block for",
              "this command. You must mark a smaller block, or",
              "move the cursor to an unmarked line."};
    case 14:
      return {"The marked block overlaps the lines it would be",
              "exchanged with. DRX cannot make this exchange",
              "because it does not know which lines you want",
              "to move and where you want to put them. You must",
              "mark a smaller block, or move the cursor farther",
              "from the marked block."};
    case 15:
      return {"The cursor is too near the end of the .FON file",
              "for this command. You must move the cursor farther",
              "from the end of the .FON file, or mark a smaller", "block."};
    case 16:
      return {"There are not enough empty lines for this insert.",
              "You must try to insert fewer lines, or clear some",
              "lines nearer the end of the .FON file.",
              "",
              "(\"Empty lines\" are those that are filled with",
              "blanks in the Name, Number and Script fields.)"};
    case 17:
      return {"There is no marked block to operate on. You must",
              "mark a block of lines with F3 and F4, or F6. (This",
              "command cannot operate on a \"marked block\" that is", "only one line long.)"};
    case 18: return {"There is nothing to do!"};
    case 19:
      return {"You cannot do a Find or (find) Again from the last",
              "line of the .FON. You must move the cursor to", "another line for this command."};
    case 20: return {"There was no match found in the rest of the .FON", "file."};
    case 21: return {"DRX cannot do this with only one .FON file loaded."};
    case 22: return {"DRX could not find the .FON file."};
    case 23: return FonFileError("open", io);
    case 24: return FonFileError("read", io);
    case 25: return {"DRX quits when it cannot operate on the first .FON", "file you try to load."};
    case 26:
      return {"You cannot \"keep\" both .FON files and load another",
              "one. You must answer \"No\" to the \"Keep this file?\"",
              "prompt for one of these files."};
    case 27: return {"DRX cannot do a Find or (find) Again without text", "to be matched."};
    case 28: return {"No online help is available because DRX could not", "find DRX.HLP."};
    case 29:
      return {"DRX.HLP seems to have disappeared! Online help is",
              "not available if the help file cannot be found."};
    // 30, 31, 32 and 34 name the temporary file by the extension it really
    // has, so that after a failed rename the user knows which file to keep.
    case 30:
      return Join({"DRX was unable to rename the .FON file to .BAQ. If",
                   "there was disk space available to save your .FON",
                   "file, it will be saved with the extension .DRX."},
                  ErrorNumberLines(io));
    case 31:
      return Join({"Your .FON file has been saved to disk with the",
                   "extension .DRX. DRX was unable to change the", "extension to .FON."},
                  ErrorNumberLines(io));
    case 32:
      return {"DRX was unable to save the temporary (.DRX) file",
              "to disk, so it cannot save your .FON file."};
    case 33:
      return {"There were too many .FON file entries to sort.",
              "Please report the circumstances to Vorlan."};
    case 34:
      return Join(Join({"DRX was unable to erase the .BAQ file. It may",
                        "later be unable to save your .FON file or may need",
                        "to save it with the extension .DRX.", ""},
                       kRemovableDisk),
                  {"", "If you have a resident program which will erase",
                   "files, you could use that to erase the .BAQ file,", "and try the save again."});
    case 35:
      return {"The .FON file name you entered duplicates one",
              "already loaded. DRX cannot load the same file",
              "twice at the same time.",
              "",
              "If you really want to load the file you specified,",
              "quit the one already loaded. Use the \"Load new",
              ".FON\" command again, and answer \"No\" to the \"Keep",
              "this file?\" prompt."};
    case 36:
      return {"Your screen appears to have fewer than 25 lines.",
              "DRX's display will not look right with this",
              "number of lines. Otherwise, DRX may work properly.",
              "Try it and see if you can use it this way."};
    case 38:
      return {"Your screen appears to have fewer than 80 columns.",
              "DRX's display will not look right with this number",
              "of columns. Otherwise, DRX may work properly. Try",
              "it and see if you can use it this way."};
    case 37:
      return {"Your KOLTER.CNF file is from a Kolter version",
              "before 4.2. DRX 4.2 is designed to work only with",
              "Kolter versions 4.2 or later. Look carefully at",
              "the displayed .FON file. If anything in DRX's",
              "display looks wrong, do not let DRX save the file.",
              "Upgrade your version of Kolter before using DRX to",
              "edit your Kolter .FON files.",
              "",
              "Note: the baud rate and parity fields are the ones",
              "most likely to look wrong if DRX is incompatible",
              "with your version of Kolter."};
    case 39:
      return {"Another program, perhaps another DRX, has this",
              ".FON file open. DRX has loaded it anyway.",
              "",
              "If both programs change the file, the one that",
              "saves last replaces the other's changes. Before",
              "DRX replaces a file that another program has",
              "written since DRX read it, it asks you."};
    default:
      // No such message: an empty box still has to be closed with Esc.
      return {""};
  }
}

void InitMessageBoxes(Ui& s) {
  s.toolkit.windowOptions.frame = FrameChars{};
  s.term.screen.cursorShape = CursorShape::Hidden;
  s.toolkit.windowOptions.shadow = true;
  s.toolkit.windowOptions.explode = true;
  s.screen.messageWindow = CreateWindow(s.toolkit, kMessageFrame, kMessageStartColour,
                                        kMessageStartColour, kMessageStartColour, kMessageTitle);
  if (s.screen.messageWindow == nullptr) s.up.ShowMessage(Message::NoMemoryToOperate);
}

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
  if (s.screen.messageBusy) {
    Beep(s);
    return;
  }
  s.screen.messageBusy = true;
  BoxGuard guard{s};
  const bool fatal = IsFatal(m);

  std::vector<std::string> lines = MessageText(NumberOf(m), s.files.ioErrorCode);
  if (lines.size() > s.screen.messageLines.size()) lines.resize(s.screen.messageLines.size());
  s.screen.messageLineCount = static_cast<int>(lines.size());
  for (std::size_t i = 0; i < s.screen.messageLines.size(); ++i)
    s.screen.messageLines[i] = i < lines.size() ? lines[i] : std::string();

  // Until the colour table is filled (a message during the earliest start-up)
  // the prompt colour is 0, black on black; the box's own colour stays legible.
  std::uint8_t textAttr = s.colours[PromptColour];
  if (textAttr == 0) textAttr = kMessageStartColour;

  Window* w = s.screen.messageWindow;
  if (w != nullptr) {
    const int bottom = s.screen.messageLineCount + 9;
    ResizeWindow(s.toolkit, *w, bottom - w->frame.y2);
    ShowWindow(s.toolkit, *w);
    for (int i = 1; i <= s.screen.messageLineCount; ++i) {
      const std::string& line = s.screen.messageLines[i - 1];
      if (!line.empty()) s.term.screen.WriteWin(2, i + 1, line, textAttr);
    }
  } else {
    for (int i = 1; i <= s.screen.messageLineCount; ++i) {
      const std::string& line = s.screen.messageLines[i - 1];
      if (!line.empty()) s.term.screen.WriteText(2, i + 1, line, textAttr);
    }
  }

  if (fatal) {
    while (KeyChar(ReadRawKey(s.term)) != 27) {
    }
  } else {
    while (KeyChar(ReadKeyWithHelp(s)) != 27) {
    }
  }

  if (w != nullptr && WindowShown(*w)) {
    if (TopWindow(s.toolkit) != w) BringToTop(s.toolkit, *w);
    RemoveTopWindow(s.toolkit);
  }
  guard.active = false;
  s.screen.messageBusy = false;

  if (fatal) {
    if (m == Message::NoMemoryToOperate) RestoreDosScreen(s);
    TextScreen& scr = s.term.screen;
    scr.textAttr = s.screen.startupAttr;
    scr.cursorShape = s.screen.smallFont ? CursorShape::Thick : CursorShape::Normal;
    scr.SetWindow({1, 1, 80, 25});
    scr.ClearWindow();
    s.term.Present();
    throw ProgramEnd{0};
  }
}

}  // namespace drx
