#pragma once
// The yes/no questions and the Page-or-Block question.
#include <string>
#include <string_view>
#include <vector>

#include "screen/screen_state.h"

namespace drx {

void SavePrompt(ScreenState& s, bool open);
void KeepPrompt(ScreenState& s, bool open);
void QuitPrompt(ScreenState& s, bool open, bool quitFile);
void ErasePrompt(ScreenState& s, std::string_view ext, bool open, bool readOnly);
void PageOrBlockPrompt(ScreenState& s, bool open);
// The question before a save replaces a file another program has changed
// (or removed) since DRX read it; fullName is the directory's name in the
// host's bytes. The lines it shows, the last ending where the answer goes:
std::vector<std::string> ChangedFileQuestion(std::string_view fullName, bool removed);
void ChangedFilePrompt(ScreenState& s, std::string_view fullName, bool removed, bool open);
// 'Y', 'N' or 27.
char ReadYesNoEsc(ScreenState& s);
// 'P', 'B' or 27.
char AskPageOrBlock(ScreenState& s);

// Closing any of the dialogs: the shown window w is brought to the top and
// removed, and the bottom line of the mode in force comes back. Nothing when
// w is not on screen.
void CloseDialogWindow(ScreenState& s, Window* w);

}  // namespace drx
