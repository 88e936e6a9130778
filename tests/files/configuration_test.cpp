// KOLTER.CNF: the fields at their offsets, the defaults, the version and
// date-picture rules, and the colour table.
#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <string>
#include <vector>

#include "files/configuration.h"
#include "support/fake_host.h"
#include "support/faulty_files.h"
#include "support/upcalls.h"

namespace drx {
namespace {

using Cnf = std::array<std::uint8_t, kCnfSize>;

// Stores v low byte first, so 7 becomes 07 00. Only the lower sixteen bits are kept.
void Put16(Cnf& c, int at, int v) {
  c[at] = static_cast<std::uint8_t>(v);
  c[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
// Stores the lower 32 bits of v, low byte first: 115200 is 0x0001C200 and becomes 00 C2 01 00. The
// signed 64-bit parameter also admits negative values, so -5 is stored as FB FF FF FF.
void Put32(Cnf& c, int at, std::int64_t v) {
  for (int i = 0; i < 4; ++i) c[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
// Writes a length byte and then the characters. No field width is applied: a text longer than its
// field runs on into the bytes behind it, and only the end of the image stops the loop. The
// date-picture test below relies on that.
void PutString(Cnf& c, int at, std::string_view s) {
  c[at] = static_cast<std::uint8_t>(s.size());
  for (std::size_t i = 0; i < s.size() && at + 1 + i < kCnfSize; ++i) c[at + 1 + i] = s[i];
}
std::string Bytes(const Cnf& c) { return std::string(c.begin(), c.end()); }

// A file such as Kolter 4.2 writes, with every field DRX reads set to a
// value of its own.
Cnf FullCnf() {
  // The braces zero the whole image, so bytes that are not set below read as 0.
  Cnf c{};
  c[cnf::kParity] = 'E';
  Put16(c, cnf::kStopBits, 2);
  Put16(c, cnf::kDataBits, 7);
  c[cnf::kBackdrop] = 0x31;
  c[cnf::kSlot5] = 0x45;
  c[cnf::kBorder] = 0x03;
  c[cnf::kPrompt] = 0x1E;
  c[cnf::kNormal] = 0x17;
  c[cnf::kBar] = 0x70;
  c[cnf::kSound] = 'N';
  c[cnf::kRetrace] = 'Y';
  c[cnf::kExplode] = 1;
  // Differs from the dots in the date picture below, so a result shows which of the two fields
  // decides the separator.
  c[cnf::kDateSeparator] = '/';
  c[cnf::kBottomFill] = 0xC4;
  c[cnf::kMarkChar] = 0x10;
  c[cnf::kBottomLine] = 0x2F;
  c[cnf::kHelp] = 0x4E;
  Put32(c, cnf::kBaud, 115200);
  c[cnf::kSlot4] = 0x41;
  c[cnf::kSlot1] = 0x42;
  c[cnf::kSlot3] = 0x43;
  c[cnf::kSlot2] = 0x44;
  c[cnf::kSlot12] = 0x46;
  c[cnf::kFrame] = 0x5F;
  PutString(c, cnf::kDatePicture, "yyyy.mm.dd");
  PutString(c, cnf::kVersion, "4.2a");
  return c;
}

// The settings and colours as start-up has them before the file is read.
struct Settings {
  ConfigSettings config;
  ColourTable colours;
  Settings() { SetColours(colours, 7, 0); }
};

// KOLTER.CNF read on a file layer (the host's, or one given) and a heap.
struct Reader : Settings {
  // The heap is held by reference, so its owner must outlive the Reader. The base class has set up
  // config and colours by now, which gives Read start-up values to overwrite or leave.
  explicit Reader(DosFiles& dos, Heap& heap_) : files(dos), heap(heap_) {}
  bool Read() { return ReadConfiguration(files, heap, up, config, colours); }
  FilesState files;
  Heap& heap;
  test::QuietUpcalls up;  // the messages shown
};

struct ConfigFixture : ::testing::Test {
  test::FakeHost host;
  // Built from host, so it has to be declared after it: members are constructed in order of
  // declaration and destroyed in reverse.
  Reader s{host.files, host.heap};
};

// The colour fields of FullCnf all hold different bytes, so two exchanged offsets show up as wrong
// slots.
TEST_F(ConfigFixture, EveryFieldIsTakenFromItsOffset) {
  host.dir.Write("KOLTER.CNF", Bytes(FullCnf()));
  EXPECT_TRUE(s.Read());

  EXPECT_TRUE(s.up.messages.empty());
  const ConfigSettings& c = s.config;
  EXPECT_EQ(c.defaultParity, 'E');
  EXPECT_EQ(c.defaultDataBits, 7);
  EXPECT_EQ(c.defaultStopBits, 2);
  EXPECT_EQ(c.defaultBaud, 115200u);
  EXPECT_TRUE(c.soundOff);
  EXPECT_TRUE(c.explodingWindows);
  EXPECT_EQ(c.dateSeparator, '/');
  EXPECT_EQ(c.bottomLineFill, 0xC4);
  EXPECT_EQ(c.markChar, 0x10);
  // The file holds yyyy.mm.dd; reading replaces both dots with the separator field.
  EXPECT_EQ(c.dateFormat.View(), "yyyy/mm/dd");
  EXPECT_FALSE(c.versionTooOld);

  // Slots 9 and 16 both take the bar byte, 0x70. Slot 15 has no row and is not checked here.
  const std::pair<int, int> slots[] = {{1, 0x42},  {2, 0x44},  {3, 0x43},  {4, 0x41},  {5, 0x45},
                                       {6, 0x5F},  {7, 0x1E},  {8, 0x17},  {9, 0x70},  {10, 0x03},
                                       {11, 0x31}, {12, 0x46}, {13, 0x2F}, {14, 0x4E}, {16, 0x70}};
  for (auto [slot, value] : slots) EXPECT_EQ(s.colours[slot], value) << "slot " << slot;
}

TEST_F(ConfigFixture, FileIsFoundInKolterDirAndLeftAsItWas) {
  auto path = host.dir.Write("kol/kolter.cnf", Bytes(FullCnf()));
  // Owner-read is the only permission left, so the file has to be readable without write access.
  // The checks at the end compare the mode and the contents with what was set up here.
  std::filesystem::permissions(path, std::filesystem::perms::owner_read);
  s.files.kolterEnvDir = (host.dir.path() / "kol").string();
  EXPECT_TRUE(s.Read());
  EXPECT_EQ(s.config.defaultParity, 'E');
  EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read);
  EXPECT_EQ(host.dir.Read("kol/kolter.cnf"), Bytes(FullCnf()));
}

// The configuration as it is before any file is read.
void ExpectDefaults(const Settings& s) {
  const ConfigSettings& c = s.config;
  EXPECT_EQ(c.defaultParity, 'N');
  EXPECT_EQ(c.defaultDataBits, 8);
  EXPECT_EQ(c.defaultStopBits, 1);
  EXPECT_EQ(c.defaultBaud, 2400u);
  EXPECT_FALSE(c.soundOff);
  EXPECT_EQ(c.markChar, 0xFB);
  EXPECT_EQ(c.dateFormat.View(), "mm-dd-yy");
  EXPECT_FALSE(c.versionTooOld);
  EXPECT_EQ(s.colours[PromptColour], 0x0F);  // from SetColours(7, 0)
}

// Read returns false in all three cases, but only a wrong size shows a message; a missing file is
// passed over silently.
TEST_F(ConfigFixture, UnusableFilesLeaveTheDefaults) {
  struct Case {
    const char* what;
    std::size_t size;  // 0: no file
    std::vector<Message> shown;
  };
  // 3071 and 3073 are one byte either side of the 3,072 bytes a usable file has.
  for (const Case& c : {Case{"missing", 0, {}}, Case{"short", 3071, {Message::ConfigWrongSize}},
                        Case{"long", 3073, {Message::ConfigWrongSize}}}) {
    SCOPED_TRACE(c.what);
    // Each case gets a host of its own, so neither files nor messages carry over.
    test::FakeHost h;
    Reader st(h.files, h.heap);
    if (c.size) {
      std::string bytes = Bytes(FullCnf());
      // Cuts the last byte off or adds a zero. The fields keep their non-default values, so one
      // applied before the size was rejected would fail ExpectDefaults.
      bytes.resize(c.size, '\0');
      h.dir.Write("KOLTER.CNF", bytes);
    }
    EXPECT_FALSE(st.Read());
    ExpectDefaults(st);
    EXPECT_EQ(st.up.messages, c.shown);
  }
}

TEST_F(ConfigFixture, AReadFailureLeavesTheDefaultsAndClosesTheFile) {
  host.dir.Write("KOLTER.CNF", Bytes(FullCnf()));
  // Wraps the host's file layer, so the file is really found and opened before the injected read
  // error.
  FaultyDosFiles faulty(host.files);
  faulty.FailCall(FileOp::Read, EIO);
  Reader st(faulty, host.heap);
  EXPECT_FALSE(st.Read());
  ExpectDefaults(st);
  EXPECT_TRUE(st.up.messages.empty());
  // Equal counts mean that no handle stays open after the failure.
  EXPECT_EQ(faulty.CountCalls(FileOp::Open), faulty.CountCalls(FileOp::Close));
}

TEST_F(ConfigFixture, NoMemoryForTheBuffersIsNoMemoryToOperate) {
  test::FakeHost small(25, 2048);  // too small for the 3,072-byte buffer
  Reader st(small.files, small.heap);
  small.dir.Write("KOLTER.CNF", Bytes(FullCnf()));
  // Measured after the Reader is built, so the comparison covers only what Read takes and gives
  // back.
  const std::size_t before = small.heap.MemAvail();
  EXPECT_FALSE(st.Read());
  EXPECT_EQ(st.up.messages, std::vector<Message>{Message::NoMemoryToOperate});
  EXPECT_EQ(st.config.defaultParity, 'N');
  EXPECT_EQ(small.heap.MemAvail(), before);  // the block taken first is given back
}

TEST(ConfigurationFields, DefaultBaudIsHeldInThirtyTwoBits) {
  // 65536 has only zeros in its lower sixteen bits, so a 16-bit read would give 0, and 115200
  // would come out as 49664. The stored bytes are taken as signed: -5 gives 0, not 4294967291.
  for (auto [stored, want] : {std::pair<std::int64_t, std::uint32_t>{115200, 115200},
                              {230400, 230400},
                              {65536, 65536},
                              {-5, 0}}) {
    Settings s;
    Cnf cnf = FullCnf();
    Put32(cnf, cnf::kBaud, stored);
    ApplyConfiguration(s.config, s.colours, cnf);
    EXPECT_EQ(s.config.defaultBaud, want) << stored;
  }
}

// Sound goes off for a capital N alone, while the explode byte counts as on for a value other than
// 1, here 7.
TEST(ConfigurationFields, OnlyTheExactLetterSwitchesSoundOff) {
  Settings s;
  Cnf cnf = FullCnf();
  cnf[cnf::kSound] = 'n';
  cnf[cnf::kExplode] = 7;
  ApplyConfiguration(s.config, s.colours, cnf);
  EXPECT_FALSE(s.config.soundOff);
  EXPECT_TRUE(s.config.explodingWindows);
  cnf[cnf::kExplode] = 0;
  // Applied again to the same settings: the flag set by the first call has to be cleared, not
  // merely left unset.
  ApplyConfiguration(s.config, s.colours, cnf);
  EXPECT_FALSE(s.config.explodingWindows);
}

TEST(ConfigurationFields, VersionText) {
  struct Case {
    const char* text;
    bool older;
  };
  // The comparison is by characters, not by number: 4.10 is older because '1' sorts before '2'. A
  // text that ends early, such as "4.", is older too, while 4.2a only adds to 4.2 and passes.
  for (Case c : {Case{"4.2", false}, Case{"4.3", false}, Case{"4.2a", false}, Case{"5", false},
                 Case{"4.10", true}, Case{"4.1", true}, Case{"3.9", true}, Case{"4.", true},
                 Case{"", true}}) {
    EXPECT_EQ(VersionOlderThan42(c.text), c.older) << c.text;
  }
  // Only four characters fit behind the length byte: a larger length
  // compares those four.
  Settings s;
  Cnf cnf = FullCnf();
  PutString(cnf, cnf::kVersion, "4.1x");
  // Overwrites the length byte that PutString set to 4. "4.1x" is still decided at its third
  // character, '1' against '2'.
  cnf[cnf::kVersion] = 200;
  ApplyConfiguration(s.config, s.colours, cnf);
  EXPECT_TRUE(s.config.versionTooOld);
  PutString(cnf, cnf::kVersion, "4.20");
  cnf[cnf::kVersion] = 9;
  ApplyConfiguration(s.config, s.colours, cnf);
  EXPECT_FALSE(s.config.versionTooOld);
}

TEST(ConfigurationFields, DatePicture) {
  struct Case {
    std::string picture;
    std::uint8_t separator;
    const char* want;
    std::uint8_t wantSeparator;
  };
  // Three outcomes: a valid picture keeps its parts and takes the given separator; an empty or
  // blank one becomes the default picture with that separator; a malformed one, or a separator
  // that is a part letter, resets both fields, giving mm-dd-yy and '-'.
  const Case cases[] = {
      {"mm-dd-yy", '/', "mm/dd/yy", '/'},
      {"yyyy.mm.dd", '-', "yyyy-mm-dd", '-'},
      {"MM/DD/YYYY", '.', "MM.DD.YYYY", '.'},
      {"dd.mm", '/', "dd/mm", '/'},              // no year: the current one
      {"  mm-dd-yy\x01", '-', "mm-dd-yy", '-'},  // blanks and controls trimmed
      {"          ", '/', "mm/dd/yy", '/'},      // nothing left: the default
      {"", '-', "mm-dd-yy", '-'},
      {"m-d-y", '/', "mm-dd-yy", '-'},       // one-letter parts
      {"mm--dd-yy", '/', "mm-dd-yy", '-'},   // two separators
      {"mmdd-yy", '/', "mm-dd-yy", '-'},     // no separator
      {"mm-dd-yy.", '/', "mm-dd-yy", '-'},   // trailing character
      {"mmmm-dd-yy", '/', "mm-dd-yy", '-'},  // four letters only for a year
      {"mm-mm-yy", '/', "mm-dd-yy", '-'},    // a part twice
      {"yy-mm", '/', "mm-dd-yy", '-'},       // no day
      {"mm-dd-yy", 'd', "mm-dd-yy", '-'},    // separator is a part letter
      {"mm-dd-yy", 'Y', "mm-dd-yy", '-'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture);
    ConfigSettings config;
    config.dateFormat.Assign(c.picture);
    config.dateSeparator = c.separator;
    NormaliseDateFormat(config);
    const ConfigSettings& s = config;
    EXPECT_EQ(s.dateFormat.View(), c.want);
    EXPECT_EQ(s.dateSeparator, c.wantSeparator);
  }
}

TEST(ConfigurationFields, DatePictureIsAtMostTenCharactersOfTheFile) {
  Settings s;
  Cnf cnf = FullCnf();
  // Thirteen characters with a length byte of 13, of which ten are taken. The hyphens stay
  // although FullCnf sets '/', because ApplyConfiguration only copies the picture; the separator
  // is put in when the whole file is read.
  PutString(cnf, cnf::kDatePicture, "mm-dd-yyyyXYZ");
  ApplyConfiguration(s.config, s.colours, cnf);
  EXPECT_EQ(s.config.dateFormat.View(), "mm-dd-yyyy");
}

TEST(Colours, SlotsFromForegroundAndBackground) {
  struct Case {
    int fg, bg;
    std::uint8_t n, h, r, text;
  };
  // For 14 on 4, normal is 0x46 (the foreground without its bright bit, 14 - 8 = 6), highlighted
  // is 0x4E and reversed is 0x64. The returned text colour keeps the foreground as given, so it is
  // 0x4E here but 0x07 for 7 on 0.
  for (Case c : {Case{15, 1, 0x17, 0x1F, 0x71, 0x1F}, Case{7, 0, 0x07, 0x0F, 0x70, 0x07},
                 Case{14, 4, 0x46, 0x4E, 0x64, 0x4E}}) {
    ColourTable colours;
    // Two slots start with values of their own: the border must be reset to 0, while the help bar
    // must keep its 0x55.
    colours[BorderColour] = 9;
    colours[HelpBarColour] = 0x55;
    const std::uint8_t text = SetColours(colours, c.fg, c.bg);
    const std::array<std::uint8_t, 17> want = {0,   c.n, c.h, c.r, c.h, c.r, c.h,  c.h, c.n,
                                               c.r, 0,   c.n, c.n, c.r, c.h, 0x55, c.r};
    // Starts at 1, so the leading 0 in want only fills the index and is never compared.
    for (int slot = 1; slot <= 16; ++slot)
      EXPECT_EQ(colours[slot], want[slot]) << c.fg << " on " << c.bg << ", slot " << slot;
    EXPECT_EQ(text, c.text);
  }
}

}  // namespace
}  // namespace drx
