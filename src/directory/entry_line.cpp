// FonRecord to EntryLine: the load's normalising rules and the layout of the
// display texts; and BlankLine, built by the same rules.
#include <algorithm>
#include <cstring>
#include <string>

#include "directory/blank_line.h"
#include "directory/date_text.h"
#include "directory/record_conversion.h"

namespace drx {

namespace {

// Nothing here checks bounds. The callers keep the copy in its field by clipping string lengths
// with StringLength or by passing fixed counts.
void Put(EntryLine& line, int at, const std::uint8_t* src, int count) {
  std::copy_n(src, count, line.bytes.begin() + at);
}

void PutText(EntryLine& line, int at, std::string_view text) {
  std::copy(text.begin(), text.end(), line.bytes.begin() + at);
}

// Right-aligned in a field of `width` ending before at + width.
void PutRight(EntryLine& line, int at, int width, std::string_view text) {
  // The text must not be longer than width, or it would start before the field and overwrite what
  // stands there. In a width of 6, "2400" starts two places in, and the spaces before it are those
  // of the earlier fill.
  PutText(line, at + width - static_cast<int>(text.size()), text);
}

// A record string is a length byte followed by its characters. A length above the capacity, such
// as 200 in a field of 20, is cut to it so that the copy does not run on into the next field.
int StringLength(const FonRecord& r, int at, int capacity) {
  return std::min<int>(r.bytes[at], capacity);
}

// Only 0 and 1 are kept; 2 to 255 become 0, not 1.
std::uint8_t Flag(std::uint8_t b) { return b > 1 ? 0 : b; }

int NormalDataBits(int stored) { return stored < 8 ? 7 : 8; }
// dataBits is the value already normalised. Eight data bits force one stop bit; with seven, a
// stored 0 becomes 1 and a 3 becomes 2.
int NormalStopBits(int stored, int dataBits) {
  return dataBits == 8 ? 1 : std::clamp(stored, 1, 2);
}
// The test for 0 is needed because strchr also finds the zero that ends its string. Only capitals
// match, so 'e' becomes 'N'.
std::uint8_t NormalParity(std::uint8_t p) { return (p != 0 && std::strchr("EMNOS", p)) ? p : 'N'; }

void PutLengths(EntryLine& line) {
  line[el::kLen1] = el::kLen1Value;
  line[el::kLen2] = el::kLen2Value;
  line[el::kLen3] = el::kLen3Value;
}

}  // namespace

DayNumber StoredDay(const EntryLine& line) { return LoadU16(&line.bytes[el::kStoredDay]); }
void SetStoredDay(EntryLine& line, DayNumber day) { StoreU16(&line.bytes[el::kStoredDay], day); }
// Only an exact 1 counts, so a byte still holding the space of the fill reads as not blank.
bool YearIsBlank(const EntryLine& line) { return line[el::kBlankYear] == 1; }
void SetYearIsBlank(EntryLine& line, bool blank) { line[el::kBlankYear] = blank ? 1 : 0; }
void CopyDateState(EntryLine& to, const EntryLine& from) {
  SetStoredDay(to, StoredDay(from));
  to[el::kBlankYear] = from[el::kBlankYear];
}

EntryLine RecordToEntryLine(const FonRecord& record, int n, std::string_view datePicture) {
  const std::uint8_t* r = record.bytes.data();
  EntryLine line;
  // These spaces are the padding of the text fields below, since the Put functions write only the
  // characters they are given.
  line.bytes.fill(' ');
  PutLengths(line);
  PutText(line, el::kNumberText, std::to_string(n).substr(0, 3));

  Put(line, el::kName, r + rec::kName + 1, StringLength(record, rec::kName, rec::kNameCap));
  const int numberLength = StringLength(record, rec::kNumber, rec::kNumberCap);
  Put(line, el::kNumber + el::kNumberLen - numberLength, r + rec::kNumber + 1, numberLength);

  PutRight(line, el::kBaud, el::kBaudLen, std::to_string(RoundBaud(LoadI32(r + rec::kBaud))));
  const int dataBits = NormalDataBits(LoadI16(r + rec::kDataBits));
  line[el::kDataBits] = static_cast<std::uint8_t>('0' + dataBits);
  line[el::kParity] = NormalParity(r[rec::kParity]);
  line[el::kStopBits] =
      static_cast<std::uint8_t>('0' + NormalStopBits(LoadI16(r + rec::kStopBits), dataBits));
  Put(line, el::kScript, r + rec::kScript + 1, StringLength(record, rec::kScript, rec::kScriptCap));

  const DayNumber lastCall = LoadU16(r + rec::kLastCall);
  // FormatDate gives a text as long as the picture, so cutting the picture keeps the text in its
  // field. The day is stored beside it because a picture with two year digits cannot show the
  // century.
  PutText(line, el::kLastCall, FormatDate(lastCall, datePicture.substr(0, el::kLastCallLen)));
  SetStoredDay(line, lastCall);

  const std::int32_t total = std::min<std::int32_t>(LoadI32(r + rec::kTotalCalls), 99999);
  // The bound of 99999 does not limit a negative count, whose text can be longer; the cut keeps
  // PutRight from starting before the field.
  PutRight(line, el::kTotal, el::kTotalLen, std::to_string(total).substr(0, el::kTotalLen));

  Put(line, el::kPassword, r + rec::kPassword + 1,
      StringLength(record, rec::kPassword, rec::kPasswordCap));
  line[el::kP] = r[rec::kP];
  // A loaded entry has F or H here, while a blank line has 0.
  line[el::kD] = (r[rec::kD] == 'F' || r[rec::kD] == 'H') ? r[rec::kD] : 'F';

  Put(line, el::kWord102, r + rec::kWord102, 2);
  line[el::kFlag104] = Flag(r[rec::kFlag104]);
  line[el::kByte105] = r[rec::kByte105];
  line[el::kFlag106] = Flag(r[rec::kFlag106]);
  Put(line, el::kWord107, r + rec::kWord107, 2);
  line[el::kFlag109] = Flag(r[rec::kFlag109]);
  line[el::kFlag110] = Flag(r[rec::kFlag110]);
  Put(line, el::kWord28, r + rec::kWord28, 2);
  Put(line, el::kWord83, r + rec::kWord83, 2);
  Put(line, el::kWord50, r + rec::kWord50, 2);
  Put(line, el::kBytes115, r + rec::kBytes115, 3);
  return line;
}

EntryLine MakeBlankLine(const ConfigSettings& config) {
  EntryLine line;
  line.bytes.fill(' ');
  std::fill(line.bytes.begin() + 121, line.bytes.end(), 0);
  // An empty entry carries no stored date, so a date typed into it is read
  // from its text.
  SetStoredDay(line, kNoDate);
  PutLengths(line);
  // The defaults pass the loader's rules: an empty entry never shows a
  // setting that no entry loaded from a file could show.
  PutRight(line, el::kBaud, el::kBaudLen, std::to_string(RoundBaud(config.defaultBaud)));
  // The stop bits follow from the normalised data bits: defaults of 8 data bits and 2 stop bits
  // show as 8 and 1.
  const int dataBits = NormalDataBits(config.defaultDataBits);
  line[el::kDataBits] = static_cast<std::uint8_t>('0' + dataBits);
  line[el::kParity] = NormalParity(config.defaultParity);
  line[el::kStopBits] =
      static_cast<std::uint8_t>('0' + NormalStopBits(config.defaultStopBits, dataBits));
  PutRight(line, el::kTotal, el::kTotalLen, "0");
  line[el::kP] = 0;
  line[el::kD] = 0;
  return line;
}

void BuildBlankLine(DirectoryState& dirs, const ConfigSettings& config) {
  dirs.blankLine = MakeBlankLine(config);
}

}  // namespace drx
