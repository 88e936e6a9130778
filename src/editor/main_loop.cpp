#include "editor/main_loop.h"

#include <optional>

#include "editor/block_commands.h"
#include "editor/cursor.h"
#include "editor/field_editing.h"
#include "editor/marks.h"
#include "editor/undo.h"
#include "platform/control.h"
#include "screen/keys.h"
#include "screen/main_screen.h"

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

enum class KeyOutcome { Continue, Leave };

// Maps one key by the mode in force and carries it out.
KeyOutcome HandleKey(EditorState& s, KeyCode key) {
  const std::uint8_t c = KeyChar(key), scan = KeyScan(key);
  if (c == 13) {
    DispatchCommand(s, Command::CursorEnter, 0);
    return KeyOutcome::Continue;
  }
  if (c == 0) {
    if (const std::optional<Command> command = CommandOfScan(scan)) {
      DispatchCommand(s, *command, 0);
      return KeyOutcome::Continue;
    }
  }
  if (c == 21) {  // ^U
    DispatchCommand(s, Command::Undo, 0);
    return KeyOutcome::Continue;
  }
  if (s.commandMode) {
    const std::uint8_t letter = (c >= 'a' && c <= 'z') ? static_cast<std::uint8_t>(c - 32) : c;
    if (letter == 'R') {
      s.commandMode = false;
      ShowMode(s.ui, false);
    } else if (const std::optional<Command> command = CommandOfLetter(letter)) {
      DispatchCommand(s, *command, 0);
      if (*command == Command::ExitProgram) return KeyOutcome::Leave;
    } else {
      Beep(s.ui);
    }
    return KeyOutcome::Continue;
  }
  if (c >= 32) {
    DispatchCommand(s, Command::TypeCharacter, c);
  } else if (c == 27) {
    s.commandMode = true;
    ShowMode(s.ui, true);
  } else if (c != 0) {
    // Control characters without a binding are ignored in EDIT mode.
  } else if (scan == KeyScan(kTranslatedBackspace)) {
    DispatchCommand(s, Command::DeleteLeft, 0);
  } else if (scan == KeyScan(key::Ins)) {
    ToggleInsertMode(s);
  } else if (scan == KeyScan(key::Del)) {
    DispatchCommand(s, Command::DeleteUnderCursor, 0);
  } else if (scan == 0xA6) {  // ^Y
    DispatchCommand(s, Command::ClearToFieldEnd, 0);
  } else if (const std::optional<Command> command = CommandOfAltScan(scan)) {
    DispatchCommand(s, *command, 0);
    if (*command == Command::ExitProgram) return KeyOutcome::Leave;
  } else {
    Beep(s.ui);
  }
  return KeyOutcome::Continue;
}

}  // namespace

void RunMainLoop(EditorState& s) {
  s.cursorRow = 1;
  s.cursorColumn = 1;
  s.currentPage = 1;
  SetCursorShape(s.ui, s.insertMode);
  PlaceCursor(s.ui);
  for (;;) {
    try {
      s.helpTopic = Topic::MainScreen;
      const KeyCode key = ReadKeyWithHelp(s.ui);
      if (HandleKey(s, key) == KeyOutcome::Leave) return;
    } catch (const ReturnToMainLoopSignal&) {
      // The command gave up; everything stays as it left it.
      FinishCommand(s);
    }
  }
}

void DispatchCommand(EditorState& s, Command command, std::uint8_t ch) {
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
    case Command::ClearEntries:
    case Command::Undo:
    case Command::ExchangeBlock:
    case Command::FindText:
    case Command::InsertLines:
    case Command::DuplicateFields:
    case Command::LoadNewDirectory:
    case Command::MoveBlock:
    case Command::PackBlock:
    case Command::SortMarkedBlock:
    case Command::SwitchDirectory:
    case Command::ExitProgram:
    case Command::KopyOtherBlock:
    case Command::FindAgain:
    case Command::QuitDirectory:
      if (s.commandTable[command])
        s.commandTable[command]();
      else if (command != Command::ExitProgram)  // the loop ends after X all the same
        Beep(s.ui);
      break;
    default: Beep(s.ui); break;
  }
  FinishCommand(s);
}

void InstallEditorCommands(EditorState& s) {
  s.commandTable[Command::ClearEntries] = [&s] { ClearEntries(s); };
  s.commandTable[Command::Undo] = [&s] { UndoLast(s); };
  s.commandTable[Command::ExchangeBlock] = [&s] { ExchangeBlock(s); };
  s.commandTable[Command::InsertLines] = [&s] { InsertLines(s); };
  s.commandTable[Command::MoveBlock] = [&s] { MoveBlock(s); };
  s.commandTable[Command::PackBlock] = [&s] { PackBlock(s); };
  s.commandTable[Command::KopyOtherBlock] = [&s] { KopyOtherBlock(s); };
}

}  // namespace drx
