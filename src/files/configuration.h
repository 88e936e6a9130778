#pragma once
// KOLTER.CNF: read once at start-up, at fixed offsets.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "base/heap.h"
#include "files/files_state.h"
#include "files/message_upcall.h"
#include "files/settings.h"

namespace drx {

constexpr std::size_t kCnfSize = 3072;

// Fills the colour table from a foreground and background (0-15 each): N, H
// and R as the colour table describes. Returns the text colour they make
// (fg on bg), which the screen takes as its current one.
std::uint8_t SetColours(ColourTable& colours, int fg, int bg);

// Reads KOLTER.CNF (found with LocateFile in KolterEnvDir) into the settings
// and colours given: what the file does not hold, or a file not read, leaves
// them as they were. Shows ConfigWrongSize for a file of the wrong size
// (NoMemoryToOperate when no memory), then trims and normalises DateFormat.
// True when the file's values were taken.
bool ReadConfiguration(FilesState& files, Heap& heap, MessageUpcall& up, ConfigSettings& config,
                       ColourTable& colours);

// The parts of reading, for tests and for fontool.
void ApplyConfiguration(ConfigSettings& config, ColourTable& colours,
                        std::span<const std::uint8_t, kCnfSize> cnf);
void NormaliseDateFormat(ConfigSettings& config);
// True when the version text is lower than "4.2" (compared as text).
bool VersionOlderThan42(std::string_view version);

// Offsets of the fields DRX reads.
namespace cnf {
constexpr int kParity = 2, kStopBits = 3, kDataBits = 5;
constexpr int kBackdrop = 53, kSlot5 = 55, kBorder = 57, kPrompt = 59, kNormal = 61, kBar = 63;
constexpr int kSound = 466, kRetrace = 533, kExplode = 859;
constexpr int kDateSeparator = 883, kBottomFill = 887, kMarkChar = 888;
constexpr int kBottomLine = 898, kHelp = 907, kBaud = 915;
constexpr int kSlot4 = 983, kSlot1 = 985, kSlot3 = 986, kSlot2 = 987, kSlot12 = 989;
constexpr int kFrame = 993, kDatePicture = 2757, kVersion = 3067;
}  // namespace cnf

}  // namespace drx
