/*
 * Checks the conversion between stored day numbers and date texts laid out by a picture such as
 * mm-dd-yy. Tables cover formatting, parsing and the treatment of years made of zeros, and a final
 * loop formats values and parses them back. The current year is passed in as an argument, so no
 * result depends on the day the tests run.
 */
#include <gtest/gtest.h>

#include "directory/date_text.h"

namespace drx {
namespace {

// One date on each side of 1 March 2000, from which the stored numbers run one lower than the true
// count of days.
const DayNumber k1Mar1990 = ToDayNumber(1, 3, 1990);
const DayNumber k1Mar2005 = ToDayNumber(1, 3, 2005);

// Small letters pad with zeros and capitals with blanks, while the number of letters sets the
// width: a single y leaves only the last digit of 1990, 0. Without a date the letters turn into
// blanks and the separators stay. 65400 is 22 days after 65378, 1 January 2079, and is still
// written out although parsing refuses that year.
TEST(FormatDate, UnderSeveralPictures) {
  struct Case {
    DayNumber n;
    const char* picture;
    const char* text;
  } cases[] = {
      {k1Mar1990, "mm-dd-yy", "03-01-90"},
      {k1Mar1990, "MM-DD-YY", " 3- 1-90"},
      {k1Mar1990, "mm/dd/yyyy", "03/01/1990"},
      {ToDayNumber(25, 12, 2004), "dd.mm.yyyy", "25.12.2004"},
      {36583, "yyyy-mm-dd", "2000-03-01"},
      {0, "mm-dd-yy", "01-01-00"},
      {k1Mar2005, "DD.MM.YY", " 1. 3.05"},
      {k1Mar1990, "mm-dd", "03-01"},
      {k1Mar1990, "m/d/y", "3/1/0"},
      {kNoDate, "mm-dd-yy", "  -  -  "},
      {kNoDate, "Dd.Mm.Yyyy", "  .  .    "},
      {65400, "mm-dd-yyyy", "01-23-2079"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatDate(c.n, c.picture), c.text) << c.picture;
}

// In 2026 the year 26 is read as 2026, but 27 would lie ahead and becomes 1927; in 1990 even 05
// means 1905. Blanks around a digit are accepted, yet the text must be as long as the picture, so
// "3-1-90" is refused. Two digits in a four-digit field, as in "  05-03-01", follow the two-digit
// rule, whereas "0005" is taken literally and gives no date.
TEST(ParseDate, UnderSeveralPictures) {
  struct Case {
    const char* text;
    const char* picture;
    int currentYear;
    DayNumber expected;
  } cases[] = {
      {"03-01-90", "mm-dd-yy", 2026, k1Mar1990},
      {" 3- 1-90", "MM-DD-YY", 2026, k1Mar1990},
      {"3 -1 -90", "mm-dd-yy", 2026, k1Mar1990},
      {"01.03.1990", "dd.mm.yyyy", 2026, k1Mar1990},
      // Two-digit years: the latest of 19yy and 20yy not after this year.
      {"03-01-05", "mm-dd-yy", 2026, k1Mar2005},
      {"06-15-88", "mm-dd-yy", 2026, ToDayNumber(15, 6, 1988)},
      {"12-31-26", "mm-dd-yy", 2026, ToDayNumber(31, 12, 2026)},
      {"01-01-27", "mm-dd-yy", 2026, ToDayNumber(1, 1, 1927)},
      {"03-01-05", "mm-dd-yy", 1990, ToDayNumber(1, 3, 1905)},
      {"03-01-5 ", "mm-dd-yy", 2026, k1Mar2005},
      {"  05-03-01", "yyyy-mm-dd", 2026, k1Mar2005},
      // A month and day without a year mean this year.
      {"03-01-  ", "mm-dd-yy", 2026, ToDayNumber(1, 3, 2026)},
      {"03-01", "mm-dd", 2026, ToDayNumber(1, 3, 2026)},
      {"02-29-00", "mm-dd-yy", 2000, 36583},
      // Four digits are read as written.
      {"2078-12-31", "yyyy-mm-dd", 2026, 65377},
      {"0005-03-01", "yyyy-mm-dd", 2026, kNoDate},
      {"2079-01-01", "yyyy-mm-dd", 2026, kNoDate},
      // Not a date.
      {"  -  -  ", "mm-dd-yy", 2026, kNoDate},
      {"        ", "mm-dd-yy", 2026, kNoDate},
      {"00-01-90", "mm-dd-yy", 2026, kNoDate},
      {"02-30-90", "mm-dd-yy", 2026, kNoDate},
      {"ab-01-90", "mm-dd-yy", 2026, kNoDate},
      {"3-1-90", "mm-dd-yy", 2026, kNoDate},
      {"03-01-90 ", "mm-dd-yy", 2026, kNoDate},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ParseDate(c.text, c.picture, c.currentYear), c.expected)
        << "'" << c.text << "' as " << c.picture;
}

// A year of zeros: "00" is a year like the others, 2000 in this century;
// only the blank date's zeros, which nobody typed, mean no year yet.
TEST(ParseDate, TheYearZero) {
  // With blankYear set, "00" gives way to the current year; without it, it is 2000 in 2026 and
  // 1900 in 1990. Four zeros mean the current year even without the mark. Zeros for day and month
  // never make a date.
  struct Case {
    const char* text;
    const char* picture;
    int currentYear;
    bool blankYear;
    DayNumber expected;
  } cases[] = {
      {"03-01-00", "mm-dd-yy", 2026, false, 36583},
      {"03-01-0 ", "mm-dd-yy", 2026, false, 36583},
      {"03-01-00", "mm-dd-yy", 1990, false, ToDayNumber(1, 3, 1900)},
      {"03-01-00", "mm-dd-yy", 2026, true, ToDayNumber(1, 3, 2026)},
      {"03-01-  ", "mm-dd-yy", 2026, true, ToDayNumber(1, 3, 2026)},
      // The blank mark only concerns zeros: a year given stays as it is.
      {"03-01-05", "mm-dd-yy", 2026, true, k1Mar2005},
      {"03-01-0000", "mm-dd-yyyy", 2026, false, ToDayNumber(1, 3, 2026)},
      {"00-00-00", "mm-dd-yy", 2026, false, kNoDate},
      {"00-00-00", "mm-dd-yy", 2026, true, kNoDate},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ParseDate(c.text, c.picture, c.currentYear, c.blankYear), c.expected)
        << "'" << c.text << "' as " << c.picture << " in " << c.currentYear
        << (c.blankYear ? ", blank year" : "");
}

// 65377 is 31 December 2078, the last date parsing accepts. With four digits the century is in the
// text, so the 2026 passed in has no influence.
TEST(DateText, FourDigitPicturesReadBackEveryStorableValue) {
  for (const char* picture : {"mm-dd-yyyy", "DD.MM.YYYY", "YYYY/mm/DD"}) {
    for (int v = 0; v <= 65377; ++v) {
      const auto n = static_cast<DayNumber>(v);
      ASSERT_EQ(ParseDate(FormatDate(n, picture), picture, 2026), n) << picture << " " << v;
    }
  }
}

}  // namespace
}  // namespace drx
