#pragma once
// The numbers the program is built around, by name: the message boxes, the
// help topics and the commands of the main loop. The values are the numbers
// themselves: the message table, DRX.HLP's topic markers and the command
// table are keyed by them, so a name must never change its value.
#include <cstddef>
#include <cstdint>

namespace drx {

// The numbered message boxes. 9 and 10 are not used. Every one but the two
// fatal ones (NoMemoryToOperate and FirstFonNotLoaded, which end the
// program after Esc) is a refusal or a warning the user closes with Esc.
enum class Message : std::uint8_t {
  ConfigWrongSize = 0,       // KOLTER.CNF is not the expected size
  FonWrongSize = 1,          // the .FON file is not the expected size
  DiskFull = 2,              // no room on the disk to save
  BackupReadOnly = 3,        // the .BAQ file is marked read only
  TempCreateFailed = 4,      // the .DRX file could not be created
  TempWriteFailed = 5,       // ... written
  TempCloseFailed = 6,       // ... closed
  NoMemoryToOperate = 7,     // fatal: not enough RAM for DRX to operate
  NotEnoughMemory = 8,       // not enough RAM for this operation
  NoUndoBackup = 11,         // nothing to undo
  NoMarks = 12,              // no entries are marked
  CursorInBlock = 13,        // the cursor is within the marked block
  BlockOverlaps = 14,        // Exchange: the block overlaps its partner lines
  TooNearEnd = 15,           // the cursor is too near the end of the .FON
  NotEnoughEmptyLines = 16,  // Insert: too few empty lines
  NoMarkedBlock = 17,        // no block of two lines or more is marked
  NothingToDo = 18,          // "There is nothing to do!"
  FindFromLastLine = 19,     // Find or Again from the last line
  NoMatch = 20,              // no match in the rest of the .FON
  OnlyOneFon = 21,           // only one .FON file is loaded
  FonNotFound = 22,          // the .FON file could not be found
  FonOpenFailed = 23,        // the .FON file could not be opened
  FonReadFailed = 24,        // the .FON file could not be read
  FirstFonNotLoaded = 25,    // fatal: the first .FON could not be loaded
  BothKept = 26,             // both .FON files kept: none to load over
  NoSearchText = 27,         // Find or Again without a text to match
  NoHelpFile = 28,           // DRX.HLP was not found
  HelpFileGone = 29,         // DRX.HLP has disappeared (or cannot be used)
  BackupRenameFailed = 30,   // the .FON could not be renamed to .BAQ
  FonRenameFailed = 31,      // saved as .DRX, not renamed to .FON
  TempSaveFailed = 32,       // the .DRX file could not be saved
  TooManyToSort = 33,        // too many entries to sort
  BackupEraseFailed = 34,    // the .BAQ file could not be erased
  AlreadyLoaded = 35,        // the .FON named is the one already loaded
  ScreenTooShort = 36,       // fewer than 25 rows
  ConfigTooOld = 37,         // KOLTER.CNF from a Kolter before 4.2
  ScreenTooNarrow = 38,      // fewer than 80 columns
  FileInUse = 39,            // another program holds a lock on the .FON loaded
};

// The help topics: HelpTopic, which the viewer opens at, and the topic
// markers of DRX.HLP ("@@ 23"). Topic 0 is the same page as topic 1. A
// command's row in the command table names its own; MovingAbout to LineSettings, Sort, OtherInfo,
// TwoDirectories and CommandsAtAGlance are reached through links only.
enum class Topic : std::uint8_t {
  MainScreenAlias = 0,
  MainScreen = 1,  // set before every key the main loop reads
  MovingAbout = 2,
  EditingEntries = 3,
  Marks = 4,
  Files = 5,
  LineSettings = 6,
  QuitDirectory = 7,
  FindAgain = 8,
  ClearEntries = 9,
  DuplicateFields = 10,
  ExchangeBlock = 11,
  FindText = 12,
  InsertLines = 13,
  KopyOtherBlock = 14,
  LoadNewDirectory = 15,
  MoveBlock = 16,
  SortMarkedBlock = 17,
  PackBlock = 18,
  OtherInfo = 19,
  Undo = 20,
  SwitchDirectory = 21,
  ExitProgram = 22,
  Saving = 23,
  PageOrBlock = 24,  // the Page-or-Block question
  UndoBackup = 25,   // taking an undo backup
  Loading = 26,      // loading a .FON file
  StartingUp = 27,   // start-up and its warnings
  UsingHelp = 28,    // the help on the help viewer itself
  TwoDirectories = 29,
  CommandsAtAGlance = 30,
  ChangedOnDisk = 31,  // the save's question about a file changed by another program
  SaveAndStay = 32,    // ^K S, the changed mark and undo of typing
  NewDirectory = 33,   // the question before a directory that does not exist is made
  RescueFound = 34,    // the notice of a rescue file newer than the directory loaded
  SaveCutShort = 35,   // the notice of what a save cut short left beside the file
};
constexpr int kHelpTopics = 36;  // 0..35

// The commands: each value is the index of its row in the command table
// (editor/command_table.cpp), which gives its keys, help topic, marks guard
// and handler. DispatchCommand beeps at any other number.
enum class Command : std::uint8_t {
  TypeCharacter = 0,  // EDIT mode: a character into the field
  ClearEntries = 1,
  PreviousPage = 2,
  NextPage = 3,
  CursorRight = 4,
  CursorLeft = 5,
  CursorUp = 6,
  CursorDown = 7,
  PreviousField = 8,
  NextField = 9,
  CursorHome = 10,
  CursorEnd = 11,
  SwitchView = 12,  // Other info
  CursorEnter = 13,
  StartMark = 14,
  EndMark = 15,
  ClearMarks = 16,
  FirstPage = 17,
  LastPage = 18,
  DeleteUnderCursor = 19,
  DeleteLeft = 20,
  ClearToFieldEnd = 21,
  Undo = 22,
  ExchangeBlock = 23,
  FindText = 24,
  InsertLines = 25,
  DuplicateFields = 26,
  LoadNewDirectory = 27,
  MoveBlock = 28,
  PackBlock = 29,
  SortMarkedBlock = 30,
  SwitchDirectory = 31,
  ExitProgram = 32,
  KopyOtherBlock = 33,
  FindAgain = 34,
  MarkAll = 35,
  QuitDirectory = 36,
  WordRight = 37,
  WordLeft = 38,
  SaveAndStay = 39,  // ^K S: save the directory and go on editing
};
constexpr std::size_t kCommands = 40;  // 0..39: the command table's rows

// The number behind a name, where a number is what is wanted (a table
// index, a help file marker, the message table).
constexpr int NumberOf(Message m) { return static_cast<int>(m); }
constexpr int NumberOf(Topic t) { return static_cast<int>(t); }
constexpr int NumberOf(Command c) { return static_cast<int>(c); }

}  // namespace drx
