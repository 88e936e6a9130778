#pragma once
// One entry in memory: 148 bytes. Bytes 0-120 are three length-prefixed
// display strings laid end to end, from which both column views are drawn;
// bytes 121-147 hold the record fields DRX does not show. Text position p of
// the editor is byte 6 + p.
#include <array>
#include <cstdint>
#include <string_view>

namespace drx {

constexpr int kEntryLineSize = 148;

struct EntryLine {
  std::array<std::uint8_t, kEntryLineSize> bytes{};
  std::uint8_t& operator[](int i) { return bytes[i]; }
  std::uint8_t operator[](int i) const { return bytes[i]; }
  // Text position p (1..139) is byte 6 + p.
  std::uint8_t& Text(int p) { return bytes[6 + p]; }
  std::uint8_t Text(int p) const { return bytes[6 + p]; }
  std::string_view View(int first, int count) const {
    return {reinterpret_cast<const char*>(bytes.data()) + first, static_cast<std::size_t>(count)};
  }
};
static_assert(sizeof(EntryLine) == kEntryLineSize);

// Byte positions.
namespace el {
constexpr int kLen1 = 0, kLen1Value = 34;
constexpr int kNumberText = 1;  // "1".."200", 3 bytes
constexpr int kMark = 5;
constexpr int kName = 7, kNameLen = 27;
constexpr int kLen2 = 35, kLen2Value = 44;
constexpr int kNumber = 36, kNumberLen = 19;
constexpr int kBaud = 56, kBaudLen = 6;
constexpr int kDataBits = 63, kParity = 64, kStopBits = 65;
constexpr int kScript = 68, kScriptLen = 12;
constexpr int kLen3 = 80, kLen3Value = 40;
constexpr int kPassword = 81, kPasswordLen = 14;
constexpr int kLastCall = 97, kLastCallLen = 10;
constexpr int kTotal = 109, kTotalLen = 5;
constexpr int kP = 116, kD = 118;
constexpr int kWord102 = 123, kFlag104 = 125, kByte105 = 126, kFlag106 = 127;
constexpr int kWord107 = 128, kFlag109 = 130, kFlag110 = 131;
constexpr int kWord28 = 132, kWord83 = 134, kWord50 = 136, kBytes115 = 138;
// The stored DayNumber of the Last call, kept by the load in otherwise unused
// bytes inside text positions 1-139, so it travels with the entry. The record
// conversion writes it back while the Last Call text still shows it.
constexpr int kStoredDay = 141;
// 1 while the year digits of the Last Call text are the zeros that ^Y put
// there and nobody has typed over them: those zeros stand for no year at all
// (a month and day then take this year), where a "00" typed or loaded is 2000.
// It travels with the entry like the stored day; any other value means no.
constexpr int kBlankYear = 143;
// Text positions moved by Move, Exchange, Insert and Pack (1-139), and
// written by Clear and Kopy (1-112).
constexpr int kTextFirst = 1, kTextLast = 139, kVisibleLast = 112;
}  // namespace el

}  // namespace drx
