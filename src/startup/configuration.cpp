// KOLTER.CNF and the colour table.
#include "startup/configuration.h"

namespace drx {

// Builds text attributes with the background in the upper four bits; larger arguments are masked,
// not refused. For fg 14 and bg 1, normal drops the bright bit (0x16), high sets it (0x1E) and
// reverse swaps the two (0x61).
void SetColours(FilesState& s, int fg, int bg) {
  fg &= 0x0F;
  bg &= 0x0F;
  const auto normal = static_cast<std::uint8_t>((bg << 4) | (fg & 7));
  const auto high = static_cast<std::uint8_t>((bg << 4) | fg | 8);
  const auto reverse = static_cast<std::uint8_t>(((fg & 7) << 4) | bg);
  ColourTable& c = s.colours;
  c[1] = normal;
  c[2] = high;
  c[3] = reverse;
  c[4] = high;
  c[5] = reverse;
  c[FrameColour] = high;
  c[PromptColour] = high;
  c[NormalColour] = normal;
  c[BarColour] = reverse;
  c[BorderColour] = 0;
  c[BackdropColour] = normal;
  c[12] = normal;
  c[BottomLineColour] = reverse;
  c[HelpColour] = c[PromptColour];
  c[16] = c[BarColour];
  // Keeps fg as given, bright bit included, unlike normal.
  s.screen.textAttr = static_cast<std::uint8_t>((bg << 4) | fg);
}

}  // namespace drx
