#include "screen/prompts.h"

#include <string>

#include "base/cp437.h"
#include "base/dos_names.h"
#include "directory/fon_names.h"
#include "screen/keys.h"
#include "screen/main_screen.h"

namespace drx {

namespace {

constexpr std::string_view kSaveBottomLine =
    " [Y]es to Save     [N]o to Not Save     [ESC] to Return to Editor ";
constexpr std::string_view kKeepBottomLine =
    " [Y]es to Keep      [N]o to Abandon     [ESC] to Return to Editor ";
constexpr std::string_view kQuitBottomLine =
    " [Y]es to Quit DRX      [N]o or [ESC] to Return to Editor ";
constexpr std::string_view kEraseBottomLine =
    " [Y]es to Erase File   [No] to Keep File   [Esc] to Return to Editor ";
constexpr std::string_view kChangedBottomLine =
    " [Y]es to Replace the File     [N]o or [ESC] to Return to Editor ";
constexpr std::string_view kNewDirectoryBottomLine =
    " [Y]es to Create the Directory     [N]o or [ESC] Not to Create It ";
constexpr std::string_view kRescueBottomLine =
    " [Y]es to Load the Rescue File     [N]o or [ESC] to Go On ";
constexpr std::string_view kGoOnBottomLine = " [ESC] to Go On ";
constexpr std::string_view kPageOrBlockBottomLine =
    " [P]age to Do by Page     [B]lock to Do Entire Block      [ESC] to Exit ";

// The text is an owned string, not a view, because ErasePrompt builds its lines around the
// extension.
struct Question {
  int row;
  std::string text;
};

// The changed-file window's lines run to this width, so that the answer
// word still fits after the last one; with the name cut to its width, the
// question always takes three lines, which the window has.
constexpr std::size_t kChangedLineWidth = 44;
// 40 for the name, a blank and "was" make exactly 44, so even a name cut to this width keeps "was"
// on its line.
constexpr std::size_t kChangedNameWidth = 40;

// Opens a question window: bottom line, window, its lines at inside column 3,
// the cursor where the answer word will go. Nothing when it is already up.
void OpenQuestion(Ui& s, Window* w, std::string_view bottomLine,
                  std::initializer_list<Question> lines, int answerCol, int answerRow) {
  if (w == nullptr || WindowShown(*w)) return;
  ShowBottomLine(s, bottomLine);
  ShowWindow(s.toolkit, *w);
  for (const Question& q : lines) s.term.screen.WriteWin(3, q.row, q.text, s.colours[PromptColour]);
  s.term.screen.GotoWin(answerCol, answerRow);
}

// Answer words are written over the question's cells, keeping their colours.
void ShowAnswer(Ui& s, std::string_view word) {
  s.term.screen.WriteChars(s.term.screen.cursorCol, s.term.screen.cursorRow, word);
  s.term.Delay(500);  // long enough to see what was answered
}

// a and b must be capitals, since the key is upper-cased before comparing. Other keys are dropped
// without a beep, and Esc comes back as 27.
char ReadOneOf(Ui& s, char a, char b) {
  for (;;) {
    const std::uint8_t c = UpCase437(KeyChar(ReadKeyWithHelp(s)));
    if (c == a || c == b || c == 27) return static_cast<char>(c);
  }
}

}  // namespace

void CloseDialogWindow(Ui& s, Window* w) {
  if (w == nullptr || !WindowShown(*w)) return;
  BringToTop(s.toolkit, *w);
  RemoveTopWindow(s.toolkit);
  ShowModeBottomLine(s);
}

void SavePrompt(Ui& s, bool open) {
  if (!open) return CloseDialogWindow(s, s.screen.saveWindow);
  // The text is 25 characters from column 3, so it ends at column 27; answering at 29 leaves one
  // blank between.
  OpenQuestion(s, s.screen.saveWindow, kSaveBottomLine, {{2, "Save this file? [Y/N/Esc]"}}, 29, 2);
}

void KeepPrompt(Ui& s, bool open) {
  if (!open) return CloseDialogWindow(s, s.screen.keepWindow);
  OpenQuestion(s, s.screen.keepWindow, kKeepBottomLine, {{2, "Keep this file? [Y/N/Esc]"}}, 29, 2);
}

void QuitPrompt(Ui& s, bool open, bool quitFile) {
  if (!open) return CloseDialogWindow(s, s.screen.exitWindow);
  // OpenQuestion makes the same test, but the title is set before it runs: the pointer must be
  // valid by then, and a window already up keeps its title.
  if (s.screen.exitWindow == nullptr || WindowShown(*s.screen.exitWindow)) return;
  SetWindowTitle(*s.screen.exitWindow, quitFile ? " Quit .FON File " : " Exit DRX ");
  OpenQuestion(s, s.screen.exitWindow, kQuitBottomLine, {{2, "Are you sure? [Y/N/Esc]"}}, 27, 2);
}

// The answer columns are fixed and fit an ext of three characters. In the read-only text the last
// line is then 36 long, and 3 + 36 = 39; in the other it is 40 long, giving 43.
void ErasePrompt(Ui& s, std::string_view ext, bool open, bool readOnly) {
  if (!open) return CloseDialogWindow(s, s.screen.eraseWindow);
  const std::string e(ext);
  if (readOnly) {
    OpenQuestion(s, s.screen.eraseWindow, kEraseBottomLine,
                 {{2, "The existing " + e + " is marked read-only. DRX"},
                  {3, "will not erase it unless you say so. Is it"},
                  {4, "ok to erase the " + e + " file? [Y/N/Esc] "}},
                 39, 4);
  } else {
    OpenQuestion(s, s.screen.eraseWindow, kEraseBottomLine,
                 {{2, "There isn't enough free space available on"},
                  {3, "the disk to save the .FON file. Is it ok to"},
                  {4, "erase the existing ." + e + " file? [Y/N/Esc] "}},
                 43, 4);
  }
}

std::vector<std::string> ChangedFileQuestion(std::string_view fullName, bool removed) {
  // The file's own name tells it; a name too long for its line keeps its end.
  std::string name = Utf8ToCp437Shown(fullName.substr(DirectoryPartLength(fullName)));
  // Cut after the conversion, when one byte is one screen cell. A name of 50 characters becomes
  // "..." and its last 37, 40 in all.
  if (name.size() > kChangedNameWidth)
    name = "..." + name.substr(name.size() - (kChangedNameWidth - 3));
  const std::string_view rest =
      removed ? "was removed by another program since DRX read it. Save DRX's copy? [Y/N/Esc]"
              : "was changed by another program since DRX read it. Replace it with DRX's copy? "
                "[Y/N/Esc]";
  // The name is one word, blanks and all; the rest breaks at its blanks.
  std::vector<std::string> lines{name};
  std::size_t at = 0;
  // Greedy wrap: a word joins the line if the line, a blank and the word come to 44 or less. After
  // "BBS.FON", "since" brings the first line to exactly 44 and stays, "DRX" starts the second, and
  // "[Y/N/Esc]" would make that one 50, so it goes alone on the third.
  while (at < rest.size()) {
    std::size_t end = rest.find(' ', at);
    if (end == std::string_view::npos) end = rest.size();
    const std::string_view word = rest.substr(at, end - at);
    if (lines.back().size() + 1 + word.size() > kChangedLineWidth) {
      lines.emplace_back(word);
    } else {
      lines.back() += ' ';
      lines.back() += word;
    }
    at = end + 1;
  }
  // The blank that keeps the answer word off the closing bracket; ChangedFilePrompt counts it when
  // placing the cursor.
  lines.back() += ' ';
  return lines;
}

void ChangedFilePrompt(Ui& s, std::string_view fullName, bool removed, bool open) {
  Window* w = s.screen.changedWindow;
  if (!open) return CloseDialogWindow(s, w);
  if (w == nullptr || WindowShown(*w)) return;
  const std::vector<std::string> lines = ChangedFileQuestion(fullName, removed);
  ShowBottomLine(s, kChangedBottomLine);
  ShowWindow(s.toolkit, *w);
  TextScreen& screen = s.term.screen;
  int row = 2;
  for (const std::string& line : lines) screen.WriteWin(3, row++, line, s.colours[PromptColour]);
  screen.GotoWin(3 + static_cast<int>(lines.back().size()), row - 1);
}

namespace {

// The words of a text, between its blanks.
std::vector<std::string> WrapWords(std::string_view text) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find(' ', at);
    if (end == std::string_view::npos) end = text.size();
    if (end > at) words.emplace_back(text.substr(at, end - at));
    at = end + 1;
  }
  return words;
}

}  // namespace

