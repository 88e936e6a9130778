// KOLTER.CNF and the colour table.
#include "files/configuration.h"

#include <algorithm>
#include <string>

#include "files/guarded_files.h"

namespace drx {

std::uint8_t SetColours(ColourTable& c, int fg, int bg) {
  fg &= 0x0F;
  bg &= 0x0F;
  const auto normal = static_cast<std::uint8_t>((bg << 4) | (fg & 7));
  const auto high = static_cast<std::uint8_t>((bg << 4) | fg | 8);
  const auto reverse = static_cast<std::uint8_t>(((fg & 7) << 4) | bg);
  c[1] = normal;
  c[2] = high;
  c[3] = reverse;
  c[4] = high;
  c[5] = reverse;
  c[FrameColour] = high;
  c[PromptColour] = high;
  c[NormalColour] = normal;
  c[BarColour] = reverse;
  c[BorderColour] = 0;
  c[BackdropColour] = normal;
  c[12] = normal;
  c[BottomLineColour] = reverse;
  c[HelpColour] = c[PromptColour];
  c[16] = c[BarColour];
  return static_cast<std::uint8_t>((bg << 4) | fg);
}

namespace {

std::int16_t Int16At(std::span<const std::uint8_t, kCnfSize> b, int at) {
  return static_cast<std::int16_t>(b[at] | (b[at + 1] << 8));
}

std::int32_t Int32At(std::span<const std::uint8_t, kCnfSize> b, int at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | b[at + i];
  return static_cast<std::int32_t>(v);
}

bool IsPartLetter(std::uint8_t c) {
  c = static_cast<std::uint8_t>(c | 0x20);
  return c == 'm' || c == 'd' || c == 'y';
}

// A picture DRX can lay out and read back: month and day (the year may be
// left out, it is then the current one), each part two letters of one kind
// (a year may have four), each at most once, with exactly one character that
// is no part letter between two parts.
bool PictureIsSound(std::string_view p) {
  bool seen[3] = {false, false, false};
  std::size_t i = 0;
  while (true) {
    if (i >= p.size() || !IsPartLetter(static_cast<std::uint8_t>(p[i]))) return false;
    const char letter = static_cast<char>(p[i] | 0x20);
    std::size_t run = 0;
    while (i + run < p.size() && (p[i + run] | 0x20) == letter) ++run;
    const int which = letter == 'm' ? 0 : letter == 'd' ? 1 : 2;
    if (seen[which] || !(run == 2 || (run == 4 && letter == 'y'))) return false;
    seen[which] = true;
    i += run;
    if (i == p.size()) break;
    if (IsPartLetter(static_cast<std::uint8_t>(p[i]))) return false;
    ++i;  // the separator
  }
  return seen[0] && seen[1];
}

}  // namespace

bool VersionOlderThan42(std::string_view version) {
  // char_traits<char> compares as unsigned bytes; a prefix counts as lower.
  return version.compare("4.2") < 0;
}

void ApplyConfiguration(ConfigSettings& c, ColourTable& t,
                        std::span<const std::uint8_t, kCnfSize> cnf) {
  // The defaults for new entries are kept as the file has them (the baud
  // rate in full 32 bits); BlankLine reads them by the loader's rules.
  c.defaultParity = cnf[cnf::kParity];
  c.defaultDataBits = Int16At(cnf, cnf::kDataBits);
  c.defaultStopBits = Int16At(cnf, cnf::kStopBits);
  // A negative rate is kept as 0, which reads as the lowest speed as it would
  // in a record.
  c.defaultBaud = static_cast<std::uint32_t>(std::max<std::int32_t>(Int32At(cnf, cnf::kBaud), 0));

  c.soundOff = cnf[cnf::kSound] == 'N';
  // The retrace switch (cnf::kRetrace) is left as Kolter wrote it: a
  // terminal has no display retrace to wait for.
  c.explodingWindows = cnf[cnf::kExplode] != 0;
  c.dateSeparator = cnf[cnf::kDateSeparator];
  c.bottomLineFill = cnf[cnf::kBottomFill];
  c.markChar = cnf[cnf::kMarkChar];

  t[BackdropColour] = cnf[cnf::kBackdrop];
  t[BorderColour] = cnf[cnf::kBorder];
  t[PromptColour] = cnf[cnf::kPrompt];
  t[NormalColour] = cnf[cnf::kNormal];
  t[BarColour] = cnf[cnf::kBar];
  t[16] = cnf[cnf::kBar];
  t[1] = cnf[cnf::kSlot1];
  t[2] = cnf[cnf::kSlot2];
  t[3] = cnf[cnf::kSlot3];
  t[4] = cnf[cnf::kSlot4];
  t[5] = cnf[cnf::kSlot5];
  t[12] = cnf[cnf::kSlot12];
  t[BottomLineColour] = cnf[cnf::kBottomLine];
  t[HelpColour] = cnf[cnf::kHelp];
  t[FrameColour] = cnf[cnf::kFrame];

  const std::size_t pictureLength = std::min<std::size_t>(cnf[cnf::kDatePicture], 10);
  c.dateFormat.Assign(std::string_view(
      reinterpret_cast<const char*>(cnf.data() + cnf::kDatePicture + 1), pictureLength));

  // Only four characters fit behind the length byte at the end of the file;
  // a larger length compares those four.
  const std::size_t versionLength =
      std::min<std::size_t>(cnf[cnf::kVersion], kCnfSize - cnf::kVersion - 1);
  c.versionTooOld = VersionOlderThan42(std::string_view(
      reinterpret_cast<const char*>(cnf.data() + cnf::kVersion + 1), versionLength));
}

void NormaliseDateFormat(ConfigSettings& c) {
  std::string p(c.dateFormat.View());
  auto blankOrControl = [](char ch) { return static_cast<std::uint8_t>(ch) <= ' ' || ch == 0x7F; };
  while (!p.empty() && blankOrControl(p.back())) p.pop_back();
  std::size_t start = 0;
  while (start < p.size() && blankOrControl(p[start])) ++start;
  p.erase(0, start);

  // A separator that is itself a part letter, or a picture that cannot be
  // walked part by part, would give dates that cannot be read back.
  if (p.empty()) p = "mm-dd-yy";
  if (!PictureIsSound(p) || IsPartLetter(c.dateSeparator)) {
    p = "mm-dd-yy";
    c.dateSeparator = '-';
  }
  for (std::size_t i = 0; i < p.size();) {
    const char letter = static_cast<char>(p[i] | 0x20);
    while (i < p.size() && (p[i] | 0x20) == letter) ++i;
    if (i + 1 < p.size()) p[i++] = static_cast<char>(c.dateSeparator);
  }
  c.dateFormat.Assign(p);
}

namespace {

enum class FileRead { Taken, NotTaken, NoMemory };

// Applies the file's settings when it is found whole and read; NoMemory when
// the heap cannot give the read buffers.
FileRead ReadConfigurationFile(FilesState& s, Heap& heap, MessageUpcall& up, ConfigSettings& config,
                               ColourTable& colours) {
  HeapBlock block(heap, 128);
  if (!block) return FileRead::NoMemory;
  HeapBlock buffer(heap, kCnfSize);
  if (!buffer) return FileRead::NoMemory;

  std::string name = "KOLTER.CNF";
  std::int32_t size = 0;
  if (!LocateFile(s, s.kolterEnvDir, name, size)) return FileRead::NotTaken;
  GuardedFile file;
  FileAttr attr = 0;
  IoStatus status = 0;
  if (!GuardedOpen(s, name, file, kCnfSize, attr, status, false, Access::ReadOnly))
    return FileRead::NotTaken;
  if (size != static_cast<std::int32_t>(kCnfSize)) {
    GuardedClose(s, file, attr, status);
    up.ShowMessage(Message::ConfigWrongSize);
    return FileRead::NotTaken;
  }
  std::size_t done = 0;
  const bool read = GuardedRead(s, file, buffer.get(), 1, done, status);
  GuardedClose(s, file, attr, status);
  if (!read) return FileRead::NotTaken;
  ApplyConfiguration(config, colours,
                     std::span<const std::uint8_t, kCnfSize>(buffer.get(), kCnfSize));
  return FileRead::Taken;
}

}  // namespace

bool ReadConfiguration(FilesState& files, Heap& heap, MessageUpcall& up, ConfigSettings& config,
                       ColourTable& colours) {
  const FileRead read = ReadConfigurationFile(files, heap, up, config, colours);
  if (read == FileRead::NoMemory) {
    up.ShowMessage(Message::NoMemoryToOperate);
    return false;
  }
  NormaliseDateFormat(config);
  return read == FileRead::Taken;
}

}  // namespace drx
