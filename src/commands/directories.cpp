#include "commands/directories.h"

#include <string>

#include "base/control.h"
#include "base/cp437.h"
#include "base/dos_files.h"
#include "base/dos_names.h"
#include "commands/save.h"
#include "directory/load.h"
#include "editor/cursor.h"
#include "editor/marks.h"
#include "editor/undo.h"
#include "screen/main_screen.h"
#include "screen/prompts.h"
#include "screen/text_prompts.h"
#include "toolkit/line_editor.h"

namespace drx {

namespace {

constexpr int kFileNameLength = 127;
constexpr int kFileNameColumns = 64;

void StoreCursor(CommandsContext& s, FonBuffer& fon) {
  fon.savedPage = static_cast<std::uint8_t>(s.dirs.currentPage);
  fon.savedRow = static_cast<std::uint8_t>(s.dirs.cursorRow);
  fon.savedColumn = static_cast<std::uint8_t>(s.dirs.cursorColumn);
  fon.savedView = static_cast<std::uint8_t>(s.dirs.columnView);
}

void RestoreCursor(CommandsContext& s, const FonBuffer& fon) {
  s.dirs.currentPage = fon.savedPage;
  s.dirs.cursorRow = fon.savedRow;
  s.dirs.cursorColumn = fon.savedColumn;
}

// What the user typed in the file-name prompt (code page 437) as a host
// name. The prompt starts from the current directory's name as shown, where
// a character code page 437 lacks is a "?"; so a text that keeps that name,
// or its folder, whole means the folder as the host spells it.
std::string HostNameTyped(std::string_view typed, std::string_view fullName) {
  if (typed == Utf8ToCp437Shown(fullName)) return std::string(fullName);
  const std::string_view hostFolder = fullName.substr(0, DirectoryPartLength(fullName));
  const std::string shownFolder = Utf8ToCp437Shown(hostFolder);
  if (!shownFolder.empty() && typed.starts_with(shownFolder))
    return std::string(hostFolder) + Cp437ToUtf8Name(typed.substr(shownFolder.size()));
  return Cp437ToUtf8Name(typed);
}

// The file-name prompt and its line editor; the settings it changes go back
// afterwards, so the search prompt always sees the defaults.
LineEditResult AskFileName(CommandsContext& s) {
  const LineEditorSettings saved = s.ui.toolkit.lineEditor;
  s.ui.toolkit.lineEditor.fieldWidth = kFileNameColumns;
  s.ui.toolkit.lineEditor.upperCase = true;
  s.ui.toolkit.lineEditor.startInsert = s.screen.insertMode;
  s.ui.toolkit.lineEditor.trim = true;
  FileNamePrompt(s.ui, true);
  LineEditResult result;
  try {
    result =
        EditLine(s.ui.toolkit, s.ui.help, s.ui.term.screen.cursorCol, s.ui.term.screen.cursorRow,
                 "", kFileNameLength, s.ui.colours[PromptColour], s.ui.colours[NormalColour],
                 s.ui.colours[NormalColour], Utf8ToCp437Shown(s.dirs.Current().fullName.View()));
  } catch (...) {
    s.ui.toolkit.lineEditor = saved;
    throw;
  }
  s.ui.toolkit.lineEditor = saved;
  FileNamePrompt(s.ui, false);
  return result;
}

}  // namespace

namespace {

// Whether the answer to the prompt's question is Yes; Esc abandons the command.
bool AnsweredYes(CommandsContext& s, void (*prompt)(Ui&, bool)) {
  prompt(s.ui, true);
  const char answer = ReadYesNoEsc(s.ui);
  prompt(s.ui, false);
  if (answer == 27) ReturnToMainLoop();
  return answer == 'Y';
}

// Quit, eXit and Load show the other directory as sWitch does; what they
// ask from there on has sWitch's help.
void SwitchWithin(CommandsContext& s) {
  s.screen.helpTopic = Topic::SwitchDirectory;
  SwitchDirectory(s);
}

}  // namespace

bool AskSave(CommandsContext& s) { return AnsweredYes(s, SavePrompt); }
bool AskKeep(CommandsContext& s) { return AnsweredYes(s, KeepPrompt); }

bool SaveStep(CommandsContext& s) {
  if (!s.dirs.Current().changed) return true;
  if (!AskSave(s)) return true;
  return SaveDirectory(s);
}

void SwitchDirectory(CommandsContext& s) {
  FonBuffer* other = s.dirs.OtherFon();
  if (other == nullptr) {
    s.up.ShowMessage(Message::OnlyOneFon);
    return;
  }
  StoreCursor(s, s.dirs.Current());
  s.dirs.currentFon = other;
  RestoreCursor(s, *other);
  ShowDirectoryName(s.ui, other->displayName.View());
  if (s.dirs.columnView != other->savedView) {
    ShowColumnHeader(s.ui, other->savedView == 1);
    s.dirs.columnView = other->savedView;
  }
  RebuildMarks(s.edit);
  RedrawPage(s.edit);
  PlaceCursor(s.ui);
  ShowUndo(s.ui, other->undoAvailable, other->undoCount);
  ShowChanged(s.ui, other->changed);
}

void QuitDirectory(CommandsContext& s) {
  if (s.dirs.OtherFon() == nullptr) {
    s.up.ShowMessage(Message::OnlyOneFon);
    return;
  }
  QuitPrompt(s.ui, true, true);
  const char answer = ReadYesNoEsc(s.ui);
  QuitPrompt(s.ui, false, true);
  if (answer != 'Y') ReturnToMainLoop();
  if (!SaveStep(s)) return;
  while (s.dirs.Current().undoAvailable) DropOldestBackup(s.edit);
  FonBuffer* leaving = s.dirs.currentFon;
  SwitchWithin(s);
  ReleaseFileLock(s.files.dos, leaving->fileLock);
  ReleaseFonBuffer(s.heap, leaving);
  s.dirs.firstFon = s.dirs.currentFon;
  s.dirs.secondFon = nullptr;
}

void ExitProgram(CommandsContext& s) {
  QuitPrompt(s.ui, true, false);
  const char answer = ReadYesNoEsc(s.ui);
  QuitPrompt(s.ui, false, false);
  if (answer != 'Y') ReturnToMainLoop();
  if (!SaveStep(s)) ReturnToMainLoop();
  if (s.dirs.OtherFon() != nullptr) {
    // The other directory is shown, so the user sees which one is asked about.
    SwitchWithin(s);
    if (!SaveStep(s)) ReturnToMainLoop();
  }
}

void LoadNewDirectory(CommandsContext& s) {
  const LineEditResult asked = AskFileName(s);
  if (asked.escaped || asked.text.empty()) return;
  const std::string name = HostNameTyped(asked.text, s.dirs.Current().fullName.View());

  FonBuffer* target = s.dirs.currentFon;
  FonBuffer* kept = nullptr;
  if (AskKeep(s)) {
    target = s.dirs.OtherFon();
    if (target != nullptr) {
      SwitchWithin(s);
      if (AskKeep(s)) {
        s.up.ShowMessage(Message::BothKept);
        return;
      }
      if (!SaveStep(s)) return;
    } else {
      // The kept directory comes back where it was when the user switches
      // to it (and Kopy without marks takes its cursor entry).
      kept = s.dirs.currentFon;
      StoreCursor(s, *kept);
    }
  } else if (!SaveStep(s)) {
    return;
  }

  s.dirs.currentFon = target;
  const bool intoFirstSlot =
      target != nullptr ? target == s.dirs.firstFon : s.dirs.firstFon == nullptr;
  const bool loaded = s.commands.loadNamed ? s.commands.loadNamed(name, intoFirstSlot)
                                           : LoadDirectory(s.load, name, intoFirstSlot);
  if (loaded) {
    FonBuffer& fon = s.dirs.Current();
    RedrawPage(s.edit);
    ShowDirectoryName(s.ui, fon.displayName.View());
    ShowMarks(s.ui, false, 0, 0);
    ShowUndo(s.ui, false, 0);
    PlaceCursor(s.ui);
    return;
  }

  if (kept != nullptr) {
    // The new directory was to go into the empty slot: whatever the failed
    // load left there goes, and the kept directory stays current as shown.
    FonBuffer*& slot = kept == s.dirs.firstFon ? s.dirs.secondFon : s.dirs.firstFon;
    if (slot != nullptr && slot != kept) {
      FonBuffer* unfilled = slot;
      slot = nullptr;
      ReleaseFileLock(s.files.dos, unfilled->fileLock);
      ReleaseFonBuffer(s.heap, unfilled);
    }
    s.dirs.currentFon = kept;
    RestoreCursor(s, *kept);
    // The load may have given up some of its backups to find room.
    ShowUndo(s.ui, kept->undoAvailable, kept->undoCount);
    return;
  }
  if (s.dirs.currentFon == nullptr)
    s.dirs.currentFon = s.dirs.firstFon != nullptr ? s.dirs.firstFon : s.dirs.secondFon;
}

}  // namespace drx