std::vector<std::string> WrapNotice(std::string_view text) {
  std::vector<std::string> lines;
  for (std::string word : WrapWords(text)) {
    if (word.size() > kNoticeLineWidth)
      word = "..." + word.substr(word.size() - (kNoticeLineWidth - 3));
    if (lines.empty() || lines.back().size() + 1 + word.size() > kNoticeLineWidth) {
      lines.push_back(std::move(word));
    } else {
      lines.back() += ' ';
      lines.back() += word;
    }
  }
  return lines;
}

std::string ShownFileName(std::string_view hostName) {
  std::string shown = MakeDisplayName(Utf8ToCp437Shown(hostName));
  while (!shown.empty() && shown.back() == ' ') shown.pop_back();
  return shown;
}

std::vector<std::string> NewDirectoryQuestion(std::string_view name) {
  // The name as the main screen would show it, one word however many
  // blanks it holds; the rest breaks at its blanks.
  std::vector<std::string> lines{ShownFileName(name)};
  for (const std::string& word :
       WrapWords("does not exist. Create a new, empty directory? [Y/N/Esc]")) {
    if (lines.back().size() + 1 + word.size() > kNoticeLineWidth) {
      lines.push_back(word);
    } else {
      lines.back() += ' ' + word;
    }
  }
  lines.back() += ' ';
  return lines;
}

