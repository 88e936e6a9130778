// Dates as text under the date picture, both ways.
#include "directory/date_text.h"

#include <cstdint>
#include <string>

namespace drx {

namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
bool IsPartLetter(char c) {
  const char l = Lower(c);
  return l == 'm' || l == 'd' || l == 'y';
}

// The run of a part's letter (either case) starting at `from`: [from, end).
std::size_t RunEnd(std::string_view picture, std::size_t from, char letter) {
  std::size_t end = from;
  while (end < picture.size() && Lower(picture[end]) == letter) ++end;
  return end;
}

struct Part {
  int value = 0;
  int digits = 0;  // how many digits were given
};

// The digits at the run's positions, blanks left out; anything that is not
// a plain decimal number counts as 0.
Part ReadPart(std::string_view text, std::string_view picture, char letter) {
  std::size_t from = 0;
  while (from < picture.size() && Lower(picture[from]) != letter) ++from;
  if (from == picture.size()) return {};
  Part part;
  std::int64_t value = 0;
  for (std::size_t i = from, end = RunEnd(picture, from, letter); i < end; ++i) {
    const char c = text[i];
    if (c == ' ') continue;
    if (c < '0' || c > '9') return {};
    value = value * 10 + (c - '0');
    ++part.digits;
  }
  part.value = static_cast<int>(value);
  return part;
}

// A year given with one or two digits (00 too): the latest of 19yy and 20yy
// that the date rule can store and that is not in the future.
int WindowYear(int yy, int currentYear) {
  const int later = 2000 + yy;
  if (later <= 2078 && later <= currentYear) return later;
  return 1900 + yy;
}

}  // namespace

std::string FormatDate(DayNumber n, std::string_view picture) {
  std::string out(picture);
  if (n == kNoDate) {
    for (char& c : out)
      if (IsPartLetter(c)) c = ' ';
    return out;
  }
  const CalendarDate date = FromDayNumber(n);
  const struct {
    char letter;
    int value;
  } parts[3] = {{'m', date.month}, {'d', date.day}, {'y', date.year}};
  for (const auto& part : parts) {
    const char upper = static_cast<char>(part.letter - 32);
    std::size_t from = picture.find(part.letter);
    if (from == std::string_view::npos) from = picture.find(upper);
    if (from == std::string_view::npos) continue;
    // The whole run, as the reader takes it: in "Mm" the upper-case letter
    // is a digit place too, not a letter to show.
    while (from > 0 && Lower(picture[from - 1]) == part.letter) --from;
    const std::size_t end = RunEnd(picture, from, part.letter);
    const std::string digits = std::to_string(part.value);
    std::size_t used = 0;
    for (std::size_t i = end; i-- > from;) {
      if (used < digits.size())
        out[i] = digits[digits.size() - 1 - used++];
      else
        out[i] = picture[i] == part.letter ? '0' : ' ';
    }
  }
  return out;
}

DayNumber ParseDate(std::string_view text, std::string_view picture, int currentYear,
                    bool blankYear) {
  if (text.size() != picture.size()) return kNoDate;
  const Part month = ReadPart(text, picture, 'm');
  const Part day = ReadPart(text, picture, 'd');
  const Part year = ReadPart(text, picture, 'y');
  int y = year.value;
  // A month and day typed into the blank date mean this year. A two-digit
  // "00" someone typed, or one shown for a 2000 date, is the year 2000; four
  // zeros can be neither (the first of four year digits takes only 1 or 2).
  const bool noYear = year.digits == 0 || (y == 0 && (blankYear || year.digits > 2));
  if (noYear) {
    if (month.value == 0 || day.value == 0) return kNoDate;
    y = currentYear;
  } else if (year.digits <= 2) {
    y = WindowYear(y, currentYear);
  } else if (y < 1900) {
    return kNoDate;  // a long year is read as written
  }
  return ToDayNumber(day.value, month.value, y);
}

}  // namespace drx
