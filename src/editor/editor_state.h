#pragma once
// The editing engine's state (the ColumnMap, the date layout, the routines
// of the commands above the editor) and the editor's context.
#include <array>
#include <cstdint>
#include <functional>

#include "base/numbers.h"
#include "files/settings.h"
#include "screen/ui.h"

namespace drx {

constexpr int kCursorColumns = 72;
constexpr int kWrapBit = 128;

struct ColumnInfo {
  std::uint8_t right = 0, left = 0, nextField = 0, prevField = 0;
  std::uint8_t textPos = 0, fieldEnd = 0, flags = 0, charSet = 0, kind = 0;
};
// Flags bits.
constexpr std::uint8_t kFlagShift = 1, kFlagDelete = 2, kFlagBackspace = 4;
// Kinds.
// clang-format off
enum FieldKind : std::uint8_t { kKindAsTyped = 0, kKindUpper = 1, kKindBaud = 2,
                                kKindTotal = 3, kKindDate = 4 };
// clang-format on

using ColumnMap = std::array<ColumnInfo, kCursorColumns + 1>;  // index 1..72

// One part of DateFormat: its letter ('m', 'd', 'y') and its picture
// positions (1-based, first..last).
struct DatePart {
  char letter = 0;
  int first = 0, last = 0;
  bool upperFirst = false;
};

// The run of typing that one undo backup covers: the changes made to one
// entry since the cursor came to it. Only compared, never followed: the
// directory or backup named may be gone once the run is over.
struct TypingRun {
  bool open = false;
  const FonBuffer* fon = nullptr;
  int entry = 0;
  // The directory's newest backup and change count after the run's latest
  // change; the backup is the run's own unless none could be had.
  const UndoBackup* backup = nullptr;
  bool ownBackup = false;
  std::uint32_t changeCount = 0;
};

struct EditorState {
  // Laid out for the default date picture, so the cursor works before the
  // configuration has been read; start-up lays them out again after it.
  EditorState();

  std::array<ColumnMap, 2> columnMap{};  // [ColumnView]
  std::array<DatePart, 3> dateParts{};
  int datePartCount = 0;
  std::array<std::uint8_t, 10> blankDateText{};
  TypingRun typing;
  // The routines of the commands of the layers above, by command number, as
  // the program fills them in at start-up (the command table's rows without
  // a handler of the editor's own).
  std::array<std::function<void()>, kCommands> commandRoutines{};
};

// The editor's context: the screen layer's, with the editor's own state.
// The directories, the screen state and the message box, which nearly
// every editor function reaches, are named here too, for short; the rest
// is reached through ui.
struct EditorContext {
  EditorContext(Ui& ui_, EditorState& editor_)
      : ui(ui_), editor(editor_), dirs(ui_.dirs), screen(ui_.screen), up(ui_.up) {}

  Ui& ui;
  EditorState& editor;
  DirectoryState& dirs;
  ScreenState& screen;
  MessageUpcall& up;
};

}  // namespace drx
