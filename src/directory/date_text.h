#pragma once
// Dates as text under a picture (DateFormat): m, d and y in either case mark
// where the month, day and year go; every other character is copied.
#include <string>
#include <string_view>

#include "directory/day_number.h"

namespace drx {

// The text of a DayNumber, as long as the picture.
std::string FormatDate(DayNumber n, std::string_view picture);

// Reads a text under the picture. A year of one or two digits (00..99) is
// the latest of 19yy and 20yy that lies in 1900..2078 and is not after
// currentYear, so "00" is 2000 just as "05" is 2005; four-digit years are
// read as written. A month and day without a year (the year blank, all
// zeros in four places, or not in the picture) take currentYear, and so do
// the zeros of a two-digit year when blankYear says they are only the blank
// date's, nobody having typed them. Anything that is no date gives kNoDate.
DayNumber ParseDate(std::string_view text, std::string_view picture, int currentYear,
                    bool blankYear = false);

}  // namespace drx
