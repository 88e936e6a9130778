/*
 * Converts each entry line to its record and lays the records end to end in the caller's buffer.
 */
#include "directory/fon_image.h"

#include <algorithm>

#include "directory/record_conversion.h"

namespace drx {

void BuildFonImage(const FonBuffer& fon, std::string_view datePicture, int currentYear,
                   std::span<std::uint8_t, kFonFileSize> image) {
  for (int e = kEntries; e >= 1; --e) {
    const FonRecord record = EntryLineToRecord(fon.Entry(e), datePicture, currentYear);
    // Entry 200 starts at 199 * 118 = 23,482 and ends the image exactly.
    std::copy(record.bytes.begin(), record.bytes.end(), image.begin() + (e - 1) * kFonRecordSize);
  }
}

}  // namespace drx
