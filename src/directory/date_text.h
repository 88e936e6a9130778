#pragma once
// Dates as text under a picture (DateFormat): m, d and y in either case mark
// where the month, day and year go; every other character is copied.
#include <string>
#include <string_view>

#include "directory/day_number.h"

namespace drx {

// The text of a DayNumber, as long as the picture.
std::string FormatDate(DayNumber n, std::string_view picture);

// Reads a text under the picture. A month and day without year take
// currentYear. A year of one or two digits (1..99) is the latest of 19yy and
// 20yy that lies in 1900..2078 and is not after currentYear; four-digit years
// are read as written. Anything that is no date gives kNoDate.
DayNumber ParseDate(std::string_view text, std::string_view picture, int currentYear);

}  // namespace drx
