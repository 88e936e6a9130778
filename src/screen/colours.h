#pragma once
// The colour table's screen side: the colours the screen derives from the
// table's slots, and the border the table names.
#include <cstdint>

#include "screen/ui.h"

namespace drx {

// HelpBarColour, the selected link's colour: the help colour with its
// foreground and background swapped (the foreground's bright bit, which as
// a background would blink, dropped).
std::uint8_t HelpBarColourFor(std::uint8_t helpColour);
// The tty has no border: keeps nothing, does nothing.
void SetBorderColour(Ui& s, std::uint8_t colour);

}  // namespace drx
