#pragma once
// The 16-bit Last call date: a day count from 1 January 1900 by a fixed
// formula (one less than the true count from 1 March 2000 on).
#include <cstdint>

namespace drx {

using DayNumber = std::uint16_t;
constexpr DayNumber kNoDate = 65535;

struct CalendarDate {
  int day = 0, month = 0, year = 0;
  bool operator==(const CalendarDate&) const = default;
};

bool IsLeapYear(int year);
int DaysInMonth(int month, int year);
// A year below 100 is 1900 + year; an invalid date (or a year outside
// 1900..2078) gives kNoDate.
DayNumber ToDayNumber(int day, int month, int year);
// kNoDate gives 0, 0, 0.
CalendarDate FromDayNumber(DayNumber n);

}  // namespace drx
