// Date texts under any picture of up to ten characters: reading any text
// gives no date or a date the rule can store; formatting keeps the
// picture's length; a picture with one run per part reads back what it
// shows.
#include <string>

#include "directory/date_text.h"
#include "fuzz_support.h"

namespace drx::fuzz {
namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

struct Run {
  int first = -1, length = 0, count = 0;  // count: letters of this part anywhere
};

Run RunOf(std::string_view picture, char letter) {
  Run r;
  for (int i = 0; i < static_cast<int>(picture.size()); ++i)
    if (Lower(picture[i]) == letter) {
      ++r.count;
      if (r.first < 0) r.first = i;
    }
  if (r.first < 0) return r;
  while (r.first + r.length < static_cast<int>(picture.size()) &&
         Lower(picture[r.first + r.length]) == letter)
    ++r.length;
  return r;
}

}  // namespace
}  // namespace drx::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace drx;
  using namespace drx::fuzz;
  Input in(data, size);
  const std::string picture = in.Bytes(in.Below(11));
  const int currentYear = 1980 + in.Below(99);
  const DayNumber n = static_cast<DayNumber>(in.Byte() | (in.Byte() << 8));
  const std::string text = in.Bytes(in.Left());

  for (const bool blankYear : {false, true}) {
    const DayNumber read = ParseDate(text, picture, currentYear, blankYear);
    if (read != kNoDate) {
      const CalendarDate d = FromDayNumber(read);
      FUZZ_CHECK(d.year >= 1900 && d.year <= 2078);
      FUZZ_CHECK(ToDayNumber(d.day, d.month, d.year) == read);
    }
  }
  const std::string shown = FormatDate(n, picture);
  FUZZ_CHECK(shown.size() == picture.size());
  const std::string blank = FormatDate(kNoDate, picture);
  FUZZ_CHECK(blank.size() == picture.size());
  FUZZ_CHECK(ParseDate(blank, picture, currentYear) == kNoDate);

  // Round trip for pictures made of one run per part: two letters for the
  // month and the day, two or four (or more) for the year.
  const Run m = RunOf(picture, 'm'), d = RunOf(picture, 'd'), y = RunOf(picture, 'y');
  auto single = [](const Run& r) { return r.count == r.length; };
  if (n == kNoDate || n > 65377 || !single(m) || !single(d) || m.length < 2 || d.length < 2)
    return 0;
  if (y.count > 0 && (!single(y) || y.length == 3 || y.length == 1)) return 0;
  const CalendarDate date = FromDayNumber(n);
  if (y.count == 0 && date.year != currentYear) return 0;
  if (y.length == 2 && (date.year > currentYear || date.year <= currentYear - 100)) return 0;
  FUZZ_CHECK(ParseDate(shown, picture, currentYear) == n);
  return 0;
}
