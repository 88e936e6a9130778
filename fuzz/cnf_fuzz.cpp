// A KOLTER.CNF of any bytes: reading it, normalising the date picture and
// laying out the date columns must leave a picture whose dates read back,
// and a blank entry that the record rules leave as it is.
#include <cstring>
#include <string>

#include "directory/blank_line.h"
#include "directory/date_text.h"
#include "directory/record_conversion.h"
#include "editor/column_maps.h"
#include "files/configuration.h"
#include "fuzz_support.h"

namespace drx::fuzz {
namespace {

bool IsPartLetter(char c) {
  const char l = static_cast<char>(c | 0x20);
  return l == 'm' || l == 'd' || l == 'y';
}

// The dates a picture can give back exactly: with two year digits only the
// hundred years up to now.
bool ReadsBack(const CalendarDate& d, std::string_view picture, int currentYear) {
  int yearLetters = 0;
  for (char c : picture) yearLetters += (c | 0x20) == 'y';
  if (yearLetters == 0) return d.year == currentYear;
  if (yearLetters == 4) return true;
  return d.year <= currentYear && d.year > currentYear - 100;
}

}  // namespace
}  // namespace drx::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace drx;
  using namespace drx::fuzz;
  // Only the settings, the colours and the editor's date layout are needed.
  ConfigSettings config;
  ColourTable colours;
  EditorState s;
  config.currentYear = 2000 + static_cast<int>(size % 79);

  const std::vector<std::uint8_t> cnf = Cyclic(data, size, kCnfSize);
  ApplyConfiguration(config, colours,
                     std::span<const std::uint8_t, kCnfSize>(cnf.data(), kCnfSize));
  NormaliseDateFormat(config);
  LayoutDateColumns(s, config);

  const std::string picture(config.dateFormat.View());
  FUZZ_CHECK(!picture.empty() && picture.size() <= 10);
  FUZZ_CHECK(static_cast<std::uint8_t>(picture.front()) > ' ' &&
             static_cast<std::uint8_t>(picture.back()) > ' ');
  // Every part letter the picture holds is laid out as a date column.
  int letters = 0, laidOut = 0;
  for (char c : picture) letters += IsPartLetter(c);
  for (int i = 0; i < s.datePartCount; ++i) {
    const DatePart& part = s.dateParts[i];
    FUZZ_CHECK(part.first >= 1 && part.first <= part.last &&
               part.last <= static_cast<int>(picture.size()));
    for (int p = part.first; p <= part.last; ++p)
      FUZZ_CHECK((picture[p - 1] | 0x20) == part.letter);
    laidOut += part.last - part.first + 1;
  }
  FUZZ_CHECK(laidOut == letters);

  // The dates the picture can hold come back as they went.
  const DayNumber probes[] = {
      0, 58, 59, 32931, 36582, 36583, 40000, 65377, static_cast<DayNumber>(size * 7919 % 65378)};
  for (DayNumber n : probes) {
    const std::string text = FormatDate(n, picture);
    FUZZ_CHECK(text.size() == picture.size());
    if (ReadsBack(FromDayNumber(n), picture, config.currentYear))
      FUZZ_CHECK(ParseDate(text, picture, config.currentYear) == n);
  }
  FUZZ_CHECK(ParseDate(FormatDate(kNoDate, picture), picture, config.currentYear) == kNoDate);

  // A blank entry built from these defaults shows its line settings and
  // texts as a record of them loads (P, D and the date differ by design).
  const EntryLine blank = MakeBlankLine(config);
  const FonRecord stored = EntryLineToRecord(blank, picture, config.currentYear);
  const EntryLine loaded = RecordToEntryLine(stored, 1, picture);
  auto same = [&](int from, int to) {
    return std::memcmp(blank.bytes.data() + from, loaded.bytes.data() + from,
                       static_cast<std::size_t>(to - from)) == 0;
  };
  FUZZ_CHECK(same(el::kName, el::kLen3));
  FUZZ_CHECK(same(el::kPassword, el::kPassword + el::kPasswordLen));
  FUZZ_CHECK(same(el::kTotal, el::kTotal + el::kTotalLen));
  return 0;
}
