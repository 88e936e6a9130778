#pragma once
// The main screen and its status operations.
#include <cstdint>
#include <string_view>

#include "screen/screen_state.h"

namespace drx {

void DrawMainScreen(ScreenState& s);
void ShowPageNumber(ScreenState& s, int page);
void ShowDirectoryName(ScreenState& s, std::string_view text);
void ShowMarks(ScreenState& s, bool on, int first, int last);
void ShowMode(ScreenState& s, bool command);
void ShowUndo(ScreenState& s, bool available, int count);
void ShowColumnHeader(ScreenState& s, bool otherView);
void WriteEntryRow(ScreenState& s, std::string_view prefix, std::string_view text,
                   std::uint8_t colour, int row);
// kind 0: count = last - first + 1 characters from source at screen column
// first + 7; kind 1: the single character ch at column first + 7.
void RedrawFieldText(ScreenState& s, int kind, std::uint8_t ch, const std::uint8_t* source,
                     int row, int first, int last);
void PlaceCursor(ScreenState& s);
void SetCursorShape(ScreenState& s, bool insert);
void ShowBottomLine(ScreenState& s, std::string_view text);
// The COMMAND or EDIT bottom line, for the mode in force.
void ShowModeBottomLine(ScreenState& s);

extern const char kCommandBottomLine[];
extern const char kEditBottomLine[];

}  // namespace drx
