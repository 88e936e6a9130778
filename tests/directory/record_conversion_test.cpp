/*
 * Turns entry lines back into the bytes of a FonRecord and checks the result. Fixed tables and
 * typed lines pin single fields first: script names, texts, numbers and dates. The later tests
 * start from a record instead, load it with RecordToEntryLine, convert it back and compare bytes.
 * That round trip needs the same picture in both steps, because the date is shown and read by it.
 * All conversions but one run under kPicture and kYear, so two-digit years read alike.
 */
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "directory/blank_line.h"
#include "directory/date_text.h"
#include "directory/record_conversion.h"
#include "support/fon_fixtures.h"

namespace drx {
namespace {

using test::SampleRecord;
using test::SetI16;
using test::SetI32;
using test::SetString;
using test::StoredString;

constexpr const char* kPicture = "mm-dd-yy";
// Passed as the current year when a two-digit year is read: with 2026 the text 05 means 2005,
// which the date tests rely on.
constexpr int kYear = 2026;

EntryLine Blank() { return MakeBlankLine(ConfigSettings{}); }

// Overwrites bytes from position at and nothing more: no padding and no ending zero, so what stood
// behind a shorter text stays. A text longer than its field runs on into whatever follows.
void Type(EntryLine& line, int at, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i)
    line[at + static_cast<int>(i)] = static_cast<std::uint8_t>(text[i]);
}

FonRecord Convert(const EntryLine& line) { return EntryLineToRecord(line, kPicture, kYear); }

// Blanks go wherever they stand, the first dot splits the name, later dots are dropped, and the
// two parts are cut to eight and three characters. So A.B..C gives A.BC and LOGON.SCRIPT gives
// LOGON.SCR. A text without a dot is not cut, hence LONGSCRIPTNM keeps all twelve characters.
TEST(ScriptToDosName, MakesADosName) {
  struct Case {
    const char* text;
    const char* dos;
  } cases[] = {
      // clang-format off
      {"MY SCRPT.TXT", "MYSCRPT.TXT"}, {"LOGON.SCRIPT", "LOGON.SCR"},
      {"ABCDEFGHIJ.X", "ABCDEFGH.X"},  {"A.B..C      ", "A.BC"},
      {"LONGSCRIPTNM", "LONGSCRIPTNM"}, {"ABCDEFGHI.TX", "ABCDEFGH.TX"},
      {"ABCDEFGH.TXT", "ABCDEFGH.TXT"}, {" A B C      ", "ABC"},
      {".LOGIN      ", ".LOG"},          {"NAME.       ", "NAME."},
      // clang-format on
      {"            ", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ScriptToDosName(c.text), c.dos) << c.text;
}

TEST(EntryLineToRecord, TextFields) {
  EntryLine line = Blank();
  FonRecord r = Convert(line);
  // Blank texts: no name, no number, no date, no calls.
  EXPECT_EQ(r.bytes[rec::kName], 0);
  for (int i = 1; i <= 27; ++i) EXPECT_EQ(r.bytes[rec::kName + i], 0);
  EXPECT_EQ(r.bytes[rec::kNumber], 0);
  EXPECT_EQ(LoadU16(&r.bytes[rec::kLastCall]), kNoDate);
  EXPECT_EQ(LoadI32(&r.bytes[rec::kTotalCalls]), 0);
  EXPECT_EQ(LoadI32(&r.bytes[rec::kBaud]), 2400);

  Type(line, el::kName, "  Bob  Smith");
  // Typed six positions in, so the blank line's own characters, a control character and a blank
  // stand in front; all of it is dropped. 6 + 2 + 11 fills the 19 positions, which makes the last
  // three blanks part of the number.
  Type(line, el::kNumber + 6, std::string("\x01 555-1234   "));
  Type(line, el::kPassword, " pass word");
  Type(line, el::kScript, "MY SCRPT.TXT");
  r = Convert(line);
  EXPECT_EQ(StoredString(r, rec::kName, rec::kNameCap), "  Bob  Smith");     // leading blanks stay
  EXPECT_EQ(StoredString(r, rec::kNumber, rec::kNumberCap), "555-1234   ");  // trailing blanks stay
  EXPECT_EQ(StoredString(r, rec::kPassword, rec::kPasswordCap), " pass word");
  EXPECT_EQ(StoredString(r, rec::kScript, rec::kScriptCap), "MYSCRPT.TXT");
  // Nothing behind a string's length.
  for (int i = 1 + 12; i <= 27; ++i) EXPECT_EQ(r.bytes[rec::kName + i], 0) << i;
  for (int i = 1 + 11; i <= 19; ++i) EXPECT_EQ(r.bytes[rec::kNumber + i], 0) << i;
}

// The two fields treat blanks differently. Behind the digits a blank turns the baud rate "2400  "
// into 0, while the call count "  42 " still reads 42. A blank between digits or a stray letter
// gives 0 in both.
TEST(EntryLineToRecord, NumbersFromText) {
  struct Case {
    int at;
    const char* text;
    int recordAt;
    std::int32_t expected;
  } cases[] = {
      {el::kBaud, "  2400", rec::kBaud, 2400},        {el::kBaud, "2400  ", rec::kBaud, 0},
      {el::kBaud, "115200", rec::kBaud, 115200},      {el::kBaud, "   abc", rec::kBaud, 0},
      {el::kBaud, "      ", rec::kBaud, 0},           {el::kBaud, " 12 00", rec::kBaud, 0},
      {el::kTotal, "1 2  ", rec::kTotalCalls, 0},     {el::kTotal, "  42 ", rec::kTotalCalls, 42},
      {el::kTotal, "99999", rec::kTotalCalls, 99999}, {el::kTotal, "   -5", rec::kTotalCalls, -5},
      {el::kTotal, "     ", rec::kTotalCalls, 0},     {el::kTotal, "  4x ", rec::kTotalCalls, 0},
  };
  for (const Case& c : cases) {
    EntryLine line = Blank();
    Type(line, c.at, c.text);
    EXPECT_EQ(LoadI32(&Convert(line).bytes[c.recordAt]), c.expected) << "'" << c.text << "'";
  }
  EntryLine line = Blank();
  // Data bits, parity and stop bits stand side by side, one character each, so one text fills the
  // three fields.
  Type(line, el::kDataBits, "7E2");
  FonRecord r = Convert(line);
  EXPECT_EQ(LoadI16(&r.bytes[rec::kDataBits]), 7);
  EXPECT_EQ(r.bytes[rec::kParity], 'E');
  EXPECT_EQ(LoadI16(&r.bytes[rec::kStopBits]), 2);
  // Replaces the 7 alone. A blank is 32, and 32 - 48 gives -16, so the field has to be read back
  // as signed.
  Type(line, el::kDataBits, " ");  // character code minus 48, signed
  EXPECT_EQ(LoadI16(&Convert(line).bytes[rec::kDataBits]), -16);
}

TEST(EntryLineToRecord, DatesAcross2000) {
  // A date the user did not touch keeps its stored number, even where its
  // two-digit text would read as another century.
  for (DayNumber stored :
       {DayNumber{0}, DayNumber{59}, DayNumber{36582}, DayNumber{36583}, ToDayNumber(1, 3, 1905),
        ToDayNumber(15, 6, 2030), DayNumber{65377}, DayNumber{65400}, kNoDate}) {
    FonRecord r = SampleRecord();
    SetI16(r, rec::kLastCall, stored);
    const EntryLine line = RecordToEntryLine(r, 3, kPicture);
    // Day numbers above 32767, such as 36582, use the top bit of the 16-bit field and must be read
    // unsigned.
    EXPECT_EQ(LoadU16(&Convert(line).bytes[rec::kLastCall]), stored) << stored;
  }
  // An edited date is read from its text.
  FonRecord r = SampleRecord();
  SetI16(r, rec::kLastCall, ToDayNumber(1, 3, 1905));
  EntryLine line = RecordToEntryLine(r, 3, kPicture);
  // The day has to differ from the one shown: 03-01-05 typed over itself would leave the same line
  // and so keep 1905.
  Type(line, el::kLastCall, "03-02-05");
  EXPECT_EQ(LoadU16(&Convert(line).bytes[rec::kLastCall]), ToDayNumber(2, 3, 2005));
  line = Blank();
  Type(line, el::kLastCall, "03-01-05");
  EXPECT_EQ(LoadU16(&Convert(line).bytes[rec::kLastCall]), ToDayNumber(1, 3, 2005));
  // Only the picture's length counts: what lies behind it is ignored.
  Type(line, el::kLastCall + 8, "xx");
  EXPECT_EQ(LoadU16(&Convert(line).bytes[rec::kLastCall]), ToDayNumber(1, 3, 2005));
}

// Any record, loaded and converted back: the carried bytes stay (the flags
// only when 0 or 1), the unused bytes and the bytes behind every string
// become 0, and a second pass changes nothing.
TEST(EntryLineToRecord, LoadAndConvertKeepEveryCarriedByte) {
  // The fixed seed gives the same 2000 records on each run, so a failing round can be repeated.
  std::mt19937 rng(20260101);
  const int carried[] = {28, 29, 50, 51, 83, 84, 102, 103, 105, 107, 108, 115, 116, 117};
  const int flags[] = {104, 106, 109, 110};
  const struct {
    int at, cap;
  } strings[] = {{rec::kName, 27}, {rec::kNumber, 19}, {rec::kScript, 12}, {rec::kPassword, 14}};
  for (int round = 0; round < 2000; ++round) {
    FonRecord raw;
    for (auto& b : raw.bytes) b = static_cast<std::uint8_t>(rng());
    // Random bytes seldom form a recent date, so every third round sets one. As round is then a
    // multiple of 3, the months are 1, 4, 7 and 10 and the years 1990 to 2017 in steps of three:
    // round 15 gives 1 April 2005.
    if (round % 3 == 0)
      SetI16(raw, rec::kLastCall, ToDayNumber(1, 1 + round % 12, 1990 + round % 30));
    const FonRecord once = Convert(RecordToEntryLine(raw, 1 + round % 200, kPicture));
    for (int at : carried) ASSERT_EQ(once.bytes[at], raw.bytes[at]) << at;
    for (int at : flags) ASSERT_EQ(once.bytes[at], raw.bytes[at] <= 1 ? raw.bytes[at] : 0) << at;
    ASSERT_EQ(LoadU16(&once.bytes[rec::kLastCall]), LoadU16(&raw.bytes[rec::kLastCall]));
    for (int i = 0; i < 7; ++i) ASSERT_EQ(once.bytes[rec::kUnused + i], 0);
    for (const auto& s : strings) {
      // The random length byte can be as high as 255, more than the field holds, so it must come
      // back cut to the cap.
      ASSERT_LE(once.bytes[s.at], s.cap);
      for (int i = 1 + once.bytes[s.at]; i <= s.cap; ++i) ASSERT_EQ(once.bytes[s.at + i], 0);
    }
    // Loaded as entry 1 whatever the number was before, so equal bytes also show that the entry
    // number does not reach the record.
    const FonRecord twice = Convert(RecordToEntryLine(once, 1, kPicture));
    ASSERT_EQ(twice.bytes, once.bytes) << round;
  }
}

TEST(EntryLineToRecord, ANormalRecordComesBackAsItWas) {
  const FonRecord r = SampleRecord();
  EXPECT_EQ(Convert(RecordToEntryLine(r, 1, kPicture)).bytes, r.bytes);
  // A ten-character picture with a four-digit year must work too, and another current year must
  // not alter the date.
  EXPECT_EQ(EntryLineToRecord(RecordToEntryLine(r, 1, "dd.mm.yyyy"), "dd.mm.yyyy", 1990).bytes,
            r.bytes);
}

}  // namespace
}  // namespace drx
