/*
 * Paints the main screen and keeps its changing parts current. DrawMainLayout lays down the frame,
 * labels and command list with starting values, and the Show functions then overwrite single spots
 * in it. Rows from the command list down move by extraRows plus lowerRowsShift, so code that
 * writes there must add both. The entry functions share one mapping: list row 1 is screen row 5,
 * and text column 1 is screen column 8.
 */
#include "screen/main_screen.h"

#include <algorithm>
#include <string>

namespace drx {

// Codes 0x18 and 0x19 are the up and down arrows of code page 437.
const char kCommandBottomLine[] = " Command    \x18/\x19    PgUp/Dn    ^PgUp/Dn ";
const char kEditBottomLine[] =
    " Edit    Esc to Return to Command    \x18/\x19    PgUp/Dn    ^PgUp/Dn ";

namespace {

constexpr std::string_view kTitle = " DRX 4.2: The Directory Processor for Kolter MAX ";
constexpr std::string_view kMainHeader =
    "[D]   Name                             Number          Port       Script    ";
constexpr std::string_view kOtherHeader =
    "[D]   Name                            Password        LastCall    Total  P D";
// The two headers are written over each other from column 2, so equal lengths let either one
// replace the other completely.
static_assert(kMainHeader.size() == 76 && kOtherHeader.size() == 76);

// Label and description are separate because they are drawn in different colours.
struct CommandListEntry {
  int row;
  std::string_view label;
  int labelColumn;
  std::string_view description;
  int descriptionColumn;
};

// Rows are those of a 25-row screen; tall screens add ExtraRows, and on 24
// rows, where the blank row 16 is left out, these move up one. The Undo
// label is drawn blank here: ShowUndo puts "^U" there when it can be used.
constexpr CommandListEntry kCommandList[] = {
    {17, "F2", 5, " - clear marks        ", 7},
    {17, "E", 32, " - Exchange              ", 33},
    {17, "P", 61, " - Pack", 62},
    {18, "F3", 5, " - start mark         ", 7},
    {18, "F", 32, " - Find                  ", 33},
    {18, "Q", 61, " - Quit .FON", 62},
    {19, "F4", 5, " - end marks          ", 7},
    {19, "I", 32, " - Insert                ", 33},
    {19, "R", 61, " - Revise", 62},
    {20, "F6", 5, " - mark all           ", 7},
    {20, "K", 32, " - Kopy other .FON       ", 33},
    {20, "S", 61, " - Sort", 62},
    {21, "A", 5, " - find Again       ", 7},
    {21, "L", 32, " - Load new .FON         ", 33},
    {21, "  ", 60, " - Undo ", 62},
    {22, "C", 5, " - Clear entries    ", 6},
    {22, "M", 32, " - Move                  ", 33},
    {22, "W", 61, " - sWitch .FONs", 62},
    {23, "D", 5, " - Duplicate        ", 6},
    {23, "O", 32, " - Other info            ", 33},
    {23, "X", 61, " - eXit DRX", 62},
};

// These must match the Undo entry of kCommandList: row 21, label at 60, and an eight-character
// description filling 62 to 69.
constexpr int kUndoRow = 21;
constexpr int kUndoLabelColumn = 60;
constexpr int kUndoCountColumn = 70;  // just after " - Undo "

// Between the marks state and the mode, clear of both at their longest.
constexpr int kChangedColumn = 37;
constexpr std::string_view kChangedMark = "Changed";

std::uint8_t Colour(const Ui& s, int slot) { return s.colours[slot]; }

void DrawFrame(Ui& s, int bottomRow) {
  const std::uint8_t attr = Colour(s, FrameColour);
  TextScreen& scr = s.term.screen;
  DrawFrameLines(scr, {1, 1, TextScreen::kColumns, bottomRow}, s.toolkit.windowOptions.frame, attr);
  // The title's 49 characters leave 31 over, so it starts at column 16.
  const int titleColumn = 1 + (80 - static_cast<int>(kTitle.size())) / 2;
  scr.WriteText(titleColumn, 1, kTitle, attr);
}

}  // namespace

// The sweep takes 7 ms a row, 175 ms on 25 rows. DrawMainLayout alone repaints without it.
void DrawMainScreen(Ui& s) {
  TextScreen& scr = s.term.screen;
  // The wipe, one row at a time, so that it is seen to sweep down.
  for (int row = 1; row <= scr.Rows(); ++row) {
    scr.Fill(1, row, TextScreen::kColumns, 0xB1, Colour(s, BackdropColour));
    s.term.Delay(7);
  }
  DrawMainLayout(s);
}

// Draws page 1, marks off, command mode and no Undo whatever the real state is, so the current
// values have to be shown again afterwards.
void DrawMainLayout(Ui& s) {
  TextScreen& scr = s.term.screen;
  // The rows below the divider's blank row (17 on) move with the shift.
  const int extra = s.screen.extraRows, lower = extra + s.screen.lowerRowsShift;
  // Window and colour are set first because ClearWindow works with both.
  scr.FullScreenWindow();
  scr.textAttr = Colour(s, PromptColour);
  scr.ClearWindow();

  // The frame goes before the divider and the F1 label, which overwrite parts of it.
  DrawFrame(s, 24 + lower);

  // 1 + 34 + 10 + 34 + 1 makes 80 columns, so the end pieces land on the frame's sides.
  std::string divider;
  divider += static_cast<char>(0xC6);
  divider.append(34, static_cast<char>(0xCD));
  divider += " Commands ";
  divider.append(34, static_cast<char>(0xCD));
  divider += static_cast<char>(0xB5);
  scr.WriteText(1, 15 + extra, divider, Colour(s, FrameColour));
  scr.WriteText(70, 24 + lower, "F1 Help", Colour(s, FrameColour));

  scr.WriteText(3, 2, "Page  1 of ", Colour(s, NormalColour));
  scr.WriteText(3, 3, "Marks are OFF", Colour(s, NormalColour));
  scr.WriteText(64, 3, "Mode is COMMAND", Colour(s, NormalColour));
  ShowColumnHeader(s, false);

  for (const CommandListEntry& c : kCommandList) {
    scr.WriteText(c.labelColumn, c.row + lower, c.label, Colour(s, PromptColour));
    scr.WriteText(c.descriptionColumn, c.row + lower, c.description, Colour(s, NormalColour));
  }
  ShowBottomLine(s, kCommandBottomLine);
}

// Padded to two places, so going from page 10 to 9 leaves no old digit.
void ShowPageNumber(Ui& s, int page) {
  std::string text = std::to_string(page);
  if (text.size() < 2) text.insert(0, 2 - text.size(), ' ');
  s.term.screen.WriteText(8, 2, text, Colour(s, NormalColour));
}

// Nothing after the text is blanked, so the caller supplies any padding over a longer name.
void ShowDirectoryName(Ui& s, std::string_view text) {
  s.term.screen.WriteText(14, 2, text, Colour(s, NormalColour));
}

void ShowMarks(Ui& s, bool on, int first, int last) {
  std::string text = "OFF";
  if (on) text = "ON (" + std::to_string(first) + ":" + std::to_string(last) + ")";
  // Twelve columns just hold "ON (100:200)"; resize pads shorter text and cuts longer.
  text.resize(12, ' ');
  s.term.screen.WriteText(13, 3, text, Colour(s, NormalColour));
}

// Goes by its argument and leaves s.screen.commandMode as it is. EDIT is padded to the length of
// COMMAND to cover it.
void ShowMode(Ui& s, bool command) {
  s.term.screen.WriteText(72, 3, command ? "COMMAND" : "EDIT   ", Colour(s, NormalColour));
  ShowBottomLine(s, command ? kCommandBottomLine : kEditBottomLine);
}

// The label depends on available and the number on count alone, so a count can stand beside a
// blank label.
void ShowUndo(Ui& s, bool available, int count) {
  const int row = kUndoRow + s.screen.extraRows + s.screen.lowerRowsShift;
  s.term.screen.WriteText(kUndoLabelColumn, row, available ? "^U" : "  ", Colour(s, PromptColour));
  std::string text = count != 0 ? "(" + std::to_string(count) + ") " : "";
  // Blank out to the frame: a shorter count (another directory's, or after
  // old backups were dropped) must not leave digits of the longer one.
  text.resize(80 - kUndoCountColumn, ' ');
  s.term.screen.WriteText(kUndoCountColumn, row, text, Colour(s, NormalColour));
}

// The blanks use PromptColour, the colour DrawMainLayout cleared the screen with.
void ShowChanged(Ui& s, bool changed) {
  if (changed)
    s.term.screen.WriteText(kChangedColumn, 3, kChangedMark, Colour(s, NormalColour));
  else
    s.term.screen.Fill(kChangedColumn, 3, static_cast<int>(kChangedMark.size()), ' ',
                       Colour(s, PromptColour));
}

void ShowColumnHeader(Ui& s, bool otherView) {
  s.term.screen.WriteText(2, 4, otherView ? kOtherHeader : kMainHeader, Colour(s, PromptColour));
}

// The text follows the prefix directly, so it takes a six-character prefix to put it at column 8,
// where RedrawFieldText and PlaceCursor count from.
void WriteEntryRow(Ui& s, std::string_view prefix, std::string_view text, std::uint8_t colour,
                   int row) {
  s.term.screen.WriteText(2, row + 4, prefix, colour);
  s.term.screen.WriteText(2 + static_cast<int>(prefix.size()), row + 4, text, colour);
}

// Kind 0 draws last - first + 1 characters, and source points at the one for column first, not at
// the start of the row. Kind 1 draws ch alone at first, ignoring source and last. Other kinds draw
// nothing.
void RedrawFieldText(Ui& s, int kind, std::uint8_t ch, const std::uint8_t* source, int row,
                     int first, int last) {
  if (kind == 0) {
    if (source == nullptr || last < first) return;
    std::string_view text(reinterpret_cast<const char*>(source),
                          static_cast<std::size_t>(last - first + 1));
    s.term.screen.WriteChars(first + 7, row + 4, text);
  } else if (kind == 1) {
    const char c = static_cast<char>(ch);
    s.term.screen.WriteChars(first + 7, row + 4, std::string_view(&c, 1));
  }
}

void PlaceCursor(Ui& s) {
  s.term.screen.cursorCol = s.dirs.cursorColumn + 7;
  s.term.screen.cursorRow = s.dirs.cursorRow + 4;
}

// Insert gives the block whatever the font; smallFont matters only outside it.
void SetCursorShape(Ui& s, bool insert) {
  if (insert)
    s.term.screen.cursorShape = CursorShape::Block;
  else
    s.term.screen.cursorShape = s.screen.smallFont ? CursorShape::Thick : CursorShape::Normal;
}

void ShowBottomLine(Ui& s, std::string_view text) {
  // The cut also keeps the unsigned subtraction below from wrapping on a long text.
  text = text.substr(0, std::min<std::size_t>(text.size(), TextScreen::kColumns));
  std::string line(TextScreen::kColumns, static_cast<char>(s.config.bottomLineFill));
  // An odd spare column goes to the right: 39 characters on an 80-column line get 20 before and 21
  // after.
  const std::size_t left = (TextScreen::kColumns - text.size()) / 2;
  line.replace(left, text.size(), text);
  s.term.screen.WriteText(1, s.term.screen.Rows(), line, Colour(s, BottomLineColour));
}

// Brings the line back from the stored mode after another text has replaced it.
void ShowModeBottomLine(Ui& s) {
  ShowBottomLine(s, s.screen.commandMode ? kCommandBottomLine : kEditBottomLine);
}

}  // namespace drx
