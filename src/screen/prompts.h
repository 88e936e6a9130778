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
// 'Y', 'N' or 27.
char ReadYesNoEsc(Ui& s);
// 'P', 'B' or 27.
char AskPageOrBlock(Ui& s);

// Closing any of the dialogs: the shown window w is brought to the top and
// removed, and the bottom line of the mode in force comes back. Nothing when
// w is not on screen.
void CloseDialogWindow(Ui& s, Window* w);

}  // namespace drx
