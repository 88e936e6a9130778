#pragma once
// The editing engine's state: the ColumnMap, the date layout, and the
// command table the wiring supplies.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "directory/directory.h"
#include "help/help.h"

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
enum FieldKind : std::uint8_t { kKindAsTyped = 0, kKindUpper = 1, kKindBaud = 2,
                                kKindTotal = 3, kKindDate = 4 };

using ColumnMap = std::array<ColumnInfo, kCursorColumns + 1>;  // index 1..72

// One part of DateFormat: its letter ('m', 'd', 'y') and its picture
// positions (1-based, first..last).
struct DatePart {
  char letter = 0;
  int first = 0, last = 0;
  bool upperFirst = false;
};

struct EditorState : PlatformState, FilesState, DirectoryState, ScreenState, HelpState, Upcalls {
  explicit EditorState(PlatformHost host);
  ~EditorState() override;

  ConfigSettings config;
  ColourTable colours;

  // Hooks filled by the layers above (the wiring).
  std::function<void(Message)> showMessage;       // the message box
  std::function<void()> showHelp;                 // the help viewer
  std::function<bool(std::size_t)> shortageHook;  // the heap's shortage handler

  Upcalls& up{*this};
  void ShowMessage(Message m) override {
    if (showMessage) showMessage(m);
  }
  void ShowHelp() override {
    if (showHelp) showHelp();
  }
  bool RunCommand(Command) override { return false; }
  bool FreeMemory(std::size_t bytes) override { return shortageHook && shortageHook(bytes); }

  // What a load reads and sets, for the commands that load.
  LoadContext load{*this, heap, config, colours, *this, helpTopic, *this};
  Ui ui{*this, *this, config, colours, *this, *this, *this};
  HelpState& help{*this};

  std::array<ColumnMap, 2> columnMap{};  // [ColumnView]
  std::array<DatePart, 3> dateParts{};
  int datePartCount = 0;
  std::array<std::uint8_t, 10> blankDateText{};

  // The routines of the commands the dispatcher does not carry out itself,
  // by command, filled by the wiring; an empty slot beeps.
  struct CommandTable {
    std::array<std::function<void()>, kCommands> slot{};
    std::function<void()>& operator[](Command c) { return slot[static_cast<std::size_t>(c)]; }
    auto begin() { return slot.begin(); }
    auto end() { return slot.end(); }
  } commandTable;
};

}  // namespace drx
