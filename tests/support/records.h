#pragma once
// .FON records and whole directory images for the tests of every layer
// that reads or writes them.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "directory/fon_record.h"

namespace drx::test {

// One .FON record with the usual line settings (8 data bits, no parity,
// 1 stop bit) and no last call date.
inline FonRecord Record(std::string_view name, std::string_view number = "",
                        std::int32_t baud = 2400, std::string_view script = "") {
  FonRecord r;
  auto putString = [&r](int at, int cap, std::string_view text) {
    const std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(cap));
    r.bytes[at] = static_cast<std::uint8_t>(n);
    std::memcpy(&r.bytes[at + 1], text.data(), n);
  };
  putString(rec::kName, rec::kNameCap, name);
  putString(rec::kNumber, rec::kNumberCap, number);
  putString(rec::kScript, rec::kScriptCap, script);
  StoreU16(&r.bytes[rec::kDataBits], 8);
  StoreU16(&r.bytes[rec::kStopBits], 1);
  r.bytes[rec::kParity] = 'N';
  StoreU16(&r.bytes[rec::kLastCall], 0xFFFF);
  r.bytes[rec::kD] = 'F';
  StoreI32(&r.bytes[rec::kBaud], baud);
  return r;
}

// The 23,600 bytes of a directory: the records given, then empty entries.
inline std::string FonBytes(const std::vector<FonRecord>& records) {
  std::string bytes;
  for (int n = 0; n < kEntries; ++n) {
    const FonRecord r = n < static_cast<int>(records.size()) ? records[n] : Record("");
    bytes.append(reinterpret_cast<const char*>(r.bytes.data()), r.bytes.size());
  }
  return bytes;
}

}  // namespace drx::test
