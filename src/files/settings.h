#pragma once
// The settings every layer reads: what KOLTER.CNF and the command line give,
// and the colour table all drawing takes its colours from.
#include <array>
#include <cstdint>

#include "base/short_string.h"

namespace drx {

// The 16 colour slots used for all drawing (1-based, slot 0 unused).
struct ColourTable {
  std::array<std::uint8_t, 17> slot{};
  std::uint8_t& operator[](int i) { return slot[i]; }
  std::uint8_t operator[](int i) const { return slot[i]; }
};
enum ColourSlot : int {
  FrameColour = 6,
  PromptColour = 7,
  NormalColour = 8,
  BarColour = 9,
  BorderColour = 10,
  BackdropColour = 11,
  BottomLineColour = 13,
  HelpColour = 14,
  HelpBarColour = 15,
};

// Values read from KOLTER.CNF, with the defaults used when it is not read,
// the switches of the command line, and the year of the system date.
struct ConfigSettings {
  std::uint8_t defaultParity = 'N';
  std::int16_t defaultStopBits = 1;
  std::int16_t defaultDataBits = 8;
  std::uint32_t defaultBaud = 2400;  // held in 32 bits, so 115200 fits
  bool soundOff = false;
  bool explodingWindows = false;
  std::uint8_t dateSeparator = '-';
  std::uint8_t bottomLineFill = ' ';
  std::uint8_t markChar = 0xFB;
  ShortString<10> dateFormat = MakeDefaultDateFormat();
  bool versionTooOld = false;
  int currentYear = 1990;  // from the system date at start

  static ShortString<10> MakeDefaultDateFormat() {
    ShortString<10> f;
    f.Assign("mm-dd-yy");
    return f;
  }
};

}  // namespace drx
