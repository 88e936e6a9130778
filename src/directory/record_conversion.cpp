// EntryLine back to FonRecord: what the save writes for an entry.
#include <algorithm>
#include <optional>
#include <string>

#include "directory/blank_line.h"
#include "directory/date_text.h"
#include "directory/record_conversion.h"

namespace drx {

namespace {

std::string_view Field(const EntryLine& line, int at, int count) { return line.View(at, count); }

// Writes a length byte and then the text. Nothing here checks the room: the caller passes no more
// than the field's cap, or the text would run into the next field.
void PutString(FonRecord& r, int at, std::string_view text) {
  r.bytes[at] = static_cast<std::uint8_t>(text.size());
  std::copy(text.begin(), text.end(), r.bytes.begin() + at + 1);
}

// The result is a view into the caller's bytes, so it lasts only as long as they do; an all-blank
// field comes back empty.
std::string_view TrimTrailingBlanks(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// A whole decimal number with an optional sign, nothing else.
std::optional<std::int32_t> WholeNumber(std::string_view s) {
  bool negative = false;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  // An empty field or a lone sign is no number; the callers store 0 for it.
  if (s.empty()) return std::nullopt;
  std::int64_t v = 0;
  for (char c : s) {
    // One stray character, a blank included, refuses the whole text, so callers trim first.
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  // The widest field passed in has six characters, so the value always fits 32 bits.
  return static_cast<std::int32_t>(negative ? -v : v);
}

void Copy(FonRecord& r, int at, const EntryLine& line, int from, int count) {
  std::copy_n(line.bytes.begin() + from, count, r.bytes.begin() + at);
}

}  // namespace

// For example, "LONGSCRIPT.A" becomes "LONGSCRI.A".
std::string ScriptToDosName(std::string_view text12) {
  std::string s;
  for (char c : text12)
    if (c != ' ') s.push_back(c);
  const std::size_t dot = s.find('.');
  // Without a dot nothing is cut, so up to twelve characters come back, which is just what the
  // record's field holds.
  if (dot == std::string::npos) return s;
  std::string base = s.substr(0, dot);
  std::string ext;
  // Later dots are dropped and their text joined: "A.B.C" gives "A.BC".
  for (char c : s.substr(dot + 1))
    if (c != '.') ext.push_back(c);
  if (ext.size() > 3) ext.resize(3);
  if (base.size() >= 9) base.resize(8);
  return base + "." + ext;
}

FonRecord EntryLineToRecord(const EntryLine& line, std::string_view datePicture, int currentYear) {
  // Whatever is not written below stays zero: the kUnused bytes and the rest of each string field
  // after its text.
  FonRecord r;  // all zero

  PutString(r, rec::kName, TrimTrailingBlanks(Field(line, el::kName, el::kNameLen)));

  std::string_view number = Field(line, el::kNumber, el::kNumberLen);
  // Control characters go as well as blanks. The cast keeps characters above 127 from comparing as
  // negative and being stripped. Trailing blanks stay, unlike in the name.
  while (!number.empty() && static_cast<std::uint8_t>(number.front()) <= ' ')
    number.remove_prefix(1);
  PutString(r, rec::kNumber, number);

  std::string_view baud = Field(line, el::kBaud, el::kBaudLen);
  while (!baud.empty() && baud.front() == ' ') baud.remove_prefix(1);
  StoreI32(&r.bytes[rec::kBaud], WholeNumber(baud).value_or(0));

  // The line holds a digit character and the record a 16-bit number: '8' is 56, stored as 8.
  StoreU16(&r.bytes[rec::kDataBits], static_cast<std::uint16_t>(line[el::kDataBits] - 48));
  r.bytes[rec::kParity] = line[el::kParity];
  StoreU16(&r.bytes[rec::kStopBits], static_cast<std::uint16_t>(line[el::kStopBits] - 48));

  PutString(r, rec::kScript, ScriptToDosName(Field(line, el::kScript, el::kScriptLen)));

  // A date nobody edited keeps the number it was loaded with: its text alone
  // cannot tell 1905 from 2005.
  const std::string_view picture = datePicture.substr(0, el::kLastCallLen);
  // Only as many characters as the picture has, ten at most, are compared and parsed.
  const std::string_view dateText = Field(line, el::kLastCall, static_cast<int>(picture.size()));
  const DayNumber stored = StoredDay(line);
  const DayNumber day = dateText == FormatDate(stored, picture)
                            ? stored
                            : ParseDate(dateText, picture, currentYear, YearIsBlank(line));
  StoreU16(&r.bytes[rec::kLastCall], day);

  std::string_view total = TrimTrailingBlanks(Field(line, el::kTotal, el::kTotalLen));
  while (!total.empty() && total.front() == ' ') total.remove_prefix(1);
  StoreI32(&r.bytes[rec::kTotalCalls], WholeNumber(total).value_or(0));

  PutString(r, rec::kPassword, TrimTrailingBlanks(Field(line, el::kPassword, el::kPasswordLen)));
  r.bytes[rec::kP] = line[el::kP];
  r.bytes[rec::kD] = line[el::kD];

  // These fields are copied byte for byte, with no conversion, so a save keeps what the screen
  // does not show.
  Copy(r, rec::kWord102, line, el::kWord102, 2);
  Copy(r, rec::kFlag104, line, el::kFlag104, 1);
  Copy(r, rec::kByte105, line, el::kByte105, 1);
  Copy(r, rec::kFlag106, line, el::kFlag106, 1);
  Copy(r, rec::kWord107, line, el::kWord107, 2);
  Copy(r, rec::kFlag109, line, el::kFlag109, 1);
  Copy(r, rec::kFlag110, line, el::kFlag110, 1);
  Copy(r, rec::kWord28, line, el::kWord28, 2);
  Copy(r, rec::kWord83, line, el::kWord83, 2);
  Copy(r, rec::kWord50, line, el::kWord50, 2);
  Copy(r, rec::kBytes115, line, el::kBytes115, 3);
  return r;
}

// Using the save's own conversion keeps a new directory's entries the same as blank lines saved
// from the editor.
FonRecord EmptyFonRecord(const ConfigSettings& config) {
  // BlankLine's date is blank and stores no day, so no year is ever read.
  return EntryLineToRecord(MakeBlankLine(config), config.dateFormat.View(), 2000);
}

}  // namespace drx
