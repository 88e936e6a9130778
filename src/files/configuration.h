#pragma once
// KOLTER.CNF: read once at start-up, at fixed offsets.
#include <array>
#include <cstdint>
#include <span>

#include "files/files_state.h"

namespace drx {

constexpr std::size_t kCnfSize = 3072;

// Fills the ColourTable from a foreground and background (0-15 each):
// N, H and R as the colour table describes, and the current text colour.
void SetColours(FilesState& s, int fg, int bg);

// Reads KOLTER.CNF (found with LocateFile in KolterEnvDir), sets
// ConfigSettings and the colours, shows ConfigWrongSize for a file of the
// wrong size (NoMemoryToOperate when no memory), then trims and normalises
// DateFormat and calls the layoutDateColumns hook.
void ReadConfiguration(FilesState& s);

// The parts of reading, for tests and for fontool.
void ApplyConfiguration(FilesState& s, std::span<const std::uint8_t, kCnfSize> cnf);
void NormaliseDateFormat(FilesState& s);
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
