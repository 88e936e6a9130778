/*
 * Compares the conversion between calendar dates and stored day numbers with the calendar of
 * std::chrono, day by day in both directions. Numbers count from 1 January 1900 as 0, but 29
 * February and 1 March 2000 share one value, so later dates are stored one lower than their true
 * count. Tables then cover refused dates, short years and leap years.
 */
#include <chrono>

#include <gtest/gtest.h>

#include "directory/day_number.h"

namespace drx {
namespace {

using namespace std::chrono;

// The day stored as 0, and below it the first day whose number is one less than the count from
// here.
const sys_days kEpoch = sys_days{year{1900} / January / 1};
const sys_days kQuirk = sys_days{year{2000} / March / 1};

// Day and month convert only to unsigned, so a second cast is needed to reach int inside the
// braces.
CalendarDate ToCalendar(sys_days d) {
  const year_month_day ymd{d};
  return {static_cast<int>(static_cast<unsigned>(ymd.day())),
          static_cast<int>(static_cast<unsigned>(ymd.month())), static_cast<int>(ymd.year())};
}

TEST(DayNumber, EveryDateFrom1900To2078MatchesTheCalendarCount) {
  const sys_days last = sys_days{year{2078} / December / 31};
  for (sys_days d = kEpoch; d <= last; d += days{1}) {
    const CalendarDate c = ToCalendar(d);
    // 1 March 2000 is 36584 days after the start and is stored as 36583, the number 29 February
    // already has.
    const auto count = (d - kEpoch).count();
    // From 1 March 2000 on the stored number runs one day short.
    const auto expected = d < kQuirk ? count : count - 1;
    ASSERT_EQ(ToDayNumber(c.day, c.month, c.year), expected)
        << c.day << "." << c.month << "." << c.year;
  }
  EXPECT_EQ(ToDayNumber(29, 2, 2000), 36583);
  EXPECT_EQ(ToDayNumber(1, 3, 2000), 36583);
  EXPECT_EQ(ToDayNumber(31, 12, 2078), 65377);
}

// Reading 36583 gives 1 March 2000, so 29 February 2000 can be stored but is never read back. Up
// to 65377 each value must also survive the way back to a number.
TEST(DayNumber, EveryStoredValueReadsBackAsTheCalendarDate) {
  for (int v = 0; v < 65535; ++v) {
    // 36583 is 1 March 2000: from there on each value is one day later than
    // its count from 1900.
    const sys_days expected = kEpoch + days{v < 36583 ? v : v + 1};
    ASSERT_EQ(FromDayNumber(static_cast<DayNumber>(v)), ToCalendar(expected)) << v;
    if (v <= 65377) {
      ASSERT_EQ(ToDayNumber(FromDayNumber(v).day, FromDayNumber(v).month, FromDayNumber(v).year),
                v);
    }
  }
  EXPECT_EQ(FromDayNumber(kNoDate), (CalendarDate{0, 0, 0}));
  // Values above 31 December 2078 read as dates the forward rule refuses.
  const CalendarDate beyond = FromDayNumber(65378);
  EXPECT_EQ(beyond, (CalendarDate{1, 1, 2079}));
  EXPECT_EQ(ToDayNumber(beyond.day, beyond.month, beyond.year), kNoDate);
}

// Years below 100 count from 1900: 1 March 90 is 32931, the number of 1 March 1990, and year 0 is
// 1900 itself. Negative years are refused.
TEST(DayNumber, InvalidDatesAndShortYears) {
  struct Case {
    int d, m, y;
    DayNumber expected;
  } cases[] = {
      {29, 2, 1900, kNoDate}, {29, 2, 2004, ToDayNumber(29, 2, 2004)},
      {30, 2, 2000, kNoDate}, {31, 4, 1990, kNoDate},
      {0, 1, 1990, kNoDate},  {1, 0, 1990, kNoDate},
      {1, 13, 1990, kNoDate}, {1, 1, 1899, kNoDate},
      {1, 1, 2079, kNoDate},  {1, 3, 90, 32931},
      {1, 1, 0, 0},           {1, 3, 1900, 59},
      {28, 2, 2000, 36582},   {1, 1, -5, kNoDate},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ToDayNumber(c.d, c.m, c.y), c.expected) << c.d << "." << c.m << "." << c.y;
  // The table computes its expected value for this date with the same function, so a refusal would
  // go unnoticed there; this line rules it out.
  EXPECT_NE(ToDayNumber(29, 2, 2004), kNoDate);
}

// 4000 is expected to be a common year, unlike in the plain rule of 400 years; dates that can be
// stored end long before it.
TEST(DayNumber, LeapYears) {
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_TRUE(IsLeapYear(1996));
  EXPECT_FALSE(IsLeapYear(1999));
  EXPECT_FALSE(IsLeapYear(2100));
  EXPECT_FALSE(IsLeapYear(4000));
  EXPECT_EQ(DaysInMonth(2, 2000), 29);
  EXPECT_EQ(DaysInMonth(2, 1900), 28);
  EXPECT_EQ(DaysInMonth(9, 1990), 30);
}

}  // namespace
}  // namespace drx
