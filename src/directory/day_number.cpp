// The Last call date rule. The forward formula counts from March of a year
// reckoned from 1900, a century that is no leap year, which is why it runs
// one day short from 1 March 2000 on; files depend on exactly these numbers.
#include "directory/day_number.h"

#include <cstdint>

namespace drx {

bool IsLeapYear(int year) {
  if (year % 4 != 0 || year % 4000 == 0) return false;
  if (year % 100 == 0) return year % 400 == 0;
  return true;
}

int DaysInMonth(int month, int year) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  if (month == 2 && IsLeapYear(year)) return 29;
  return kDays[month - 1];
}

DayNumber ToDayNumber(int day, int month, int year) {
  if (year < 100) year += 1900;
  if (year < 1900 || year > 2078 || month < 1 || month > 12 || day < 1 ||
      day > DaysInMonth(month, year))
    return kNoDate;
  if (year == 1900 && month == 1) return static_cast<DayNumber>(day - 1);
  if (year == 1900 && month == 2) return static_cast<DayNumber>(day + 30);
  std::int32_t m = month, y = year;
  if (m > 2) {
    m -= 3;
  } else {
    m += 9;
    y -= 1;
  }
  y -= 1900;
  const std::int32_t n =
      (y % 100) * 1461 / 4 + (y / 100) * 146097 / 4 + (m * 153 + 2) / 5 + day + 58;
  return static_cast<DayNumber>(n & 0xFFFF);
}

CalendarDate FromDayNumber(DayNumber n) {
  if (n == kNoDate) return {};
  if (n <= 58) {
    if (n <= 30) return {n + 1, 1, 1900};
    return {n - 30, 2, 1900};
  }
  const std::int32_t t = 4 * (static_cast<std::int32_t>(n) - 58) - 1;
  const std::int32_t c = t / 146097;
  const std::int32_t u = 4 * ((t % 146097) / 4) + 3;
  std::int32_t y = u / 1461 + 100 * c;
  const std::int32_t v = 5 * (((u % 1461) + 4) / 4) - 3;
  std::int32_t m = v / 153;
  const std::int32_t d = ((v % 153) + 5) / 5;
  if (m > 9) {
    m -= 9;
    y += 1;
  } else {
    m += 3;
  }
  return {d, m, y + 1900};
}

}  // namespace drx
