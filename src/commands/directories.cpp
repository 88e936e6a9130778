#include "commands/directories.h"

#include <string>

#include "commands/save.h"
#include "directory/directory.h"
#include "editor/cursor.h"
#include "editor/marks.h"
#include "editor/undo.h"
#include "platform/control.h"
#include "platform/cp437.h"
#include "platform/dos_files.h"
#include "platform/dos_names.h"
#include "platform/line_editor.h"
#include "screen/main_screen.h"
#include "screen/prompts.h"
#include "screen/text_prompts.h"

namespace drx {

namespace {

constexpr int kFileNameLength = 127;
constexpr int kFileNameColumns = 64;

void StoreCursor(CommandsState& s, FonBuffer& fon) {
  fon.savedPage = static_cast<std::uint8_t>(s.currentPage);
  fon.savedRow = static_cast<std::uint8_t>(s.cursorRow);
  fon.savedColumn = static_cast<std::uint8_t>(s.cursorColumn);
  fon.savedView = static_cast<std::uint8_t>(s.columnView);
}

void RestoreCursor(CommandsState& s, const FonBuffer& fon) {
  s.currentPage = fon.savedPage;
  s.cursorRow = fon.savedRow;
  s.cursorColumn = fon.savedColumn;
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
LineEditResult AskFileName(CommandsState& s) {
  const LineEditorSettings saved = s.lineEditor;
  s.lineEditor.fieldWidth = kFileNameColumns;
  s.lineEditor.upperCase = true;
  s.lineEditor.startInsert = s.insertMode;
  s.lineEditor.trim = true;
  FileNamePrompt(s, true);
  LineEditResult result;
  try {
    result = EditLine(s, s.screen.cursorCol, s.screen.cursorRow, "", kFileNameLength,
                      s.colours[PromptColour], s.colours[NormalColour], s.colours[NormalColour],
                      Utf8ToCp437Shown(s.Current().fullName.View()));
  } catch (...) {
    s.lineEditor = saved;
    throw;
  }
  s.lineEditor = saved;
  FileNamePrompt(s, false);
  return result;
}

}  // namespace

namespace {

// Whether the answer to the prompt's question is Yes; Esc abandons the command.
bool AnsweredYes(CommandsState& s, void (*prompt)(ScreenState&, bool)) {
  prompt(s, true);
  const char answer = ReadYesNoEsc(s);
  prompt(s, false);
  if (answer == 27) ReturnToMainLoop();
  return answer == 'Y';
}

}  // namespace

bool AskSave(CommandsState& s) { return AnsweredYes(s, SavePrompt); }
bool AskKeep(CommandsState& s) { return AnsweredYes(s, KeepPrompt); }

bool SaveStep(CommandsState& s) {
  if (!s.Current().changed) return true;
  if (!AskSave(s)) return true;
  return SaveDirectory(s);
}

void SwitchDirectory(CommandsState& s) {
  s.helpTopic = Topic::SwitchDirectory;
  FonBuffer* other = s.OtherFon();
  if (other == nullptr) {
    ShowMessage(s, Message::OnlyOneFon);
    return;
  }
  StoreCursor(s, s.Current());
  s.currentFon = other;
  RestoreCursor(s, *other);
  ShowDirectoryName(s, other->displayName.View());
  if (s.columnView != other->savedView) {
    ShowColumnHeader(s, other->savedView == 1);
    s.columnView = other->savedView;
  }
  RebuildMarks(s);
  RedrawPage(s);
  PlaceCursor(s);
  ShowUndo(s, other->undoAvailable, other->undoCount);
}

void QuitDirectory(CommandsState& s) {
  s.helpTopic = Topic::QuitDirectory;
  if (s.OtherFon() == nullptr) {
    ShowMessage(s, Message::OnlyOneFon);
    return;
  }
  QuitPrompt(s, true, true);
  const char answer = ReadYesNoEsc(s);
  QuitPrompt(s, false, true);
  if (answer != 'Y') ReturnToMainLoop();
  if (!SaveStep(s)) return;
  while (s.Current().undoAvailable) DropOldestBackup(s);
  FonBuffer* leaving = s.currentFon;
  SwitchDirectory(s);
  ReleaseFileLock(s.files, leaving->fileLock);
  ReleaseFonBuffer(s.heap, leaving);
  s.firstFon = s.currentFon;
  s.secondFon = nullptr;
}

void ExitProgram(CommandsState& s) {
  s.helpTopic = Topic::ExitProgram;
  QuitPrompt(s, true, false);
  const char answer = ReadYesNoEsc(s);
  QuitPrompt(s, false, false);
  if (answer != 'Y') ReturnToMainLoop();
  if (!SaveStep(s)) ReturnToMainLoop();
  if (s.OtherFon() != nullptr) {
    // The other directory is shown, so the user sees which one is asked about.
    SwitchDirectory(s);
    if (!SaveStep(s)) ReturnToMainLoop();
  }
}

void LoadNewDirectory(CommandsState& s) {
  s.helpTopic = Topic::LoadNewDirectory;
  const LineEditResult asked = AskFileName(s);
  if (asked.escaped || asked.text.empty()) return;
  const std::string name = HostNameTyped(asked.text, s.Current().fullName.View());

  FonBuffer* target = s.currentFon;
  FonBuffer* kept = nullptr;
  if (AskKeep(s)) {
    target = s.OtherFon();
    if (target != nullptr) {
      SwitchDirectory(s);
      if (AskKeep(s)) {
        ShowMessage(s, Message::BothKept);
        return;
      }
      if (!SaveStep(s)) return;
    } else {
      // The kept directory comes back where it was when the user switches
      // to it (and Kopy without marks takes its cursor entry).
      kept = s.currentFon;
      StoreCursor(s, *kept);
    }
  } else if (!SaveStep(s)) {
    return;
  }

  s.currentFon = target;
  const bool intoFirstSlot = target != nullptr ? target == s.firstFon : s.firstFon == nullptr;
  if (LoadDirectory(s, name, intoFirstSlot)) {
    FonBuffer& fon = s.Current();
    RedrawPage(s);
    ShowDirectoryName(s, fon.displayName.View());
    ShowMarks(s, false, 0, 0);
    ShowUndo(s, false, 0);
    PlaceCursor(s);
    return;
  }

  if (kept != nullptr) {
    // The new directory was to go into the empty slot: whatever the failed
    // load left there goes, and the kept directory stays current as shown.
    FonBuffer*& slot = kept == s.firstFon ? s.secondFon : s.firstFon;
    if (slot != nullptr && slot != kept) {
      FonBuffer* unfilled = slot;
      slot = nullptr;
      ReleaseFileLock(s.files, unfilled->fileLock);
      ReleaseFonBuffer(s.heap, unfilled);
    }
    s.currentFon = kept;
    RestoreCursor(s, *kept);
    // The load may have given up some of its backups to find room.
    ShowUndo(s, kept->undoAvailable, kept->undoCount);
    return;
  }
  if (s.currentFon == nullptr) s.currentFon = s.firstFon != nullptr ? s.firstFon : s.secondFon;
}

}  // namespace drx
