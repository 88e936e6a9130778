/*
 * Compares the 148-byte display line of a directory entry with expected bytes, for a line made
 * from a stored record and for a blank one made from the configuration. The record tests start
 * from a fresh sample record, change it if needed, convert it and compare a slice taken by
 * position. The first test fixes the whole layout; the table-driven tests look only at the bytes a
 * changed field shows as, so their positions depend on that layout. Zero bytes occur in the data,
 * which is why slices and expectations are std::string with a known length.
 */
#include <string>

#include <gtest/gtest.h>

#include "directory/blank_line.h"
#include "directory/record_conversion.h"
#include "support/fon_fixtures.h"

namespace drx {
namespace {

using namespace std::string_literals;
using test::SampleRecord;
using test::SetI16;
using test::SetI32;
using test::SetString;

std::string Bytes(const EntryLine& line, int first, int count) {
  return std::string(line.View(first, count));
}
std::string Pad(std::string s, std::size_t width) {
  s.resize(width, ' ');
  return s;
}

TEST(RecordToEntryLine, LaysOutEveryByte) {
  const EntryLine line = RecordToEntryLine(SampleRecord(), 7, "mm-dd-yy");
  std::string expected;
  // A length byte counts the characters after it: 34 covers bytes 1-34, 44 at byte 35 covers
  // 36-79, and 40 at byte 80 covers 81-120. Bytes from 121 on belong to none of the three strings.
  expected += '\x22';                                   // 0: length 34
  expected += "7    ";                                  // 1-5: number, blank, mark
  expected += ' ';                                      // 6
  expected += Pad("Alice Example", 27);                 // 7-33
  expected += ' ';                                      // 34
  expected += '\x2C';                                   // 35: length 44
  expected += std::string(7, ' ') + "201-555-0143";     // 36-54
  expected += ' ';                                      // 55
  expected += "  9600 8N1  ";                           // 56-67
  expected += Pad("LOGIN.SCR", 12);                     // 68-79
  expected += '\x28';                                   // 80: length 40
  expected += Pad("secret", 14);                        // 81-94
  expected += "  03-01-90    ";                         // 95-108
  expected += "   42  * H    ";                         // 109-122
  // The s suffix keeps the zero at byte 127; a plain literal would end the appended text there.
  expected += "\x17\x18\x01\x19\x00\x1A\x1B\x01\x01"s;  // 123-131: 102 104 105 106 107 109 110
  expected += "\x11\x12\x15\x16\x13\x14\x1C\x1D\x1E"s;  // 132-140: 28 83 50 115-117
  // The day is stored low byte first: 0xA3 + 0x80 * 256 = 163 + 32768 = 32931.
  expected += "\xA3\x80"s;                              // 141-142: stored 32931
  expected += std::string(5, ' ');                      // 143-147
  ASSERT_EQ(expected.size(), 148u);
  EXPECT_EQ(Bytes(line, 0, 148), expected);
}

TEST(RecordToEntryLine, EntryNumbersAndDatePictures) {
  EXPECT_EQ(Bytes(RecordToEntryLine(SampleRecord(), 1, "mm-dd-yy"), 1, 3), "1  ");
  EXPECT_EQ(Bytes(RecordToEntryLine(SampleRecord(), 200, "mm-dd-yy"), 1, 3), "200");
  EXPECT_EQ(Bytes(RecordToEntryLine(SampleRecord(), 5, "mm-dd-yyyy"), 97, 12), "03-01-1990  ");
  FonRecord none = SampleRecord();
  // Without a date the digits turn blank but the separators of the picture stay.
  SetI16(none, rec::kLastCall, kNoDate);
  EXPECT_EQ(Bytes(RecordToEntryLine(none, 5, "dd.mm.yy"), 97, 10), "  .  .    ");
}

// One field of the sample record changed, and the bytes it shows as.
struct Normalised {
  const char* what;
  void (*change)(FonRecord&);
  // A position in the display line, not in the record; the length of shows decides how many bytes
  // are compared from there.
  int at;
  std::string shows;
};

// A baud rate falls to the nearest supported one below it, so 57599 gives 38400, and anything
// under 110 gives 110. Data bits are held to 7 or 8, and 8 forces one stop bit. An unknown parity
// shows as N, a flag above 1 as 0. Totals stop at 99999, while a negative one is cut after five
// characters, so -12345 shows as -1234.
const Normalised kNormalised[] = {
    {"baud 600", [](FonRecord& r) { SetI32(r, rec::kBaud, 600); }, 56, "   300"},
    {"baud 0", [](FonRecord& r) { SetI32(r, rec::kBaud, 0); }, 56, "   110"},
    {"baud -5", [](FonRecord& r) { SetI32(r, rec::kBaud, -5); }, 56, "   110"},
    {"baud 200000", [](FonRecord& r) { SetI32(r, rec::kBaud, 200000); }, 56, "115200"},
    {"baud 57599", [](FonRecord& r) { SetI32(r, rec::kBaud, 57599); }, 56, " 38400"},
    {"baud 1200", [](FonRecord& r) { SetI32(r, rec::kBaud, 1200); }, 56, "  1200"},
    {"8 data, 2 stop", [](FonRecord& r) { SetI16(r, rec::kStopBits, 2); }, 63, "8N1"},
    {"5 data", [](FonRecord& r) { SetI16(r, rec::kDataBits, 5); }, 63, "7N1"},
    {"9 data", [](FonRecord& r) { SetI16(r, rec::kDataBits, 9); }, 63, "8N1"},
    {"7 data, 0 stop",
     [](FonRecord& r) {
       // Seven data bits are needed here, since with the sample's eight the stop bits show as 1
       // whatever is stored.
       SetI16(r, rec::kDataBits, 7);
       SetI16(r, rec::kStopBits, 0);
     },
     63, "7N1"},
    {"7 data, 2 stop",
     [](FonRecord& r) {
       SetI16(r, rec::kDataBits, 7);
       SetI16(r, rec::kStopBits, 2);
     },
     63, "7N2"},
    {"7 data, 300 stop",
     [](FonRecord& r) {
       SetI16(r, rec::kDataBits, 7);
       SetI16(r, rec::kStopBits, 300);
     },
     63, "7N2"},
    {"parity X", [](FonRecord& r) { r.bytes[rec::kParity] = 'X'; }, 64, "N"},
    {"parity e", [](FonRecord& r) { r.bytes[rec::kParity] = 'e'; }, 64, "N"},
    {"parity 0", [](FonRecord& r) { r.bytes[rec::kParity] = 0; }, 64, "N"},
    {"parity S", [](FonRecord& r) { r.bytes[rec::kParity] = 'S'; }, 64, "S"},
    {"D h", [](FonRecord& r) { r.bytes[rec::kD] = 'h'; }, 118, "F"},
    {"D 0", [](FonRecord& r) { r.bytes[rec::kD] = 0; }, 118, "F"},
    {"P any byte", [](FonRecord& r) { r.bytes[rec::kP] = 0xFE; }, 116, "\xFE"},
    {"flag 104 of 2", [](FonRecord& r) { r.bytes[104] = 2; }, 125, std::string(1, '\0')},
    {"flag 106 of 255", [](FonRecord& r) { r.bytes[106] = 255; }, 127, std::string(1, '\0')},
    {"flag 109 of 7", [](FonRecord& r) { r.bytes[109] = 7; }, 130, std::string(1, '\0')},
    {"flag 110 of 2", [](FonRecord& r) { r.bytes[110] = 2; }, 131, std::string(1, '\0')},
    {"byte 105 of 200", [](FonRecord& r) { r.bytes[105] = 200; }, 126, "\xC8"},
    {"total 150000", [](FonRecord& r) { SetI32(r, rec::kTotalCalls, 150000); }, 109, "99999"},
    {"total 99999", [](FonRecord& r) { SetI32(r, rec::kTotalCalls, 99999); }, 109, "99999"},
    {"total -5", [](FonRecord& r) { SetI32(r, rec::kTotalCalls, -5); }, 109, "   -5"},
    {"total -12345", [](FonRecord& r) { SetI32(r, rec::kTotalCalls, -12345); }, 109, "-1234"},
    {"name length 200",
     [](FonRecord& r) {
       for (int i = 1; i <= 27; ++i) r.bytes[i] = static_cast<std::uint8_t>('A' + i % 26);
       r.bytes[rec::kWord28] = 'x';  // beyond the capacity: never shown
       r.bytes[0] = 200;
     },
     7, "BCDEFGHIJKLMNOPQRSTUVWXYZAB "},
    {"number length 3", [](FonRecord& r) { SetString(r, rec::kNumber, "911"); }, 36,
     std::string(16, ' ') + "911"},
    {"number length 0", [](FonRecord& r) { SetString(r, rec::kNumber, ""); }, 36,
     std::string(19, ' ')},
    {"number length 30",
     [](FonRecord& r) {
       // SetString comes first because the line after it replaces the length with 30, more than
       // the 19 characters there is room for. The comparison starts at byte 35, so it also shows
       // that the length byte before the number is intact.
       SetString(r, rec::kNumber, "1234567890123456789");
       r.bytes[rec::kNumber] = 30;
     },
     35, ",1234567890123456789"},
    {"script length 13",
     [](FonRecord& r) {
       SetString(r, rec::kScript, "ABCDEFGH.XYZ");
       r.bytes[rec::kScript] = 13;
     },
     68, "ABCDEFGH.XYZ\x28"},
    {"password length 255",
     [](FonRecord& r) {
       SetString(r, rec::kPassword, "0123456789ABCD");
       r.bytes[rec::kPassword] = 255;
     },
     81, "0123456789ABCD  "},
};

TEST(RecordToEntryLine, NormalisesAsTheRecordTableSays) {
  for (const Normalised& c : kNormalised) {
    FonRecord r = SampleRecord();
    c.change(r);
    const EntryLine line = RecordToEntryLine(r, 1, "mm-dd-yy");
    EXPECT_EQ(Bytes(line, c.at, static_cast<int>(c.shows.size())), c.shows) << c.what;
  }
}

TEST(BlankLine, DefaultSettings) {
  const EntryLine blank = MakeBlankLine(ConfigSettings{});
  std::string expected;
  expected += '\x22';
  expected += std::string(34, ' ');
  expected += '\x2C';
  expected += std::string(20, ' ') + "  2400 8N1" + std::string(14, ' ');
  expected += '\x28';
  // Only the 40 characters of the third string are filled with text here; bytes 121 and 122 are
  // zero, where a converted record has blanks.
  expected += std::string(28, ' ') + "    0  " + '\0' + ' ' + '\0' + "  ";
  expected += std::string(20, '\0') + "\xFF\xFF" + std::string(5, '\0');
  ASSERT_EQ(expected.size(), 148u);
  EXPECT_EQ(Bytes(blank, 0, 148), expected);
}

TEST(BlankLine, DefaultsTakeTheLoadersRules) {
  struct Case {
    // Unsigned, so that 4000000000 counts as a very high rate and gives 115200; read as a signed
    // number it would be negative and give 110.
    std::uint32_t baud;
    int dataBits, stopBits;
    char parity;
    const char* shows;  // bytes 56-65
  } cases[] = {
      {115200, 8, 1, 'N', "115200 8N1"}, {600, 7, 2, 'E', "   300 7E2"},
      {0, 7, 0, 'O', "   110 7O1"},      {4000000000u, 8, 2, 'x', "115200 8N1"},
      {57600, 5, 9, 'M', " 57600 7M2"},  {19200, 8, 1, 0, " 19200 8N1"},
  };
  for (const Case& c : cases) {
    ConfigSettings config;
    config.defaultBaud = c.baud;
    config.defaultDataBits = static_cast<std::int16_t>(c.dataBits);
    config.defaultStopBits = static_cast<std::int16_t>(c.stopBits);
    config.defaultParity = static_cast<std::uint8_t>(c.parity);
    EXPECT_EQ(Bytes(MakeBlankLine(config), 56, 10), c.shows) << c.baud;
  }
}

}  // namespace
}  // namespace drx
