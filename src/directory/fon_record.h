#pragma once
// One entry of a .FON file: 118 bytes, little-endian, no header; a file is
// exactly 200 of them.
#include <array>
#include <cstdint>

namespace drx {

constexpr int kEntries = 200;
constexpr int kFonRecordSize = 118;
constexpr int kFonFileSize = kEntries * kFonRecordSize;  // 23,600

struct FonRecord {
  std::array<std::uint8_t, kFonRecordSize> bytes{};
};
static_assert(sizeof(FonRecord) == kFonRecordSize);

// Byte offsets of the fields.
namespace rec {
constexpr int kName = 0, kNameCap = 27;
constexpr int kWord28 = 28;
constexpr int kNumber = 30, kNumberCap = 19;
constexpr int kWord50 = 50;
constexpr int kDataBits = 52, kStopBits = 54, kParity = 56;
constexpr int kScript = 57, kScriptCap = 12;
constexpr int kLastCall = 70;
constexpr int kUnused = 72, kUnusedLen = 7;
constexpr int kTotalCalls = 79;
constexpr int kWord83 = 83;
constexpr int kP = 85, kD = 86;
constexpr int kPassword = 87, kPasswordCap = 14;
constexpr int kWord102 = 102, kFlag104 = 104, kByte105 = 105, kFlag106 = 106;
constexpr int kWord107 = 107, kFlag109 = 109, kFlag110 = 110;
constexpr int kBaud = 111, kBytes115 = 115;
}  // namespace rec

// The ten line speeds, rising; a stored value is read as the largest one
// that does not exceed it (110 for anything lower).
constexpr std::array<std::int32_t, 10> kBaudRates = {110,  300,   1200,  2400,  4800,
                                                     9600, 19200, 38400, 57600, 115200};
std::int32_t RoundBaud(std::int64_t stored);

// Little-endian fields of records and entry lines.
inline std::uint16_t LoadU16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::int16_t LoadI16(const std::uint8_t* p) { return static_cast<std::int16_t>(LoadU16(p)); }
inline std::int32_t LoadI32(const std::uint8_t* p) {
  return static_cast<std::int32_t>(
      static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
      (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24));
}
inline void StoreU16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void StoreI32(std::uint8_t* p, std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(u >> (8 * i));
}

}  // namespace drx
