/*
 * Opens and closes the one-line prompts for a file name and for a search text. Opening draws the
 * label and leaves the cursor at the start of the field; no key is read here.
 */
#include "screen/text_prompts.h"

#include <string>

#include "screen/main_screen.h"
#include "screen/prompts.h"

namespace drx {

namespace {

constexpr std::string_view kFileNameBottomLine =
    " Edit File Name     [Enter] to Accept     [ESC] to Exit ";
constexpr std::string_view kSearchBottomLine =
    " Edit Search String     [Enter] to Accept     [ESC] to Exit ";

void OpenTextPrompt(Ui& s, Window* w, std::string_view bottomLine, std::string_view label,
                    int fieldCol) {
  // Checked before anything is drawn, so a repeated open leaves the bottom line, label and cursor
  // as they are.
  if (w == nullptr || WindowShown(*w)) return;
  ShowBottomLine(s, bottomLine);
  ShowWindow(s.toolkit, *w);
  s.term.screen.WriteWin(3, 2, label, s.colours[PromptColour]);
  s.term.screen.GotoWin(fieldCol, 2);
}

}  // namespace

void FileNamePrompt(Ui& s, bool open) {
  if (!open) return CloseDialogWindow(s, s.screen.fileAllocationWindow);
  // The shaded run shows how wide the field is before editing starts.
  const std::string label = " >" + std::string(64, static_cast<char>(0xB0));
  // The label starts at column 3, so its two leading characters put the first shaded cell at
  // column 5, where the cursor goes.
  OpenTextPrompt(s, s.screen.fileAllocationWindow, kFileNameBottomLine, label, 5);
}

void SearchTextPrompt(Ui& s, bool open) {
  if (!open) return CloseDialogWindow(s, s.screen.findTextWindow);
  // The 12 characters of the label end at column 14; column 16 leaves one blank before the text.
  OpenTextPrompt(s, s.screen.findTextWindow, kSearchBottomLine, "Search for >", 16);
}

}  // namespace drx
