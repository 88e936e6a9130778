/*
 * Builds .FON records field by field at byte offsets and joins them into directory images. Record
 * and SampleRecord write through SetString, SetI16 and SetI32; FonBytes lays records end to end,
 * and RecordAt copies one back out.
 */
#include "support/fon_fixtures.h"

#include <algorithm>
#include <cstring>

namespace drx::test {

void SetString(FonRecord& r, int at, std::string_view text) {
  // The length byte holds at most 255. Bytes after the new text keep their old values: "ABC" over
  // "ALPHA" leaves 3, then ABCHA.
  r.bytes[at] = static_cast<std::uint8_t>(text.size());
  std::memcpy(&r.bytes[at + 1], text.data(), text.size());
}

void SetI16(FonRecord& r, int at, int v) { StoreU16(&r.bytes[at], static_cast<std::uint16_t>(v)); }

void SetI32(FonRecord& r, int at, std::int32_t v) { StoreI32(&r.bytes[at], v); }

std::string StoredString(const FonRecord& r, int at, int cap) {
  // Capped so that an overfilled or damaged length byte does not read past the field.
  const int length = std::min<int>(r.bytes[at], cap);
  return std::string(reinterpret_cast<const char*>(&r.bytes[at + 1]), length);
}

FonRecord Record(std::string_view name, std::string_view number, std::int32_t baud,
                 std::string_view script) {
  FonRecord r;
  SetString(r, rec::kName, name.substr(0, rec::kNameCap));
  SetString(r, rec::kNumber, number.substr(0, rec::kNumberCap));
  SetString(r, rec::kScript, script.substr(0, rec::kScriptCap));
  SetI16(r, rec::kDataBits, 8);
  SetI16(r, rec::kStopBits, 1);
  r.bytes[rec::kParity] = 'N';
  SetI16(r, rec::kLastCall, 0xFFFF);
  r.bytes[rec::kD] = 'F';
  SetI32(r, rec::kBaud, baud);
  return r;
}

FonRecord SampleRecord() {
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
  // The 14 offsets get 0x11 to 0x1E, so a byte that is lost or moved shows up by its value.
  const int carried[] = {28, 29, 50, 51, 83, 84, 102, 103, 105, 107, 108, 115, 116, 117};
  std::uint8_t v = 0x11;
  for (int at : carried) r.bytes[at] = v++;
  r.bytes[rec::kFlag104] = 1;
  r.bytes[rec::kFlag106] = 0;
  r.bytes[rec::kFlag109] = 1;
  r.bytes[rec::kFlag110] = 1;
  return r;
}

std::string FonBytes(const std::vector<FonRecord>& records) {
  std::string bytes;
  bytes.reserve(kFonFileSize);
  const FonRecord empty = Record("");
  for (int n = 0; n < kEntries; ++n) {
    // Records past kEntries are left out, so the image keeps its size.
    const FonRecord& r = n < static_cast<int>(records.size()) ? records[n] : empty;
    bytes.append(reinterpret_cast<const char*>(r.bytes.data()), r.bytes.size());
  }
  return bytes;
}

FonRecord RecordAt(std::string_view image, int n) {
  return RecordAt(reinterpret_cast<const std::uint8_t*>(image.data()), n);
}

FonRecord RecordAt(const std::uint8_t* image, int n) {
  FonRecord r;
  // Entries count from 1: entry 7 starts after 6 records of 118 bytes, at 708.
  std::memcpy(r.bytes.data(), image + static_cast<std::size_t>(n - 1) * kFonRecordSize,
              kFonRecordSize);
  return r;
}

}  // namespace drx::test
