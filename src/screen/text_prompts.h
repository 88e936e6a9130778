#pragma once
// The file-name and search-text prompts.
#include "screen/screen_state.h"

namespace drx {

void FileNamePrompt(ScreenState& s, bool open);
void SearchTextPrompt(ScreenState& s, bool open);

}  // namespace drx
