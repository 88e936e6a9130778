/*
 * Derives the link bar's colour by swapping nibbles: 0x1E becomes 0x61.
 */
#include "screen/colours.h"

namespace drx {

std::uint8_t HelpBarColourFor(std::uint8_t help) {
  return static_cast<std::uint8_t>(((help & 7) << 4) + (help >> 4));
}

void SetBorderColour(Ui&, std::uint8_t) {}

}  // namespace drx
