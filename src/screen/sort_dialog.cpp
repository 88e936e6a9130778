/*
 * Runs the dialog in which the user numbers the fields to sort by, and shows the notice for a sort
 * under way. SortFieldDialog edits the choices in ScreenState directly, so they and the cursor's
 * place outlast the dialog, even after Esc. It returns with its window still open; the caller
 * removes it with a second call, open false. Key handlers may leave the row out of range or on an
 * excluded field, and AdjustRow puts that right before the next key is read.
 */
#include "screen/sort_dialog.h"

#include <string>

#include "base/cp437.h"
#include "screen/keys.h"
#include "screen/main_screen.h"
#include "screen/prompts.h"

namespace drx {

namespace {

constexpr std::string_view kSortBottomLine =
    " F10 to Sort    [ESC] to Exit      \x18\x19    Number Fields in Order ";
constexpr std::string_view kRowLabels[kSortRows] = {
    "Name                  ", "Number                ", "  Area Code           ",
    "  Exchange            ", "Baud                  ", "Total Calls           ",
    "Last Call             ", "Script                ", "Password              ",
};
constexpr int kAscColumn = 20, kDesColumn = 25;
// Window rows, in the same order as SortRow: row minus kFirstRow is the index, so row 7 is index
// 4, kSortBaud.
constexpr int kFirstRow = 3, kLastRow = 11;  // Name .. Password
constexpr int kNumberRow = 4, kAreaCodeRow = 5, kExchangeRow = 6, kBaudRow = 7;

bool IsOrderChar(std::uint8_t c) { return (c >= '1' && c <= '9') || c == ':'; }

// Returns a reference, so callers both read and store through it. The row must lie between
// kFirstRow and kLastRow, since the index is not checked.
std::uint8_t& Choice(Ui& s, int row, int column) {
  SortChoiceRow& r = s.screen.sortChoices[static_cast<std::size_t>(row - kFirstRow)];
  return column == kAscColumn ? r.asc : r.des;
}

// Changes the screen only; the stored choice is set separately through Choice.
void WriteCell(Ui& s, int column, int row, std::uint8_t c) {
  const char ch = static_cast<char>(c);
  s.term.screen.WriteWin(column, row, std::string_view(&ch, 1), s.colours[NormalColour]);
}

void RecomputeExclusions(Ui& s) {
  const auto blank = [&](int sortRow) {
    return s.screen.sortChoices[sortRow].asc == ' ' && s.screen.sortChoices[sortRow].des == ' ';
  };
  s.screen.sortNumberBlank = blank(kSortNumber);
  // The parts count as blank only when Area Code and Exchange both are. A number sorted whole and
  // a number sorted by its parts exclude each other, and these two flags tell the row movement
  // which side is in use.
  s.screen.sortPartsBlank = blank(kSortAreaCode) && blank(kSortExchange);
}

// Moving up never stops on a row excluded by the other side's order.
void UpwardSkip(Ui& s, int& row) {
  // Without this, AdjustRow would push the cursor down again: with an area code ordered, Up from
  // row 5 gives 4, which AdjustRow would turn back into 5. Here it becomes 3.
  if (row == kNumberRow && !s.screen.sortPartsBlank) row = kFirstRow;
  // With Number ordered, Up from Baud gives row 6, and both part rows are passed over to reach row
  // 4.
  if (row == kExchangeRow && !s.screen.sortNumberBlank) row = kNumberRow;
}

// Wraps the row and moves it down past an excluded row.
void AdjustRow(Ui& s, int& row) {
  // Row 12 wraps to 3 and row 2 to 11. Neither of those rows is ever excluded, so no skip is
  // needed after wrapping.
  if (row > kLastRow) {
    row = kFirstRow;
  } else if (row < kFirstRow) {
    row = kLastRow;
  } else {
    if (row == kNumberRow && !s.screen.sortPartsBlank) row = kAreaCodeRow;
    if (row == kAreaCodeRow && !s.screen.sortNumberBlank) row = kBaudRow;
  }
}

void TypeCell(Ui& s, std::uint8_t c, int& column, int& row) {
  // Six blanks from column 20 reach column 25 and so clear both cells of the row.
  s.term.screen.WriteWin(kAscColumn, row, "      ", s.colours[NormalColour]);
  WriteCell(s, column, row, c);
  // A space is not an order character, so any number of cells may hold it.
  if (IsOrderChar(c)) {
    // An order number is used once: it leaves whichever cell held it.
    for (int r = kFirstRow; r <= kLastRow; ++r)
      for (int col : {kAscColumn, kDesColumn})
        if (Choice(s, r, col) == c) {
          Choice(s, r, col) = ' ';
          WriteCell(s, col, r, ' ');
        }
  }
  // Both cells are emptied before the new value is stored, so a field is ascending or descending
  // but never both. A space typed in either cell thus clears the whole row.
  Choice(s, row, kAscColumn) = ' ';
  Choice(s, row, kDesColumn) = ' ';
  Choice(s, row, column) = c;
  // Needed after the store, because the next AdjustRow decides by these flags.
  RecomputeExclusions(s);
  if (column == kDesColumn) {
    column = kAscColumn;
    // May go to row 12 after Password; AdjustRow wraps it.
    ++row;
  } else {
    column = kDesColumn;
  }
}

}  // namespace

KeyCode SortFieldDialog(Ui& s, bool open) {
  Window* w = s.screen.sortFieldsWindow;
  if (!open) {
    CloseDialogWindow(s, w);
    return 0;
  }
  // Returns 0 without reading a key when the window was never created or is already up, so 0 here
  // means that no choice was made.
  if (w == nullptr || WindowShown(*w)) return 0;

  TextScreen& scr = s.term.screen;
  const std::uint8_t prompt = s.colours[PromptColour];
  const std::uint8_t normal = s.colours[NormalColour];
  ShowBottomLine(s, kSortBottomLine);
  ShowWindow(s.toolkit, *w);
  scr.WriteWin(5, 2, "              Asc  Des", prompt);
  for (int row = kFirstRow; row <= kLastRow; ++row) {
    scr.WriteWin(5, row, kRowLabels[row - kFirstRow], prompt);
    scr.WriteWin(19, row, "        ", normal);
    WriteCell(s, kAscColumn, row, Choice(s, row, kAscColumn));
    WriteCell(s, kDesColumn, row, Choice(s, row, kDesColumn));
  }
  SetCursorShape(s, false);

  // References into ScreenState: moving the cursor here is what makes the dialog reopen at the
  // same cell.
  int& column = s.screen.sortDialogColumn;
  int& row = s.screen.sortDialogRow;
  for (;;) {
    // Has to come before the cursor is placed and before TypeCell uses the row as an index.
    AdjustRow(s, row);
    scr.GotoWin(column, row);
    const KeyCode k = ReadKeyWithHelp(s);
    const std::uint8_t c = UpCase437(KeyChar(k));
    if (c == 13) {
      ++row;
      column = kAscColumn;
    } else if (c == ' ' || IsOrderChar(c)) {
      TypeCell(s, c, column, row);
    } else if (c == 0) {
      // A character of 0 marks a key without one, such as an arrow, which is told by its scan
      // code.
      switch (KeyScan(k)) {
        case KeyScan(key::Right):
          if (column == kAscColumn) {
            column = kDesColumn;
          } else {
            column = kAscColumn;
            ++row;
          }
          break;
        case KeyScan(key::Left):
          if (column == kDesColumn) {
            column = kAscColumn;
          } else {
            column = kDesColumn;
            --row;
            UpwardSkip(s, row);
          }
          break;
        case KeyScan(key::Up):
          --row;
          UpwardSkip(s, row);
          break;
        case KeyScan(key::Down): ++row; break;
        case KeyScan(key::F10):
        // Reported as F10, so the caller has one code to test for.
        case KeyScan(key::CtrlLeft):  // also ^A
          return key::F10;
        default: Beep(s);
      }
    } else if (c == 27) {
      return k;
    } else {
      Beep(s);
    }
  }
}

void SortingNotice(Ui& s, bool open) {
  Window* w = s.screen.statusWindow;
  if (w == nullptr) return;
  if (open) {
    if (WindowShown(*w)) return;
    ShowWindow(s.toolkit, *w);
    s.term.screen.WriteWin(3, 2, "Sorting...", s.colours[PromptColour]);
    s.term.Present();  // a long sort reads no key, so show the notice now
  } else if (WindowShown(*w)) {
    // RemoveTopWindow takes whichever window is on top, so the notice is raised first in case
    // another covers it.
    BringToTop(s.toolkit, *w);
    RemoveTopWindow(s.toolkit);
  }
}

}  // namespace drx
