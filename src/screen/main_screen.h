#pragma once
// The main screen and its status operations.
#include <cstdint>
#include <string_view>

#include "screen/ui.h"

namespace drx {

// The wipe, then the layout.
void DrawMainScreen(Ui& s);
// The layout alone, for the screen's rows, with the status texts of a
// fresh start (page 1, marks off, COMMAND mode, the first view).
void DrawMainLayout(Ui& s);
void ShowPageNumber(Ui& s, int page);
void ShowDirectoryName(Ui& s, std::string_view text);
void ShowMarks(Ui& s, bool on, int first, int last);
void ShowMode(Ui& s, bool command);
void ShowUndo(Ui& s, bool available, int count);
// "Changed" at row 3 while the directory shown differs from its file; the
// cells as the layout leaves them while it does not.
void ShowChanged(Ui& s, bool changed);
void ShowColumnHeader(Ui& s, bool otherView);
void WriteEntryRow(Ui& s, std::string_view prefix, std::string_view text, std::uint8_t colour,
                   int row);
// kind 0: count = last - first + 1 characters from source at screen column
// first + 7; kind 1: the single character ch at column first + 7.
void RedrawFieldText(Ui& s, int kind, std::uint8_t ch, const std::uint8_t* source, int row,
                     int first, int last);
void PlaceCursor(Ui& s);
void SetCursorShape(Ui& s, bool insert);
void ShowBottomLine(Ui& s, std::string_view text);
// The COMMAND or EDIT bottom line, for the mode in force.
void ShowModeBottomLine(Ui& s);

extern const char kCommandBottomLine[];
extern const char kEditBottomLine[];

}  // namespace drx
