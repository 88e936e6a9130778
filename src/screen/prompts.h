#pragma once
// The yes/no questions and the Page-or-Block question.
#include <string_view>

#include "screen/screen_state.h"

namespace drx {

void SavePrompt(ScreenState& s, bool open);
void KeepPrompt(ScreenState& s, bool open);
void QuitPrompt(ScreenState& s, bool open, bool quitFile);
void ErasePrompt(ScreenState& s, std::string_view ext, bool open, bool readOnly);
void PageOrBlockPrompt(ScreenState& s, bool open);
// 'Y', 'N' or 27.
char ReadYesNoEsc(ScreenState& s);
// 'P', 'B' or 27.
char AskPageOrBlock(ScreenState& s);

}  // namespace drx
