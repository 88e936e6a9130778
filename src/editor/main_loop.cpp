#include "editor/main_loop.h"

#include <optional>

#include "base/control.h"
#include "editor/block_commands.h"
#include "editor/cursor.h"
#include "editor/field_editing.h"
#include "editor/marks.h"
#include "editor/undo.h"
#include "screen/keys.h"
#include "screen/main_screen.h"
#include "screen/screen_setup.h"

namespace drx {

namespace {

// Extended keys that mean the same command in both modes, by scan code.
constexpr struct {
  std::uint8_t scan;
  Command command;
} kScanCommands[] = {
    {KeyScan(key::F2), Command::ClearMarks},
    {KeyScan(key::F3), Command::StartMark},
    {KeyScan(key::F4), Command::EndMark},
    {KeyScan(key::F6), Command::MarkAll},
    {KeyScan(key::PgUp), Command::PreviousPage},
    {KeyScan(key::PgDn), Command::NextPage},
    {KeyScan(key::CtrlPgUp), Command::FirstPage},
    {KeyScan(key::CtrlPgDn), Command::LastPage},
    {KeyScan(key::Right), Command::CursorRight},
    {KeyScan(key::Left), Command::CursorLeft},
    {KeyScan(key::Down), Command::CursorDown},
    {KeyScan(key::Up), Command::CursorUp},
    {KeyScan(key::ShiftTab), Command::PreviousField},
    {KeyScan(kTranslatedTab), Command::NextField},
    {KeyScan(key::Home), Command::CursorHome},
    {KeyScan(key::End), Command::CursorEnd},
    {KeyScan(key::CtrlRight), Command::WordRight},
    {KeyScan(key::CtrlLeft), Command::WordLeft},
};

std::optional<Command> CommandOfScan(std::uint8_t scan) {
  for (const auto& [s, command] : kScanCommands)
    if (s == scan) return command;
  return std::nullopt;
}

// The command letters: the letter alone in COMMAND mode, Alt and the letter
// in EDIT mode.
constexpr struct {
  char letter;
  Command command;
} kLetterCommands[] = {
    {'A', Command::FindAgain},       {'C', Command::ClearEntries},
    {'D', Command::DuplicateFields}, {'E', Command::ExchangeBlock},
    {'F', Command::FindText},        {'I', Command::InsertLines},
    {'K', Command::KopyOtherBlock},  {'L', Command::LoadNewDirectory},
    {'M', Command::MoveBlock},       {'O', Command::SwitchView},
    {'P', Command::PackBlock},       {'Q', Command::QuitDirectory},
    {'S', Command::SortMarkedBlock}, {'W', Command::SwitchDirectory},
    {'X', Command::ExitProgram},
};

// COMMAND mode letters (upper case).
std::optional<Command> CommandOfLetter(std::uint8_t letter) {
  for (const auto& [l, command] : kLetterCommands)
    if (static_cast<std::uint8_t>(l) == letter) return command;
  return std::nullopt;
}

// EDIT mode Alt-letters, by scan code; Alt-U is Undo, which COMMAND mode
// has as ^U only.
std::optional<Command> CommandOfAltScan(std::uint8_t scan) {
  if (scan == LetterScanCode('U')) return Command::Undo;
  for (const auto& [letter, command] : kLetterCommands)
    if (LetterScanCode(letter) == scan) return command;
  return std::nullopt;
}

}  // namespace

KeyMeaning MeaningOfKey(KeyCode key, bool commandMode) {
  const std::uint8_t c = KeyChar(key), scan = KeyScan(key);
  const auto run = [](Command command, std::uint8_t ch = 0) {
    return KeyMeaning{KeyMeaning::Run, command, ch};
  };
  if (c == 13) return run(Command::CursorEnter);
  if (c == 0) {
    if (const std::optional<Command> command = CommandOfScan(scan)) return run(*command);
  }
  if (c == 21) return run(Command::Undo);  // ^U
  if (commandMode) {
    const std::uint8_t letter = (c >= 'a' && c <= 'z') ? static_cast<std::uint8_t>(c - 32) : c;
    if (letter == 'R') return {KeyMeaning::ToEditMode};
    if (const std::optional<Command> command = CommandOfLetter(letter)) return run(*command);
    return {KeyMeaning::Refused};
  }
  if (c >= 32) return run(Command::TypeCharacter, c);
  if (c == 27) return {KeyMeaning::ToCommandMode};
  // Control characters without a binding are ignored in EDIT mode.
  if (c != 0) return {KeyMeaning::Ignored};
  if (scan == KeyScan(kTranslatedBackspace)) return run(Command::DeleteLeft);
  if (scan == KeyScan(key::Ins)) return {KeyMeaning::ToggleInsert};
  if (scan == KeyScan(key::Del)) return run(Command::DeleteUnderCursor);
  if (scan == 0xA6) return run(Command::ClearToFieldEnd);  // ^Y
  if (const std::optional<Command> command = CommandOfAltScan(scan)) return run(*command);
  return {KeyMeaning::Refused};
}

namespace {

enum class KeyOutcome { Continue, Leave };

// Carries out one key by the mode in force.
KeyOutcome HandleKey(EditorContext& s, KeyCode key) {
  const KeyMeaning meaning = MeaningOfKey(key, s.screen.commandMode);
  switch (meaning.kind) {
    case KeyMeaning::Run:
      DispatchCommand(s, meaning.command, meaning.ch);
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
    case KeyMeaning::Ignored: break;
  }
  return KeyOutcome::Continue;
}

}  // namespace

void RelayOutScreen(EditorContext& s) {
  const TerminalSize size = TerminalSizeNow(s.ui);
  if (size.rows != s.screen.screenRows) {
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
  // Too few rows is told once, at the start; too few columns the first
  // time the terminal has them.
  WarnIfNarrow(s.ui);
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

void DispatchCommand(EditorContext& s, Command command, std::uint8_t ch) {
  switch (command) {
    case Command::TypeCharacter: TypeCharacter(s, ch); break;
    case Command::PreviousPage: PreviousPage(s); break;
    case Command::NextPage: NextPage(s); break;
    case Command::CursorRight: CursorRight(s); break;
    case Command::CursorLeft: CursorLeft(s); break;
    case Command::CursorUp: CursorUp(s); break;
    case Command::CursorDown: CursorDown(s); break;
    case Command::PreviousField: PreviousField(s); break;
    case Command::NextField: NextField(s); break;
    case Command::CursorHome: CursorHome(s); break;
    case Command::CursorEnd: CursorEnd(s); break;
    case Command::SwitchView: SwitchView(s); break;
    case Command::CursorEnter: CursorEnter(s); break;
    case Command::StartMark: SetStartMark(s); break;
    case Command::EndMark: SetEndMark(s); break;
    case Command::ClearMarks: ClearMarks(s); break;
    case Command::FirstPage: FirstPage(s); break;
    case Command::LastPage: LastPage(s); break;
    case Command::DeleteUnderCursor: DeleteUnderCursor(s); break;
    case Command::DeleteLeft: DeleteLeft(s); break;
    case Command::ClearToFieldEnd: ClearToFieldEnd(s); break;
    case Command::MarkAll: MarkAll(s); break;
    case Command::WordRight: WordRight(s); break;
    case Command::WordLeft: WordLeft(s); break;
    case Command::ClearEntries: ClearEntries(s); break;
    case Command::Undo: UndoLast(s); break;
    case Command::ExchangeBlock: ExchangeBlock(s); break;
    case Command::InsertLines: InsertLines(s); break;
    case Command::MoveBlock: MoveBlock(s); break;
    case Command::PackBlock: PackBlock(s); break;
    case Command::KopyOtherBlock: KopyOtherBlock(s); break;
    // The commands of the layers above, through the program.
    case Command::FindText:
    case Command::DuplicateFields:
    case Command::LoadNewDirectory:
    case Command::SortMarkedBlock:
    case Command::SwitchDirectory:
    case Command::ExitProgram:
    case Command::FindAgain:
    case Command::QuitDirectory:
      // Without a routine the command beeps; the loop ends after X all the same.
      if (!s.up.RunCommand(command) && command != Command::ExitProgram) Beep(s.ui);
      break;
    default: Beep(s.ui); break;
  }
  FinishCommand(s);
}

}  // namespace drx
