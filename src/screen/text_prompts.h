#pragma once
// The file-name and search-text prompts.
#include "screen/ui.h"

namespace drx {

void FileNamePrompt(Ui& s, bool open);
void SearchTextPrompt(Ui& s, bool open);

}  // namespace drx
