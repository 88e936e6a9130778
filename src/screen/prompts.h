#pragma once
// The yes/no questions and the Page-or-Block question.
#include <string>
#include <string_view>
#include <vector>

#include "screen/ui.h"

namespace drx {

void SavePrompt(Ui& s, bool open);
void KeepPrompt(Ui& s, bool open);
void QuitPrompt(Ui& s, bool open, bool quitFile);
void ErasePrompt(Ui& s, std::string_view ext, bool open, bool readOnly);
void PageOrBlockPrompt(Ui& s, bool open);
// The question before a save replaces a file another program has changed
// (or removed) since DRX read it; fullName is the directory's name in the
// host's bytes. The lines it shows, the last ending where the answer goes:
std::vector<std::string> ChangedFileQuestion(std::string_view fullName, bool removed);
void ChangedFilePrompt(Ui& s, std::string_view fullName, bool removed, bool open);
// The notice windows' lines: words of text broken at blanks to fit
// kNoticeLineWidth, a word too long for a line cut to its end ("...tail").
constexpr std::size_t kNoticeLineWidth = 64;
std::vector<std::string> WrapNotice(std::string_view text);
// A host name as the main screen shows a directory's (in code page 437,
// shortened to 64 characters keeping its start and its file name), without
// the blanks that pad it.
std::string ShownFileName(std::string_view hostName);
// The question before a directory that exists nowhere is started afresh;
// name is the .FON's name in the host's bytes. The lines it shows, the last
// ending where the answer goes:
std::vector<std::string> NewDirectoryQuestion(std::string_view name);
void NewDirectoryPrompt(Ui& s, std::string_view name, bool open);
// The notice of a rescue file newer than the directory loaded, its lines
// given; asks (the last line ends with the question and the answer goes
// after it) or only tells (Esc goes on).
void RescuePrompt(Ui& s, const std::vector<std::string>& lines, bool asks, bool open);
// The notice of what a save cut short left beside the file (Esc goes on).
void SaveCutShortPrompt(Ui& s, const std::vector<std::string>& lines, bool open);
// 'Y', 'N' or 27.
char ReadYesNoEsc(Ui& s);
// Waits for Esc (or Enter) under a notice that only tells.
void ReadGoOn(Ui& s);
// 'P', 'B' or 27.
char AskPageOrBlock(Ui& s);

// Closing any of the dialogs: the shown window w is brought to the top and
// removed, and the bottom line of the mode in force comes back. Nothing when
// w is not on screen.
void CloseDialogWindow(Ui& s, Window* w);

}  // namespace drx
