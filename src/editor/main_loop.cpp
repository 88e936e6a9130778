#include "editor/main_loop.h"

#include <optional>

#include "base/control.h"
#include "editor/cursor.h"
#include "editor/field_editing.h"
#include "editor/undo.h"
#include "screen/keys.h"
#include "screen/main_screen.h"
#include "screen/screen_setup.h"
#include "terminal/key_reader.h"

namespace drx {

KeyMeaning MeaningOfKey(KeyCode key, bool commandMode, KeyCode prefix,
                        std::span<const CommandRow> rows) {
  if (prefix != 0) {
    if (const std::optional<Command> command = CommandOfKey(rows, commandMode, prefix, key))
      return {KeyMeaning::Run, *command};
    // Esc and the help keys take the first key back without a word: the
    // user changed their mind, or wants to read before going on. Help is
    // not opened, as a command begun by the first key would not know how
    // to carry on after it.
    if (KeyChar(key) == 27 || key == key::F1 || key == AltKey('H')) return {KeyMeaning::Ignored};
    return {KeyMeaning::Refused};
  }
  const std::uint8_t c = KeyChar(key);
  // The loop's own keys, which no row binds.
  if (commandMode && (c == 'R' || c == 'r')) return {KeyMeaning::ToEditMode};
  if (!commandMode && c == 27) return {KeyMeaning::ToCommandMode};
  if (!commandMode && key == key::Ins) return {KeyMeaning::ToggleInsert};
  if (IsPrefixKey(rows, commandMode, key)) return {KeyMeaning::Prefix};
  if (const std::optional<Command> command = CommandOfKey(rows, commandMode, 0, key))
    return {KeyMeaning::Run, *command, *command == Command::TypeCharacter ? c : std::uint8_t{0}};
  // A key bound to nothing beeps, but for a control key in EDIT mode, which
  // is passed over.
  if (!commandMode && c != 0) return {KeyMeaning::Ignored};
  return {KeyMeaning::Refused};
}

namespace {

enum class KeyOutcome { Continue, Leave };

// The second key of a two-key command: untranslated (see KeyBinding), with
// no help opened by it. Nothing on the screen says that a second key is
// awaited. A change of the terminal's size ends the wait
// (kScreenSizeChanged), and so does a paste (kPasteBegins), which the loop
// then reads as it reads any.
KeyCode ReadSecondKey(EditorContext& s) {
  for (;;) {
    if (s.ui.toolkit.windowStack.empty() && ScreenSizeChanged(s.ui)) return kScreenSizeChanged;
    const KeyCode raw = ReadRawKey(s.ui.term, true);
    if (raw != kWaitCutShort) return raw;
  }
}

// Carries out one key by the mode in force.
KeyOutcome HandleKey(EditorContext& s, KeyCode key) {
  KeyMeaning meaning = MeaningOfKey(key, s.screen.commandMode);
  if (meaning.kind == KeyMeaning::Prefix) {
    const KeyCode second = ReadSecondKey(s);
    if (second == kScreenSizeChanged) {
      RelayOutScreen(s);
      return KeyOutcome::Continue;
    }
    if (second == kPasteBegins) return KeyOutcome::Continue;
    meaning = MeaningOfKey(second, s.screen.commandMode, key);
  }
  switch (meaning.kind) {
    case KeyMeaning::Run:
      DispatchCommand(s, meaning.command, meaning.ch);
      // eXit returns when the program is to end; a cancelled one gives up
      // (ReturnToMainLoop) instead.
      return meaning.command == Command::ExitProgram ? KeyOutcome::Leave : KeyOutcome::Continue;
    case KeyMeaning::ToEditMode:
      s.screen.commandMode = false;
      ShowMode(s.ui, false);
      break;
    case KeyMeaning::ToCommandMode:
      s.screen.commandMode = true;
      ShowMode(s.ui, true);
      break;
    case KeyMeaning::ToggleInsert: ToggleInsertMode(s); break;
    case KeyMeaning::Refused: Beep(s.ui); break;
    case KeyMeaning::Prefix:
    case KeyMeaning::Ignored: break;
  }
  return KeyOutcome::Continue;
}

}  // namespace

namespace {

// A terminal too small for the layout shows only the notice of the size it
// needs, and no key acts but ^Z (which the key reader takes) until it is
// large enough: nothing would show what a key did.
void WaitForRoom(EditorContext& s) {
  s.screen.sizeNoticeShown = true;
  TerminalSize shown{0, 0};
  for (TerminalSize size = TerminalSizeNow(s.ui); TerminalTooSmall(size);
       size = TerminalSizeNow(s.ui)) {
    if (size.rows != shown.rows || size.columns != shown.columns) {
      SetScreenGeometry(s.ui, size.rows, size.columns);
      ShowSizeNotice(s.ui, size);
      shown = size;
    }
    // A wait cut short by a resize comes back here to look at the size.
    if (ReadRawKey(s.ui.term, true) == kPasteBegins) SkipPaste(s.ui.term);
  }
  s.screen.sizeNoticeShown = false;
}

}  // namespace

void RelayOutScreen(EditorContext& s) {
  bool layOut = TerminalSizeNow(s.ui).rows != s.screen.screenRows;
  if (TerminalTooSmall(TerminalSizeNow(s.ui))) {
    WaitForRoom(s);
    layOut = true;
  }
  const TerminalSize size = TerminalSizeNow(s.ui);
  if (layOut) {
    const int oldPerPage = s.dirs.entriesPerPage;
    SetScreenGeometry(s.ui, size.rows, size.columns);
    SetPageGeometry(s.dirs, s.screen);
    KeepEntriesOnPages(s.dirs, oldPerPage);
    // Drawn at once, without the start-up's wipe: a window being dragged
    // to size sends one change after another.
    DrawMainLayout(s.ui);
    if (s.dirs.currentFon != nullptr) {
      const FonBuffer& fon = s.dirs.Current();
      ShowDirectoryName(s.ui, fon.displayName.View());
      ShowMarks(s.ui, fon.marksOn, fon.markStart, fon.markEnd);
      ShowUndo(s.ui, fon.undoAvailable, fon.undoCount);
      ShowChanged(s.ui, fon.changed);
    }
    ShowColumnHeader(s.ui, s.dirs.columnView == 1);
    ShowMode(s.ui, s.screen.commandMode);
    RedrawPage(s);
    SetCursorShape(s.ui, s.screen.insertMode);
    PlaceCursor(s.ui);
  } else {
    s.screen.terminalColumns = size.columns;
  }
}

void RunMainLoop(EditorContext& s) {
  s.dirs.cursorRow = 1;
  s.dirs.cursorColumn = 1;
  s.dirs.currentPage = 1;
  SetCursorShape(s.ui, s.screen.insertMode);
  PlaceCursor(s.ui);
  for (;;) {
    try {
      s.screen.helpTopic = Topic::MainScreen;
      // EDIT mode types a paste into the fields; COMMAND mode refuses it.
      // A change of the terminal's size is taken here, between keys, with
      // no pop-up open.
      const KeyCode key = ReadKeyWithHelp(
          s.ui, s.screen.commandMode ? PasteUse::Refuse : PasteUse::Type, SizeChange::Take);
      if (key == kScreenSizeChanged) {
        RelayOutScreen(s);
        continue;
      }
      if (HandleKey(s, key) == KeyOutcome::Leave) return;
    } catch (const ReturnToMainLoopSignal&) {
      // The command gave up; everything stays as it left it.
      FinishCommand(s);
    }
  }
}

}  // namespace drx