namespace {

// A window of text lines from inside row 2, as many as it has room for;
// the cursor after the last line, where an answer word goes.
void OpenNotice(Ui& s, Window* w, std::string_view bottomLine,
                const std::vector<std::string>& lines) {
  if (w == nullptr || WindowShown(*w)) return;
  ShowBottomLine(s, bottomLine);
  ShowWindow(s.toolkit, *w);
  TextScreen& screen = s.term.screen;
  // From inside row 2 to the row before the last, as every question window.
  const std::size_t room = static_cast<std::size_t>(w->frame.y2 - w->frame.y1 - 3);
  int row = 2;
  std::string last;
  for (std::size_t i = 0; i < lines.size() && i < room; ++i) {
    last = lines[i];
    // A text longer than the window says so on its last line.
    if (i + 1 == room && lines.size() > room) last = last.substr(0, kNoticeLineWidth - 3) + "...";
    screen.WriteWin(3, row++, last, s.colours[PromptColour]);
  }
  screen.GotoWin(3 + static_cast<int>(last.size()), row - 1);
}

}  // namespace

void NewDirectoryPrompt(Ui& s, std::string_view name, bool open) {
  if (!open) return CloseDialogWindow(s, s.screen.newDirectoryWindow);
  OpenNotice(s, s.screen.newDirectoryWindow, kNewDirectoryBottomLine, NewDirectoryQuestion(name));
}

void RescuePrompt(Ui& s, const std::vector<std::string>& lines, bool asks, bool open) {
  if (!open) return CloseDialogWindow(s, s.screen.rescueWindow);
  OpenNotice(s, s.screen.rescueWindow, asks ? kRescueBottomLine : kGoOnBottomLine, lines);
}

void SaveCutShortPrompt(Ui& s, const std::vector<std::string>& lines, bool open) {
  if (!open) return CloseDialogWindow(s, s.screen.saveCutShortWindow);
  OpenNotice(s, s.screen.saveCutShortWindow, kGoOnBottomLine, lines);
}

void ReadGoOn(Ui& s) {
  for (;;) {
    const KeyCode k = ReadKeyWithHelp(s);
    if (KeyChar(k) == 27 || k == key::Enter) return;
  }
}

void PageOrBlockPrompt(Ui& s, bool open) {
  if (!open) return CloseDialogWindow(s, s.screen.pageOrBlockWindow);
  OpenQuestion(s, s.screen.pageOrBlockWindow, kPageOrBlockBottomLine,
               {{2, "Page by page or the entire block (P/B)"}}, 42, 2);
}

// Needs a question opened just before, as the word goes wherever the cursor stands. The window
// stays up for the caller to close.
char ReadYesNoEsc(Ui& s) {
  const char c = ReadOneOf(s, 'Y', 'N');
  ShowAnswer(s, c == 'Y' ? "Yes" : c == 'N' ? "No" : "Esc");
  return c;
}

char AskPageOrBlock(Ui& s) {
  // Set before the key is read, so that help called up from the question opens at this topic; it
  // is not put back here.
  s.screen.helpTopic = Topic::PageOrBlock;
  PageOrBlockPrompt(s, true);
  const char c = ReadOneOf(s, 'P', 'B');
  ShowAnswer(s, c == 'P' ? "Page" : c == 'B' ? "Block" : "Esc ");
  PageOrBlockPrompt(s, false);
  return c;
}

}  // namespace drx
