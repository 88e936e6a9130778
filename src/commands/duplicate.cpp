#include "commands/duplicate.h"

#include "directory/record_conversion.h"
#include "editor/cursor.h"
#include "editor/marks.h"
#include "editor/undo.h"
#include "screen/entry_form.h"
#include "screen/main_screen.h"

namespace drx {

namespace {

struct DuplicatedField {
  int bit, first, width;  // EntryLine bytes first .. first + width - 1
};
constexpr DuplicatedField kFields[12] = {
    // clang-format off
    {0x001, el::kName, el::kNameLen},         {0x002, el::kNumber, el::kNumberLen},
    {0x004, el::kBaud, el::kBaudLen},         {0x008, el::kDataBits, 1},
    {0x010, el::kParity, 1},                  {0x020, el::kStopBits, 1},
    {0x040, el::kScript, el::kScriptLen},     {0x080, el::kPassword, el::kPasswordLen},
    {0x100, el::kLastCall, el::kLastCallLen}, {0x200, el::kTotal, el::kTotalLen},
    {0x400, el::kP, 1},                       {0x800, el::kD, 1},
    // clang-format on
};
constexpr int kLastCallBit = 0x100;

void CopyBytes(const EntryLine& from, EntryLine& to, int first, int count) {
  for (int i = first; i < first + count; ++i) to[i] = from[i];
}

}  // namespace

void DuplicateFields(CommandsContext& s) {
  FonBuffer& fon = s.dirs.Current();
  const EntryLine source = fon.Entry(s.dirs.CursorEntry());
  const int mask =
      EntryForm(s.ui, true, source.View(el::kName, el::kNameLen),
                source.View(el::kNumber, el::kLen2Value), source.View(el::kPassword, 38));
  if (mask == 0) {
    s.up.ShowMessage(Message::NothingToDo);  // over the form, which shows that nothing was chosen
    EntryForm(s.ui, false);
    return;
  }
  EntryForm(s.ui, false);
  if (mask < 0) return;

  const int first = fon.markStart;
  const int last = fon.markEnd;
  PushUndoBackup(s.edit, first, last);  // without memory the copy goes on unbacked
  SetChanged(fon);
  for (const DuplicatedField& field : kFields) {
    if ((mask & field.bit) == 0) continue;
    for (int e = first; e <= last; ++e) {
      EntryLine& line = fon.Entry(e);
      CopyBytes(source, line, field.first, field.width);
      // The stored date number goes with its text, so that the date saved
      // is the one shown; so does whether its year is only the blank's.
      if (field.bit == kLastCallBit) CopyDateState(line, source);
    }
  }
  if (PageShows(s.edit, first, last)) RedrawPage(s.edit);
}

}  // namespace drx
