#pragma once
// Building FonRecords field by field for the directory tests.
#include <string>
#include <string_view>

#include "directory/fon_record.h"

namespace drx::test {

inline void SetString(FonRecord& r, int at, std::string_view text) {
  r.bytes[at] = static_cast<std::uint8_t>(text.size());
  for (std::size_t i = 0; i < text.size(); ++i)
    r.bytes[at + 1 + i] = static_cast<std::uint8_t>(text[i]);
}
inline void SetI16(FonRecord& r, int at, int v) {
  StoreU16(&r.bytes[at], static_cast<std::uint16_t>(v));
}
inline void SetI32(FonRecord& r, int at, std::int32_t v) { StoreI32(&r.bytes[at], v); }

// A plain, already normal entry: every field set, the carried bytes all
// different (0x11, 0x12, ... in record order; the flags 0 or 1).
inline FonRecord SampleRecord() {
  FonRecord r;
  SetString(r, rec::kName, "Alice Example");
  SetString(r, rec::kNumber, "201-555-0143");
  SetI16(r, rec::kDataBits, 8);
  SetI16(r, rec::kStopBits, 1);
  r.bytes[rec::kParity] = 'N';
  SetString(r, rec::kScript, "LOGIN.SCR");
  SetI16(r, rec::kLastCall, 32931);  // 1 March 1990
  SetI32(r, rec::kTotalCalls, 42);
  r.bytes[rec::kP] = '*';
  r.bytes[rec::kD] = 'H';
  SetString(r, rec::kPassword, "secret");
  SetI32(r, rec::kBaud, 9600);
  const int carried[] = {28, 29, 50, 51, 83, 84, 102, 103, 105, 107, 108, 115, 116, 117};
  std::uint8_t v = 0x11;
  for (int at : carried) r.bytes[at] = v++;
  r.bytes[104] = 1;
  r.bytes[106] = 0;
  r.bytes[109] = 1;
  r.bytes[110] = 1;
  return r;
}

// 200 records as one .FON image.
inline std::string FonImage(const FonRecord* records, int count) {
  std::string image(kFonFileSize, '\0');
  for (int i = 0; i < count && i < kEntries; ++i)
    image.replace(static_cast<std::size_t>(i) * kFonRecordSize, kFonRecordSize,
                  reinterpret_cast<const char*>(records[i].bytes.data()), kFonRecordSize);
  return image;
}

}  // namespace drx::test
