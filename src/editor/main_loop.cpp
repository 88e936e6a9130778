#include "editor/main_loop.h"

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

constexpr int kExitCommand = 32;

// Extended keys that mean the same command in both modes.
int CommandOfScan(std::uint8_t scan) {
  switch (scan) {
    case KeyScan(key::F2): return 16;
    case KeyScan(key::F3): return 14;
    case KeyScan(key::F4): return 15;
    case KeyScan(key::F6): return 35;
    case KeyScan(key::PgUp): return 2;
    case KeyScan(key::PgDn): return 3;
    case KeyScan(key::CtrlPgUp): return 17;
    case KeyScan(key::CtrlPgDn): return 18;
    case KeyScan(key::Right): return 4;
    case KeyScan(key::Left): return 5;
    case KeyScan(key::Down): return 7;
    case KeyScan(key::Up): return 6;
    case KeyScan(key::ShiftTab): return 8;
    case KeyScan(kTranslatedTab): return 9;
    case KeyScan(key::Home): return 10;
    case KeyScan(key::End): return 11;
    case KeyScan(key::CtrlRight): return 37;
    case KeyScan(key::CtrlLeft): return 38;
    default: return -1;
  }
}

// The command letters: the letter alone in COMMAND mode, Alt and the letter
// in EDIT mode.
constexpr struct {
  char letter;
  int command;
} kLetterCommands[] = {
    {'A', 34}, {'C', 1},  {'D', 26}, {'E', 23}, {'F', 24}, {'I', 25}, {'K', 33}, {'L', 27},
    {'M', 28}, {'O', 12}, {'P', 29}, {'Q', 36}, {'S', 30}, {'W', 31}, {'X', kExitCommand},
};

// COMMAND mode letters (upper case).
int CommandOfLetter(std::uint8_t letter) {
  for (const auto& [l, command] : kLetterCommands)
    if (static_cast<std::uint8_t>(l) == letter) return command;
  return -1;
}

// EDIT mode Alt-letters, by scan code; Alt-U is Undo, which COMMAND mode
// has as ^U only.
int CommandOfAltScan(std::uint8_t scan) {
  if (scan == LetterScanCode('U')) return 22;
  for (const auto& [letter, command] : kLetterCommands)
    if (LetterScanCode(letter) == scan) return command;
  return -1;
}

enum class KeyOutcome { Continue, Leave };

// Maps one key by the mode in force and carries it out.
KeyOutcome HandleKey(EditorState& s, KeyCode key) {
  const std::uint8_t c = KeyChar(key), scan = KeyScan(key);
  if (c == 13) {
    DispatchCommand(s, 13, 0);
    return KeyOutcome::Continue;
  }
  if (c == 0) {
    const int command = CommandOfScan(scan);
    if (command >= 0) {
      DispatchCommand(s, command, 0);
      return KeyOutcome::Continue;
    }
  }
  if (c == 21) {  // ^U
    DispatchCommand(s, 22, 0);
    return KeyOutcome::Continue;
  }
  if (s.commandMode) {
    const std::uint8_t letter = (c >= 'a' && c <= 'z') ? static_cast<std::uint8_t>(c - 32) : c;
    if (letter == 'R') {
      s.commandMode = false;
      ShowMode(s, false);
    } else if (const int command = CommandOfLetter(letter); command >= 0) {
      DispatchCommand(s, command, 0);
      if (command == kExitCommand) return KeyOutcome::Leave;
    } else {
      Beep(s);
    }
    return KeyOutcome::Continue;
  }
  if (c >= 32) {
    DispatchCommand(s, 0, c);
  } else if (c == 27) {
    s.commandMode = true;
    ShowMode(s, true);
  } else if (c != 0) {
    // Control characters without a binding are ignored in EDIT mode.
  } else if (scan == KeyScan(kTranslatedBackspace)) {
    DispatchCommand(s, 20, 0);
  } else if (scan == KeyScan(key::Ins)) {
    ToggleInsertMode(s);
  } else if (scan == KeyScan(key::Del)) {
    DispatchCommand(s, 19, 0);
  } else if (scan == 0xA6) {  // ^Y
    DispatchCommand(s, 21, 0);
  } else if (const int command = CommandOfAltScan(scan); command >= 0) {
    DispatchCommand(s, command, 0);
    if (command == kExitCommand) return KeyOutcome::Leave;
  } else {
    Beep(s);
  }
  return KeyOutcome::Continue;
}

}  // namespace

void RunMainLoop(EditorState& s) {
  s.cursorRow = 1;
  s.cursorColumn = 1;
  s.currentPage = 1;
  SetCursorShape(s, s.insertMode);
  PlaceCursor(s);
  for (;;) {
    try {
      s.helpTopic = 1;
      const KeyCode key = ReadKeyWithHelp(s);
      if (HandleKey(s, key) == KeyOutcome::Leave) return;
    } catch (const ReturnToMainLoopSignal&) {
      // The command gave up; everything stays as it left it.
      FinishCommand(s);
    }
  }
}

void DispatchCommand(EditorState& s, int command, std::uint8_t ch) {
  switch (command) {
    case 0: TypeCharacter(s, ch); break;
    case 2: PreviousPage(s); break;
    case 3: NextPage(s); break;
    case 4: CursorRight(s); break;
    case 5: CursorLeft(s); break;
    case 6: CursorUp(s); break;
    case 7: CursorDown(s); break;
    case 8: PreviousField(s); break;
    case 9: NextField(s); break;
    case 10: CursorHome(s); break;
    case 11: CursorEnd(s); break;
    case 12: SwitchView(s); break;
    case 13: CursorEnter(s); break;
    case 14: SetStartMark(s); break;
    case 15: SetEndMark(s); break;
    case 16: ClearMarks(s); break;
    case 17: FirstPage(s); break;
    case 18: LastPage(s); break;
    case 19: DeleteUnderCursor(s); break;
    case 20: DeleteLeft(s); break;
    case 21: ClearToFieldEnd(s); break;
    case 35: MarkAll(s); break;
    case 37: WordRight(s); break;
    case 38: WordLeft(s); break;
    case 1:
    case 22: case 23: case 24: case 25: case 26: case 27: case 28:
    case 29: case 30: case 31: case 32: case 33: case 34:
    case 36:
      if (s.commandTable[command])
        s.commandTable[command]();
      else if (command != kExitCommand)  // the loop ends after X all the same
        Beep(s);
      break;
    default: Beep(s); break;
  }
  FinishCommand(s);
}

void InstallEditorCommands(EditorState& s) {
  s.commandTable[1] = [&s] { ClearEntries(s); };
  s.commandTable[22] = [&s] { UndoLast(s); };
  s.commandTable[23] = [&s] { ExchangeBlock(s); };
  s.commandTable[25] = [&s] { InsertLines(s); };
  s.commandTable[28] = [&s] { MoveBlock(s); };
  s.commandTable[29] = [&s] { PackBlock(s); };
  s.commandTable[33] = [&s] { KopyOtherBlock(s); };
}

}  // namespace drx
