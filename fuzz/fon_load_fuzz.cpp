// A .FON file of any bytes: the load must take it, lay out every entry by
// the record rules, and the conversion back must keep the carried fields
// and reach a fixed point after one round.
#include <algorithm>
#include <cstring>
#include <string>

#include "directory/load.h"
#include "directory/record_conversion.h"
#include "fuzz_support.h"
#include "support/upcalls.h"

namespace drx::fuzz {
namespace {

using test::StoredString;

// The parts a load reads: the file layer in a folder of its own, the heap,
// the settings, the slots.
struct Rig {
  ScratchFolder folder{"drx-fuzz-fon-"};
  HostDosFiles dos{folder.Process()};
  FilesState files{dos};
  Heap heap;
  ConfigSettings config;
  ColourTable colours;
  DirectoryState dirs;
  Topic helpTopic = Topic::MainScreen;
  test::QuietUpcalls up;
  LoadContext load{files, heap, config, colours, dirs, helpTopic, up};
};

std::string TrimTrailingBlanks(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// A string field as the save writes it: the length, the characters, zeros.
void CheckString(const FonRecord& saved, int at, int cap, const std::string& expected) {
  FUZZ_CHECK(saved.bytes[at] == expected.size());
  FUZZ_CHECK(std::memcmp(&saved.bytes[at + 1], expected.data(), expected.size()) == 0);
  for (int i = static_cast<int>(expected.size()); i < cap; ++i)
    FUZZ_CHECK(saved.bytes[at + 1 + i] == 0);
}

void CheckEntryLayout(const EntryLine& line, int n) {
  FUZZ_CHECK(line[el::kLen1] == el::kLen1Value);
  FUZZ_CHECK(line[el::kLen2] == el::kLen2Value);
  FUZZ_CHECK(line[el::kLen3] == el::kLen3Value);
  std::string number = std::to_string(n);
  number.resize(3, ' ');
  FUZZ_CHECK(line.View(el::kNumberText, 3) == number);
  FUZZ_CHECK(line[el::kMark] == ' ');
  FUZZ_CHECK(line[el::kDataBits] == '7' || line[el::kDataBits] == '8');
  FUZZ_CHECK(line[el::kStopBits] == '1' || line[el::kStopBits] == '2');
  FUZZ_CHECK(std::string_view("EMNOS").find(static_cast<char>(line[el::kParity])) !=
             std::string_view::npos);
  FUZZ_CHECK(line[el::kD] == 'F' || line[el::kD] == 'H');
}

void CheckRecord(const FonRecord& original, const FonRecord& saved) {
  const auto* o = original.bytes.data();
  const auto* v = saved.bytes.data();
  // The terminal program's own fields go back as they came.
  for (int at : {rec::kWord28, rec::kWord50, rec::kWord83, rec::kWord102, rec::kWord107})
    FUZZ_CHECK(LoadU16(o + at) == LoadU16(v + at));
  FUZZ_CHECK(o[rec::kByte105] == v[rec::kByte105]);
  for (int i = 0; i < 3; ++i) FUZZ_CHECK(o[rec::kBytes115 + i] == v[rec::kBytes115 + i]);
  for (int at : {rec::kFlag104, rec::kFlag106, rec::kFlag109, rec::kFlag110})
    FUZZ_CHECK(v[at] == (o[at] <= 1 ? o[at] : 0));
  for (int i = 0; i < rec::kUnusedLen; ++i) FUZZ_CHECK(v[rec::kUnused + i] == 0);

  // The shown fields, normalised as the load reads them.
  CheckString(saved, rec::kName, rec::kNameCap,
              TrimTrailingBlanks(StoredString(original, rec::kName, rec::kNameCap)));
  CheckString(saved, rec::kPassword, rec::kPasswordCap,
              TrimTrailingBlanks(StoredString(original, rec::kPassword, rec::kPasswordCap)));
  std::string number = StoredString(original, rec::kNumber, rec::kNumberCap);
  // Shown right-aligned, so what leads it up to the blank goes.
  std::size_t lead = 0;
  while (lead < number.size() && static_cast<std::uint8_t>(number[lead]) <= ' ') ++lead;
  number.erase(0, lead);
  CheckString(saved, rec::kNumber, rec::kNumberCap, number);
  FUZZ_CHECK(saved.bytes[rec::kScript] <= rec::kScriptCap);

  const std::int16_t dataBits = LoadI16(o + rec::kDataBits);
  const int data = dataBits < 8 ? 7 : 8;
  const std::int16_t stopBits = LoadI16(o + rec::kStopBits);
  const int stop = data == 8 ? 1 : std::clamp<int>(stopBits, 1, 2);
  FUZZ_CHECK(LoadI16(v + rec::kDataBits) == data);
  FUZZ_CHECK(LoadI16(v + rec::kStopBits) == stop);
  const char parity = static_cast<char>(o[rec::kParity]);
  FUZZ_CHECK(
      v[rec::kParity] ==
      (std::string_view("EMNOS").find(parity) != std::string_view::npos ? o[rec::kParity] : 'N'));
  FUZZ_CHECK(v[rec::kP] == o[rec::kP]);
  FUZZ_CHECK(v[rec::kD] == (o[rec::kD] == 'H' ? 'H' : 'F'));
  FUZZ_CHECK(LoadI32(v + rec::kBaud) == RoundBaud(LoadI32(o + rec::kBaud)));
  FUZZ_CHECK(LoadU16(v + rec::kLastCall) == LoadU16(o + rec::kLastCall));

  const std::int32_t total = LoadI32(o + rec::kTotalCalls);
  const std::int32_t savedTotal = LoadI32(v + rec::kTotalCalls);
  if (total > 99999) {
    FUZZ_CHECK(savedTotal == 99999);
  } else if (total >= -9999) {
    FUZZ_CHECK(savedTotal == total);
  } else {
    // Shown as its first five characters: a minus and four digits.
    FUZZ_CHECK(savedTotal <= 0 && savedTotal >= -9999);
  }
}

}  // namespace
}  // namespace drx::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace drx;
  using namespace drx::fuzz;
  static Rig rig;
  const std::vector<std::uint8_t> image = Cyclic(data, size, kFonFileSize);
  rig.folder.Write("KOLTER.FON", image.data(), image.size());
  const std::string_view picture = size % 2 ? "yyyy/mm/dd" : "mm-dd-yy";
  rig.config.dateFormat.Assign(picture);
  FUZZ_CHECK(LoadDirectory(rig.load, "KOLTER.FON", true));
  FUZZ_CHECK(rig.heap.CheckConsistent());

  const FonBuffer& fon = rig.dirs.Current();
  for (int n = 1; n <= kEntries; ++n) {
    const FonRecord original = test::RecordAt(image.data(), n);
    const EntryLine& line = fon.Entry(n);
    CheckEntryLayout(line, n);
    const FonRecord saved = EntryLineToRecord(line, picture, rig.config.currentYear);
    CheckRecord(original, saved);
    // What the save wrote loads and saves again unchanged.
    const EntryLine again = RecordToEntryLine(saved, n, picture);
    CheckEntryLayout(again, n);
    const FonRecord savedAgain = EntryLineToRecord(again, picture, rig.config.currentYear);
    FUZZ_CHECK(savedAgain.bytes == saved.bytes);
  }
  return 0;
}
