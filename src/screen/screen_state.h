#pragma once
// State of the screen and dialogs layer: screen geometry, the pop-up
// windows, the message box, the sort choices, the mode keys are read in and
// the help topic they open help at.
#include <array>
#include <cstdint>

#include "base/numbers.h"
#include "terminal/screen.h"
#include "toolkit/windows.h"

namespace drx {

// One row of SortChoices: the Asc and Des cells, each a blank or an order
// character "1".."9" or ":".
struct SortChoiceRow {
  std::uint8_t asc = ' ', des = ' ';
};
// clang-format off
enum SortRow : int { kSortName, kSortNumber, kSortAreaCode, kSortExchange, kSortBaud,
                     kSortTotal, kSortLastCall, kSortScript, kSortPassword, kSortRows };
// clang-format on

struct ScreenState {
  int screenRows = 25;
  int extraRows = 0;  // 10 on screens of more than 34 rows
  // The terminal's width when the screen was last laid out; the screen
  // itself is always 80 columns, of which a narrower terminal shows part.
  int terminalColumns = 80;
  // -1 on exactly 24 rows, where the blank row under the divider is left
  // out and everything below it moves up a row: the whole layout fits.
  int lowerRowsShift = 0;
  // The terminal is too small for the layout, and says so instead.
  bool sizeNoticeShown = false;
  bool smallFont = false;  // 43/50-row modes: thick cursor in overwrite
  std::uint8_t startupAttr = 0x07;
  CursorShape startupCursorShape = CursorShape::Normal;  // put back at the end
  bool screenTooShortDue = false;

  // The pop-up windows, created once at start-up.
  Window* messageWindow = nullptr;
  Window* pageOrBlockWindow = nullptr;
  Window* findTextWindow = nullptr;
  Window* duplicateWindow = nullptr;
  Window* fileAllocationWindow = nullptr;
  Window* exitWindow = nullptr;  // also titled " Quit .FON File "
  Window* keepWindow = nullptr;
  Window* saveWindow = nullptr;
  Window* sortFieldsWindow = nullptr;
  Window* helpWindow = nullptr;
  Window* eraseWindow = nullptr;
  Window* changedWindow = nullptr;  // the file changed on disk since it was read
  Window* statusWindow = nullptr;
  Window* newDirectoryWindow = nullptr;  // a directory that is nowhere: make a new one?
  Window* rescueWindow = nullptr;        // a rescue file newer than the directory loaded
  Window* saveCutShortWindow = nullptr;  // what a save cut short left beside the file

  // Message boxes.
  bool messageBusy = false;

  // The sort field dialog: the table, the cursor and the exclusion flags live
  // for the whole run.
  std::array<SortChoiceRow, kSortRows> sortChoices{};
  int sortDialogColumn = 20, sortDialogRow = 3;
  bool sortNumberBlank = true, sortPartsBlank = true;

  bool commandMode = true;  // COMMAND mode; false is EDIT mode
  bool insertMode = false;  // in-place editing inserts (true) or overwrites

  // The topic the help viewer opens at; every command sets its own (and the
  // loader its own, through the reference it is given).
  Topic helpTopic = Topic::MainScreen;
};

}  // namespace drx
