#pragma once
// The one builder of .FON records and directory images, for the tests of
// every layer, the fuzz targets and the benchmarks. (The end-to-end
// scenarios build theirs with fontool: tests/e2e/fon_fixtures.py.)
//
//   Record("ALPHA", "555-1234")       // usual line settings, no last call
//   SampleRecord()                    // every field set, carried bytes differ
//   SetString(r, rec::kName, "X")     // one field, stored as the file has it
//   FonBytes({Record("A"), ...})      // the 23,600 bytes, empty entries after
//   RecordAt(image, 7)                // entry 7 of an image
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "directory/fon_record.h"

namespace drx::test {

// One field as the file stores it: a string as its length byte and its
// characters (not cut to the field's room, so that a test can overfill
// one), a number little-endian.
void SetString(FonRecord& r, int at, std::string_view text);
void SetI16(FonRecord& r, int at, int v);
void SetI32(FonRecord& r, int at, std::int32_t v);

// The text of a string field: as many characters as its length byte says,
// at most cap.
std::string StoredString(const FonRecord& r, int at, int cap);

// One record with the usual line settings (8 data bits, no parity, 1 stop
// bit) and no last call date; the texts are cut to their fields' room.
FonRecord Record(std::string_view name, std::string_view number = "", std::int32_t baud = 2400,
                 std::string_view script = "");

// A plain, already normal entry: every field set, the carried bytes all
// different (0x11, 0x12, ... in record order; the flags 0 or 1).
FonRecord SampleRecord();

// The 23,600 bytes of a directory: the records given (at most 200), then
// empty entries (Record("")).
std::string FonBytes(const std::vector<FonRecord>& records);

// Entry n (1 to 200) of a directory image of at least n records.
FonRecord RecordAt(std::string_view image, int n);
FonRecord RecordAt(const std::uint8_t* image, int n);

}  // namespace drx::test
