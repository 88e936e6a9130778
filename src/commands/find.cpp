#include "commands/find.h"

#include <string>

#include "base/cp437.h"
#include "editor/cursor.h"
#include "screen/main_screen.h"
#include "screen/text_prompts.h"
#include "toolkit/line_editor.h"

namespace drx {

namespace {

constexpr int kSearchLength = 27;

// The byte of the entry lines as the search sees it. The stored date number
// and the blank-year mark sit in bytes that the line otherwise leaves blank;
// their binary values are no text the user could be looking for.
std::uint8_t SearchedByte(const FonBuffer& fon, int offset) {
  const int inLine = offset % kEntryLineSize;
  if (inLine == el::kStoredDay || inLine == el::kStoredDay + 1 || inLine == el::kBlankYear)
    return ' ';
  return UpCase437(fon.lines[static_cast<std::size_t>(offset / kEntryLineSize)][inLine]);
}

}  // namespace

void FindText(CommandsContext& s) {
  const int entry = s.dirs.CursorEntry();
  if (entry == kEntries) {
    s.up.ShowMessage(Message::FindFromLastLine);
    return;
  }
  SearchTextPrompt(s.ui, true);
  const LineEditResult result =
      EditLine(s.ui.toolkit, s.ui.help, s.ui.term.screen.cursorCol, s.ui.term.screen.cursorRow, "",
               kSearchLength, s.ui.colours[PromptColour], s.ui.colours[NormalColour],
               s.ui.colours[NormalColour], s.commands.searchText.View());
  // The line editor has taken the blanks off both ends.
  if (!result.escaped) s.commands.searchText.Assign(result.text);
  if (result.escaped || s.commands.searchText.Empty()) {
    SearchTextPrompt(s.ui, false);
    return;
  }
  SearchFrom(s, entry);
}

void FindAgain(CommandsContext& s) {
  if (s.commands.searchText.Empty()) {
    s.up.ShowMessage(Message::NoSearchText);
    return;
  }
  const int entry = s.dirs.CursorEntry();
  if (entry == kEntries) {
    s.up.ShowMessage(Message::FindFromLastLine);
    return;
  }
  SearchFrom(s, entry);
}

void SearchFrom(CommandsContext& s, int entry) {
  const FonBuffer& fon = s.dirs.Current();
  const std::string wanted = UpCase437(s.commands.searchText.View());
  const int start = entry * kEntryLineSize;  // the first byte of entry + 1
  const int end = kEntries * kEntryLineSize;
  const int length = static_cast<int>(wanted.size());
  int match = -1;
  for (int at = start; length > 0 && at + length <= end && match < 0; ++at) {
    int i = 0;
    while (i < length && SearchedByte(fon, at + i) == static_cast<std::uint8_t>(wanted[i])) ++i;
    if (i == length) match = at;
  }
  if (match < 0) {
    s.up.ShowMessage(Message::NoMatch);
    SearchTextPrompt(s.ui, false);
    return;
  }
  SearchTextPrompt(s.ui, false);

  const int oldPage = s.dirs.currentPage;
  const int pageBytes = s.dirs.entriesPerPage * kEntryLineSize;
  s.dirs.currentPage = match / pageBytes + 1;
  s.dirs.cursorRow = (match / kEntryLineSize) % s.dirs.entriesPerPage + 1;
  const int inLine = match % kEntryLineSize;
  // A match in the Name, the entry number or the Script's eleventh character
  // shows in both views.
  const bool wantOther = inLine >= 79;
  const bool wantMain = inLine >= 35 && inLine <= 77;
  if ((wantOther && s.dirs.columnView == 0) || (wantMain && s.dirs.columnView == 1)) {
    SwitchView(s.edit);  // redraws the page at its new number too
  } else if (s.dirs.currentPage != oldPage) {
    RedrawPage(s.edit);
  }
  PlaceCursor(s.ui);
}

}  // namespace drx
