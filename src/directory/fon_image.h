#pragma once
// The .FON file image of a loaded directory.
#include <cstdint>
#include <span>
#include <string_view>

#include "directory/fon_buffer.h"
#include "directory/fon_record.h"

namespace drx {

// The whole file image of a directory, as the save and the rescue write it:
// every entry through EntryLineToRecord, in entry order.
void BuildFonImage(const FonBuffer& fon, std::string_view datePicture, int currentYear,
                   std::span<std::uint8_t, kFonFileSize> image);

}  // namespace drx
