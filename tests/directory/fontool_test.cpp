// The fontool command, run as the build made it.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "directory/blank_line.h"
#include "directory/record_conversion.h"
#include "files/configuration.h"
#include "support/fake_host.h"
#include "support/fon_fixtures.h"

namespace drx {
namespace {

namespace fs = std::filesystem;

// Copies by size, so zero bytes inside the record take part in comparisons instead of ending the
// string.
std::string Bytes(const FonRecord& r) {
  return std::string(reinterpret_cast<const char*>(r.bytes.data()), kFonRecordSize);
}

// Entries count from 1. A file of 23600 bytes with 200 entries gives 118 bytes a record, so entry
// 2 starts at offset 118. The image is indexed without a bounds check, so callers make sure of its
// size first or the read runs past the end.
FonRecord RecordOf(const std::string& image, int n) {
  FonRecord r;
  for (int i = 0; i < kFonRecordSize; ++i)
    r.bytes[i] = static_cast<std::uint8_t>(image[(n - 1) * kFonRecordSize + i]);
  return r;
}

struct ToolRun {
  // Stays -1 unless the command ended by exiting, so a run killed by a signal cannot pass for one
  // of the exit codes the tests expect.
  int exitCode = -1;
  std::string out, err;
};

// Runs the built program through the shell and collects its exit code, standard output and
// standard error. GoogleTest makes a new fixture object for each test, so files made in the
// temporary folder are never seen by another test. Within one test, each Tool call overwrites the
// stdout and stderr files of the call before, which is why ToolRun keeps copies of their contents.
class Fontool : public ::testing::Test {
 protected:
  // fontool with these arguments; raw: args is the whole shell command.
  ToolRun Tool(const std::string& args, bool raw = false) {
    // The parentheses make the two redirections cover the whole command, including a pipeline or a
    // leading cd in a raw one. A redirection inside args is applied later and wins for its own
    // command: with ">/dev/full" in args the stdout file stays empty.
    const std::string cmd = "(" + (raw ? args : "'" DRX_BINARY_DIR "/fontool' " + args) + ") >'" +
                            Path("stdout") + "' 2>'" + Path("stderr") + "'";
    const int rc = std::system(cmd.c_str());
    ToolRun r;
    r.exitCode = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    r.out = dir.Read("stdout");
    r.err = dir.Read("stderr");
    return r;
  }
  std::string Path(const std::string& name) const { return (dir.path() / name).string(); }
  std::string Write(const std::string& name, const std::string& bytes) {
    return dir.Write(name, bytes).string();
  }
  // dump, build of the dump, dump again: the build gives back the file
  // byte for byte, and the second dump is the first.
  void ExpectRoundTrip(const std::string& fon, const std::string& image) {
    const ToolRun first = Tool("dump '" + Path(fon) + "'");
    // A failed ASSERT leaves only this helper, not the test that called it, so the caller goes on
    // with its next step after a failure here.
    ASSERT_EQ(first.exitCode, 0) << first.err;
    Write(fon + ".txt", first.out);
    const ToolRun build = Tool("build '" + Path(fon + ".txt") + "' '" + Path(fon + ".again") + "'");
    ASSERT_EQ(build.exitCode, 0) << build.err;
    const std::string again = dir.Read(fon + ".again");
    // The size has to be right before the loop, because RecordOf indexes the image unchecked.
    // Comparing record by record makes a failure name the entry instead of printing two whole
    // files.
    ASSERT_EQ(again.size(), image.size());
    for (int n = 1; n <= kEntries; ++n)
      ASSERT_EQ(Bytes(RecordOf(again, n)), Bytes(RecordOf(image, n))) << "entry " << n;
    EXPECT_EQ(Tool("dump '" + Path(fon + ".again") + "'").out, first.out);
  }
  test::TempDir dir;
};

TEST_F(Fontool, TheSampleDirectory) {
  const ToolRun built = Tool("build '" DRX_SOURCE_DIR "/data/sample.txt' '" + Path("S.FON") + "'");
  ASSERT_EQ(built.exitCode, 0) << built.err;
  const std::string image = dir.Read("S.FON");
  ASSERT_EQ(image.size(), static_cast<std::size_t>(kFonFileSize));
  ExpectRoundTrip("S.FON", image);

  // The sample shows what the editor has to show: every rate, dates on
  // both sides of 2000, empty entries between the others.
  std::set<std::int32_t> rates;
  bool before2000 = false, after2000 = false;
  int lastUsed = 0, empties = 0;
  for (int n = 1; n <= kEntries; ++n) {
    const auto* r = reinterpret_cast<const std::uint8_t*>(image.data()) + (n - 1) * kFonRecordSize;
    if (r[rec::kName] == 0) continue;
    // Counts the empty entries between two used ones: after entry 3, a used entry 7 adds 7 - 3 - 1
    // = 3. Empty entries after the last used one are never added, so the count shows gaps and not
    // just a short list.
    empties += n - lastUsed - 1;
    lastUsed = n;
    rates.insert(LoadI32(r + rec::kBaud));
    const DayNumber day = LoadU16(r + rec::kLastCall);
    before2000 |= day < ToDayNumber(1, 1, 2000);
    // The value for no date is ruled out, so an entry without a last call cannot count as one
    // after 2000.
    after2000 |= day != kNoDate && day > ToDayNumber(1, 1, 2000);
  }
  // The set holds a rate once however many entries use it, so this compares the number of
  // different rates with the number supported.
  EXPECT_EQ(rates.size(), kBaudRates.size());
  EXPECT_TRUE(before2000 && after2000);
  EXPECT_GT(empties, 0);
  EXPECT_GE(lastUsed, 40);
}

// Whatever a .FON holds, dump and build give it back byte for byte: the
// sample, the empty directory, every byte value in every field, random
// bytes in every record, and each record of the loader's fuzz seeds.
TEST_F(Fontool, TheRoundTripGivesBackEveryByte) {
  std::vector<std::pair<std::string, std::string>> directories;
  {
    std::ifstream in(DRX_BINARY_DIR "/KOLTER.FON", std::ios::binary);
    directories.push_back({"the sample", std::string(std::istreambuf_iterator<char>(in), {})});
  }
  std::string empty;
  for (int n = 1; n <= kEntries; ++n) empty += Bytes(EmptyFonRecord());
  directories.push_back({"all empty entries", empty});
  directories.push_back({"all zero bytes", std::string(kFonFileSize, '\0')});
  directories.push_back({"all 0xFF", std::string(kFonFileSize, '\xFF')});
  // The C++ standard fixes the sequence std::mt19937 gives for a seed, so a failure with one of
  // these seeds can be repeated on another machine.
  for (unsigned seed : {1u, 2u, 3u, 4u}) {
    std::mt19937 rng(seed);
    std::string image(kFonFileSize, '\0');
    for (char& c : image) c = static_cast<char>(rng());
    directories.push_back({"random bytes, seed " + std::to_string(seed), image});
  }
  {
    std::mt19937 rng(7);
    std::vector<FonRecord> records(kEntries);
    // For each string, at is the offset of its length byte and cap the number of characters that
    // fit after it.
    const struct {
      int at, cap;
    } strings[] = {{rec::kName, 27}, {rec::kNumber, 19}, {rec::kScript, 12}, {rec::kPassword, 14}};
    for (int n = 0; n < kEntries; ++n) {
      FonRecord& r = records[n];
      for (auto& b : r.bytes) b = static_cast<std::uint8_t>(rng());
      // Strings full of every byte value in turn (entry n starts at byte n).
      for (const auto& s : strings) {
        // Every third record claims 255 characters, more than any of the strings can hold, and the
        // others between cap - 3 and cap. For the name, record 0 gets 255, record 1 gets 27 - 1 =
        // 26 and record 4 the full 27.
        r.bytes[s.at] = static_cast<std::uint8_t>(n % 3 == 0 ? 255 : s.cap - n % 4);
        for (int i = 1; i <= s.cap; ++i)
          r.bytes[s.at + i] = static_cast<std::uint8_t>(n + i * 7 + s.at);
      }
      r.bytes[rec::kP] = static_cast<std::uint8_t>(n);
      // Runs from 255 down to 56 over the 200 records, so the valid letters E, M, N, O and S all
      // occur among many bytes that are no parity at all.
      r.bytes[rec::kParity] = static_cast<std::uint8_t>(255 - n);
      r.bytes[rec::kD] = static_cast<std::uint8_t>(n % 4 == 0 ? 0 : n % 4 == 1 ? 'F' : n);
    }
    // These single values come after the loop, which would otherwise overwrite them with random
    // bytes. The indexes count from 0, so records[3] is entry 4 in a failure message.
    test::SetI16(records[3], rec::kLastCall, 65400);  // a stored day no date gives back
    test::SetI16(records[4], rec::kLastCall, kNoDate);
    test::SetI16(records[5], rec::kLastCall, 0);
    // The lowest 32-bit number, written as a difference because 2147483648 does not fit an int.
    // The next two lines are each one above something valid: the largest total, 99999, and the
    // rate 2400.
    test::SetI32(records[6], rec::kTotalCalls, -2147483647 - 1);
    test::SetI32(records[7], rec::kTotalCalls, 100000);
    test::SetI32(records[8], rec::kBaud, 2401);
    test::SetI16(records[9], rec::kDataBits, 8);
    test::SetI16(records[9], rec::kStopBits, 2);  // read as 1 with 8 data bits
    directories.push_back({"every byte in every field", test::FonBytes(records)});
  }
  for (const auto& seed : fs::directory_iterator(DRX_SOURCE_DIR "/fuzz/corpus/fon_load")) {
    std::ifstream in(seed.path(), std::ios::binary);
    std::string record(std::istreambuf_iterator<char>(in), {});
    // Brings a seed of any length to exactly one record, padding a short one with zeros and
    // cutting a long one, so that 200 copies make a file of the right size.
    record.resize(kFonRecordSize, '\0');
    std::string image;
    for (int n = 1; n <= kEntries; ++n) image += record;
    directories.push_back({"the fuzz seed " + seed.path().filename().string(), image});
  }
  for (const auto& [what, image] : directories) {
    SCOPED_TRACE(what);
    ASSERT_EQ(image.size(), static_cast<std::size_t>(kFonFileSize));
    Write("D.FON", image);
    ExpectRoundTrip("D.FON", image);
  }
}

// A field changed in the text wins over the raw bytes the dump gave it;
// the bytes no field shows stay as they were.
TEST_F(Fontool, AnEditedFieldWinsOverItsRawBytes) {
  std::mt19937 rng(11);
  std::string image(kFonFileSize, '\0');
  for (char& c : image) c = static_cast<char>(rng());
  Write("R.FON", image);
  const ToolRun dumped = Tool("dump '" + Path("R.FON") + "'");
  ASSERT_EQ(dumped.exitCode, 0) << dumped.err;
  // Row 1 of the dump with some of its fields replaced.
  const std::size_t first = dumped.out.find('\n') + 1;
  const std::size_t end = dumped.out.find('\n', first);
  std::vector<std::string> fields;
  for (std::size_t at = first;;) {
    const std::size_t tab = dumped.out.find('\t', at);
    // A tab beyond the end of the row belongs to the next entry. Without that check the last field
    // would be taken to run on into row 2 and the split would never stop at this row's end.
    if (tab == std::string::npos || tab > end) {
      fields.push_back(dumped.out.substr(at, end - at));
      break;
    }
    fields.push_back(dumped.out.substr(at, tab - at));
    at = tab + 1;
  }
  ASSERT_EQ(fields.size(), 15u);
  // The test needs raw bytes in this row: with an empty column there would be nothing for the
  // edited fields to win over.
  ASSERT_FALSE(fields[14].empty()) << "random bytes always need raw ones";
  fields[1] = "Edited";
  fields[3] = "9600";
  fields[12] = "H";
  // The column holds 36 hex digits, which is 18 bytes; the 01 after 16 zeros is the ninth of them.
  fields[13] = std::string(16, '0') + "01" + std::string(18, '0');  // flag 104 set
  std::string row;
  // Testing row.empty() for the separator works because the first field, the entry number, is not
  // empty. An empty first field would leave out the tab after it and shift the columns.
  for (const std::string& f : fields) row += (row.empty() ? "" : "\t") + f;
  // The row is replaced in place: the header stays before it, and the rest begins with the row's
  // own line end.
  const std::string text = dumped.out.substr(0, first) + row + dumped.out.substr(end);
  Write("R.txt", text);
  ASSERT_EQ(Tool("build '" + Path("R.txt") + "' '" + Path("R2.FON") + "'").exitCode, 0);
  const std::string built = dir.Read("R2.FON");
  const FonRecord before = RecordOf(image, 1), after = RecordOf(built, 1);
  const EntryLine shown = RecordToEntryLine(after, 1, "mm-dd-yy");
  // Shows the name as the editor would, while the length check after it makes sure that nothing of
  // the longer old name is still counted.
  EXPECT_EQ(shown.View(el::kName, 6), "Edited");
  EXPECT_EQ(after.bytes[rec::kName], 6);
  EXPECT_EQ(LoadI32(&after.bytes[rec::kBaud]), 9600);
  EXPECT_EQ(after.bytes[rec::kD], 'H');
  EXPECT_EQ(after.bytes[104], 1);
  // Unused bytes, the other fields, the other entries: as they were.
  for (int at : {72, 73, 74, 75, 76, 77, 78, rec::kNumber, rec::kP, rec::kLastCall})
    EXPECT_EQ(after.bytes[at], before.bytes[at]) << "byte " << at;
  EXPECT_EQ(built.substr(kFonRecordSize), image.substr(kFonRecordSize));
}

TEST_F(Fontool, CommentsLineEndsAndFieldsLeftOut) {
  // Covers Windows line ends, an empty line and a row with nothing but its number. A carriage
  // return taken as part of the name would show up below, where entry 7 is compared byte for byte.
  Write("T.txt", "# a comment\r\n\r\n7\tSeven\r\n9\n");
  ASSERT_EQ(Tool("build '" + Path("T.txt") + "' '" + Path("T.FON") + "'").exitCode, 0);
  const std::string image = dir.Read("T.FON");
  // An empty field is the empty entry's: entry 9, listed alone, is an empty
  // entry, as is every entry not listed, the same bytes DRX saves for a
  // blank entry.
  const FonRecord blank = EntryLineToRecord(MakeBlankLine(ConfigSettings{}), "mm-dd-yy", 2026);
  EXPECT_EQ(Bytes(EmptyFonRecord()), Bytes(blank));
  const FonRecord nine = blank;
  FonRecord listed = blank;
  test::SetString(listed, rec::kName, "Seven");
  for (int n = 1; n <= kEntries; ++n) {
    // Entry 9 is expected to equal the blank record although it is listed, so naming an entry
    // without giving fields changes nothing.
    const FonRecord& expected = n == 7 ? listed : n == 9 ? nine : blank;
    ASSERT_EQ(image.substr((n - 1) * kFonRecordSize, kFonRecordSize),
              std::string(reinterpret_cast<const char*>(expected.bytes.data()), kFonRecordSize))
        << n;
  }
}

TEST_F(Fontool, BadInputWritesNothing) {
  // A valid row, so that listing it twice has only the repeated entry number as its fault.
  const std::string good = "1\tName\t555-0100\t2400\t8\tN\t1\tA.SCR\tpw\t1990-03-01\t5\t*\tF\n";
  const struct {
    const char* what;
    std::string text;
    int line = 2;
  } texts[] = {
      {"baud", "1\tA\t\t600\n"},
      {"long name", "1\t" + std::string(28, 'x') + "\n"},
      {"entry 0", "0\tA\n"},
      {"entry 201", "201\tA\n"},
      {"entry twice", good + good, 3},
      {"escape", "1\tA\\x\n"},
      {"date", "1\tA\t\t\t\t\t\t\t\t2001-02-29\n"},
      {"day number", "1\tA\t\t\t\t\t\t\t\t#70000\n"},
      {"d", "1\tA\t\t\t\t\t\t\t\t\t\t\tX\n"},
      {"extra length", "1\tA\t\t\t\t\t\t\t\t\t\t\t\t00\n"},
      {"extra flag", "1\tA\t\t\t\t\t\t\t\t\t\t\t\t000000000000000002000000000000000000\n"},
      {"fields", "1\tA\t\t\t\t\t\t\t\t\t\t\t\t\t\t\n"},
      {"raw, no offset", "1\tA\t\t\t\t\t\t\t\t\t\t\t\t\t00\n"},
      {"raw, past the end", "1\tA\t\t\t\t\t\t\t\t\t\t\t\t\t116:000000\n"},
      {"raw, odd digits", "1\tA\t\t\t\t\t\t\t\t\t\t\t\t\t72:0\n"},
      {"raw, no hex", "1\tA\t\t\t\t\t\t\t\t\t\t\t\t\t72:zz\n"},
      {"raw, twice", "1\tA\t\t\t\t\t\t\t\t\t\t\t\t\t72:00 72:01\n"},
      {"8 data 2 stop", "1\tA\t\t2400\t8\tN\t2\n"},
      {"utf-8", "1\tA\xff\n"},
      {"total", "1\tA\t\t\t\t\t\t\t\t\t100000\n"},
  };
  // The output exists beforehand, and the same file is the target of every failing build and cnf
  // run below. Its old contents are checked once at the end, so any run that touched it fails the
  // test.
  const std::string out = Write("OUT.FON", "old contents");
  for (const auto& c : texts) {
    const std::string in = Write("bad.txt", "# first line\n" + c.text);
    const ToolRun r = Tool("build '" + in + "' '" + out + "'");
    EXPECT_EQ(r.exitCode, 2) << c.what;
    EXPECT_NE(r.err.find("bad.txt:" + std::to_string(c.line) + ": "), std::string::npos)
        << c.what << ": " << r.err;
    // The first line end must also be the last character, which holds only if the error is exactly
    // one line.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << c.what << ": one line";
  }
  // More than 200 rows to number in order.
  {
    std::string rows;
    for (int i = 0; i < 201; ++i) rows += "1\tRow\n";
    const std::string in = Write("many.txt", "# first line\n" + rows);
    const ToolRun r = Tool("build --renumber '" + in + "' '" + out + "'");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("many.txt:202: row 201 of 201: a directory holds 200 entries"),
              std::string::npos)
        << r.err;
  }
  const struct {
    const char* what;
    std::string text;
  } settings[] = {
      // clang-format off
      {"key", "colour = 3\n"},     {"colour", "normal = pink on blue\n"},
      {"picture", "dateformat = mm-dd-yyyy-\n"}, {"version", "version = 4.10a\n"},
      {"data bits", "databits = 9\n"}, {"twice", "baud = 9600\nbaud = 2400\n"},
      {"no equals", "sound\n"},     {"switch", "sound = loud\n"},
      // clang-format on
  };
  for (const auto& c : settings) {
    const std::string in = Write("bad.cnf", c.text);
    const ToolRun r = Tool("cnf '" + in + "' '" + out + "'");
    EXPECT_EQ(r.exitCode, 2) << c.what;
    EXPECT_NE(r.err.find("bad.cnf:"), std::string::npos) << c.what << ": " << r.err;
  }
  // One byte short of a directory: the size has to match exactly.
  EXPECT_EQ(Tool("dump '" + Write("SHORT.FON", std::string(kFonFileSize - 1, 'x')) + "'").exitCode,
            2);
  EXPECT_EQ(Tool("dump '" + Path("MISSING.FON") + "'").exitCode, 2);
  EXPECT_EQ(Tool("build '" + Path("MISSING.txt") + "' '" + out + "'").exitCode, 2);
  EXPECT_EQ(Tool("frobnicate").exitCode, 2);
  EXPECT_EQ(dir.Read("OUT.FON"), "old contents");
  // Nothing left beside it either.
  int files = 0;
  // Counts the names that begin with OUT.FON, so a temporary file named after the output would
  // raise the number above 1. rfind with position 0 tests only the start of the name.
  for (const auto& entry : fs::directory_iterator(dir.path()))
    files += entry.path().filename().string().rfind("OUT.FON", 0) == 0;
  EXPECT_EQ(files, 1);
}

// Every error names the file (standard input and output by those names)
// and why: the system's reason, or the line and field of each mistake.
TEST_F(Fontool, ErrorsNameTheFileAndTheReason) {
  const std::string tool = "'" DRX_BINARY_DIR "/fontool' ";
  const std::string fon = Write("S.FON", std::string(kFonFileSize, '\0'));
  Write("bad.txt",
        "# line 1\n"
        "1\tAlpha\t\t600\n"  // one bad field
        "2\tBeta\n"
        "3\tGamma\t\t2400\t9\tN\t1\t\t\t2001-13-01\n"  // two
        "1\tAgain\n");                                 // entry 1 a second time
  const std::string badLines =
      "bad.txt:2: baud: '600' is not one of 110 300 1200 2400 4800 9600 19200 38400 57600 "
      "115200\n"
      "fontool: @/bad.txt:4: databits: '9' is not 7 or 8\n"
      "fontool: @/bad.txt:4: lastcall: '2001-13-01' is no date from 1900-01-01 to 2078-12-31\n"
      "fontool: @/bad.txt:5: entry: 1 is listed on line 2 too\n";
  Write("bad.cnf", "baud = 9600\nsound = loud\nbaud = 2400\n");
  fs::create_directories(dir.path() / "folder");
  // The expected reason is taken from strerror, so it matches the wording of the C library the
  // test runs with.
  auto reason = [](int err) { return std::string(" (") + std::strerror(err) + ")\n"; };
  struct Case {
    const char* what;
    std::string command;  // run in the test's folder
    std::string error;    // the whole of standard error, "@" for the folder
  };
  std::vector<Case> cases = {
      {"missing input", "dump @/MISSING.FON", "@/MISSING.FON: cannot be read" + reason(ENOENT)},
      {"missing text", "build @/MISSING.txt @/OUT.FON",
       "@/MISSING.txt: cannot be read" + reason(ENOENT)},
      {"unreadable (a read that fails)", "dump /proc/self/mem",
       "/proc/self/mem: cannot be read" + reason(EIO)},
      {"a folder to dump", "dump @/folder", "@/folder: cannot be read" + reason(EISDIR)},
      {"a folder of settings", "cnf @/folder @/OUT.CNF",
       "@/folder: cannot be read" + reason(EISDIR)},
      {"not a directory", "dump @/bad.txt",
       "@/bad.txt: not a .FON file (" + std::to_string(dir.Read("bad.txt").size()) +
           " bytes, not 23600)\n"},
      {"every bad line and field", "build @/bad.txt @/OUT.FON", "@/" + badLines},
      {"the same from standard input", "build - @/OUT.FON <@/bad.txt",
       [&] {
         // Turns the expected text for the file into the one for standard input. The loop renames
         // the later lines, where "@/bad.txt" is 9 characters long. The first line lacks the "@/"
         // and is not found by it, so the return statement replaces its name up to the first
         // colon.
         std::string lines = badLines;
         for (std::size_t at; (at = lines.find("@/bad.txt")) != std::string::npos;)
           lines.replace(at, 9, "standard input");
         return "standard input" + lines.substr(lines.find(':'));
       }()},
      {"settings, every bad line", "cnf @/bad.cnf @/OUT.CNF",
       "@/bad.cnf:2: sound: 'loud' is not on or off\n"
       "fontool: @/bad.cnf:3: baud: set on line 1 too\n"},
      {"a short standard input", "dump - <@/bad.txt",
       "standard input: not a .FON file (" + std::to_string(dir.Read("bad.txt").size()) +
           " bytes, not 23600)\n"},
      {"dump to a full disk", "dump @/S.FON >/dev/full",
       "standard output: cannot be written" + reason(ENOSPC)},
      {"build to a full disk", "build /dev/null - >/dev/full",
       "standard output: cannot be written" + reason(ENOSPC)},
      {"cnf to a full disk", "cnf /dev/null - >/dev/full",
       "standard output: cannot be written" + reason(ENOSPC)},
      {"an output folder that is not there", "build /dev/null @/none/OUT.FON",
       "@/none/OUT.FON: cannot be written" + reason(ENOENT)},
  };
  if (geteuid() != 0) {  // permission bits do not stop root
    chmod(Write("secret.FON", "x").c_str(), 0);
    cases.push_back({"unreadable (no permission)", "dump @/secret.FON",
                     "@/secret.FON: cannot be read" + reason(EACCES)});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string command = c.command, error = "fontool: " + c.error;
    for (std::string* text : {&command, &error})
      for (std::size_t at; (at = text->find('@')) != std::string::npos;)
        text->replace(at, 1, dir.path().string());
    const ToolRun r = Tool(tool + command, /*raw=*/true);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, error);
    // This holds for the runs into /dev/full too, since their output goes there and not to the
    // file that is read back as r.out.
    EXPECT_EQ(r.out, "");
  }
  // A run that failed must not create its output either. None of these names existed before the
  // loop.
  EXPECT_FALSE(fs::exists(dir.path() / "OUT.FON"));
  EXPECT_FALSE(fs::exists(dir.path() / "OUT.CNF"));
}

// "-" reads standard input and writes standard output, as the files would.
TEST_F(Fontool, StandardInputAndOutput) {
  const std::string tool = "'" DRX_BINARY_DIR "/fontool' ";
  const std::string sample = "'" DRX_SOURCE_DIR "/data/sample.txt'";
  ASSERT_EQ(Tool("build " + sample + " '" + Path("S.FON") + "'").exitCode, 0);
  const ToolRun piped = Tool("build - - <" + sample);
  ASSERT_EQ(piped.exitCode, 0) << piped.err;
  EXPECT_EQ(piped.out, dir.Read("S.FON"));
  const ToolRun dumped = Tool("dump '" + Path("S.FON") + "'");
  const ToolRun fromInput = Tool("dump - <'" + Path("S.FON") + "'");
  ASSERT_EQ(fromInput.exitCode, 0) << fromInput.err;
  EXPECT_EQ(fromInput.out, dumped.out);
  // The round trip through a pipe, as a script would run it.
  const ToolRun round =
      Tool(tool + "dump '" + Path("S.FON") + "' | " + tool + "build - - | " + tool + "dump -",
           /*raw=*/true);
  // The exit code of a pipeline is that of its last command, so a failure of an earlier one would
  // not show there; it shows as a different text.
  EXPECT_EQ(round.out, dumped.out);
  Write("settings.txt", "baud = 9600\n");
  ASSERT_EQ(Tool("cnf '" + Path("settings.txt") + "' '" + Path("K.CNF") + "'").exitCode, 0);
  EXPECT_EQ(Tool("cnf - - <'" + Path("settings.txt") + "'").out, dir.Read("K.CNF"));
  // A new, empty directory from no text at all.
  const ToolRun empty = Tool("build /dev/null -");
  ASSERT_EQ(empty.exitCode, 0);
  // An empty regular file has to give the same directory as /dev/null, so the result does not
  // depend on what kind of file the text is.
  const ToolRun none = Tool("build '" + Write("none.txt", "") + "' -");
  EXPECT_EQ(empty.out, none.out);
  ASSERT_EQ(empty.out.size(), static_cast<std::size_t>(kFonFileSize));
  // A byte order mark before the first line (some spreadsheets write one).
  // clang-format off
  const ToolRun marked = Tool("build '" + Write("bom.txt", "\xEF\xBB\xBF" "1\tAlpha\n") + "' -");
  // clang-format on
  ASSERT_EQ(marked.exitCode, 0) << marked.err;
  // A name is stored as its length and then its characters, here 5 and Alpha. The literal is split
  // because a hex escape takes every hex digit that follows, and the A would become part of it;
  // the byte order mark above is kept apart from the 1 for the same reason.
  EXPECT_EQ(marked.out.substr(rec::kName, 6), std::string("\x05"
                                                          "Alpha"));
}

// A .FON is not sent to a terminal, where it would only garble the screen.
TEST_F(Fontool, NoDirectoryOnATerminal) {
  if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "no script(1)";
  // script runs the command on a pseudo-terminal, which gives fontool a terminal as its standard
  // output even when the tests run without one. With -e it passes on the command's exit code. The
  // error message reaches the terminal as well, so it is looked for in r.out and not in r.err.
  const ToolRun r = Tool("script -qec \"'" DRX_BINARY_DIR "/fontool' build /dev/null -\" /dev/null",
                         /*raw=*/true);
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.out.find("fontool: standard output: is a terminal; nothing written"),
            std::string::npos)
      << r.out;
}

// --help tells every format without the source: every field of a dump and
// every setting; --version the release.
TEST_F(Fontool, HelpAndVersion) {
  const ToolRun help = Tool("--help");
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(Tool("-h").out, help.out);
  Write("E.txt", "");
  ASSERT_EQ(Tool("build '" + Path("E.txt") + "' '" + Path("E.FON") + "'").exitCode, 0);
  const std::string header = Tool("dump '" + Path("E.FON") + "'").out.substr(0, 200);
  std::vector<std::string> names;
  for (std::size_t at = 0, end; at < header.find('\n'); at = end + 1) {
    // find gives npos when no tab is left, and the smaller of the two is then the line end, so the
    // last name is closed properly.
    end = std::min(header.find('\t', at), header.find('\n'));
    names.push_back(header.substr(at, end - at));
  }
  ASSERT_EQ(names.size(), 15u);
  const std::size_t settings = help.out.find("\nSettings text");
  ASSERT_NE(settings, std::string::npos);
  // The help is cut in two because names such as baud and databits are both a field and a setting.
  // Searched as a whole, an explanation in one part would hide that the other has none.
  const std::string fieldPart = help.out.substr(0, settings),
                    settingPart = help.out.substr(settings);
  auto explained = [](const std::string& text, const std::string& name) {
    // A name counts only at the start of a line indented by two spaces, after a comma, or after a
    // word and a space, and only if a blank, comma or line end follows. Being part of a longer
    // word is not enough.
    return std::regex_search(text, std::regex("(\n  |, |\\w )" + name + "[ ,\n]"));
  };
  for (const std::string& name : names)
    EXPECT_TRUE(explained(fieldPart, name)) << "the field " << name << " is not explained";
  for (const char* key :
       {"parity",     "databits", "stopbits", "baud",       "dateformat", "separator", "markchar",
        "bottomfill", "sound",    "retrace",  "explode",    "version",    "backdrop",  "border",
        "prompt",     "normal",   "bar",      "bottomline", "help",       "frame",     "slot1",
        "slot2",      "slot3",    "slot4",    "slot5",      "slot12"})
    EXPECT_TRUE(explained(settingPart, key)) << "the setting " << key << " is not explained";
  EXPECT_EQ(help.out.find("fontool.cpp"), std::string::npos);
  EXPECT_NE(help.out.find("fontool(1)"), std::string::npos);

  // Each command's help: its usage, then the one format it reads or writes.
  for (const char* command : {"dump", "build", "cnf"}) {
    SCOPED_TRACE(command);
    const ToolRun own = Tool(std::string(command) + " --help");
    EXPECT_EQ(own.exitCode, 0);
    EXPECT_EQ(own.out.rfind("Usage: fontool " + std::string(command) + " ", 0), 0u) << own.out;
    const bool settingsCommand = std::string(command) == "cnf";
    EXPECT_EQ(own.out.find("\nSettings text") != std::string::npos, settingsCommand);
    // The two formats exclude each other: dump and build explain the directory text, cnf the
    // settings text.
    EXPECT_EQ(own.out.find("\nDirectory text") != std::string::npos, !settingsCommand);
    EXPECT_EQ(Tool(std::string(command) + " -h").out, own.out);
  }
  EXPECT_NE(Tool("build --help").out.find("--renumber"), std::string::npos);

  // The GNU form: the release, the copyright of LICENSE, the licence, no
  // warranty.
  std::ifstream license(DRX_SOURCE_DIR "/LICENSE");
  std::string copyright;
  while (std::getline(license, copyright) && copyright.rfind("Copyright ", 0) != 0) {
  }
  copyright.replace(copyright.find("(c)"), 3, "(C)");
  const ToolRun version = Tool("--version");
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, "fontool (drx) " DRX_PACKAGE_VERSION "\n" + copyright +
                             "\nLicense MIT: <https://opensource.org/licenses/MIT>.\n"
                             "This is free software: you are free to change and redistribute "
                             "it.\nThere is NO WARRANTY, to the extent permitted by law.\n");
  EXPECT_EQ(Tool("-V").out, version.out);
}

// A command line fontool cannot follow: one line on standard error that
// says what is wrong and where the help is, exit code 2, nothing written.
TEST_F(Fontool, CommandLineMistakes) {
  // The args go through the shell. In the case with printf the shell receives \033 and printf
  // makes a real escape character of it, which the message must show as the four characters \x1B.
  const struct {
    std::string args;
    std::string error;
  } cases[] = {
      {"", "no command; the commands are dump, build and cnf; try 'fontool --help'"},
      {"bogus",
       "unknown command 'bogus'; the commands are dump, build and cnf; try 'fontool --help'"},
      {"DUMP x",
       "unknown command 'DUMP'; the commands are dump, build and cnf; try 'fontool --help'"},
      {"\"$(printf 'bo\\033[2Jgus')\"",
       "unknown command 'bo\\x1B[2Jgus'; the commands are dump, build and "
       "cnf; try 'fontool --help'"},
      {"--bogus", "unknown option '--bogus'; try 'fontool --help'"},
      {"-x dump", "unknown option '-x'; try 'fontool --help'"},
      {"dump", "dump: 0 names given, it takes 1 (FILE.FON); try 'fontool dump --help'"},
      {"dump a b", "dump: 2 names given, it takes 1 (FILE.FON); try 'fontool dump --help'"},
      {"build a",
       "build: 1 name given, it takes 2 ([--renumber] TEXT OUT.FON); try 'fontool "
       "build --help'"},
      {"cnf a b c", "cnf: 3 names given, it takes 2 (SETTINGS OUT.CNF); try 'fontool cnf --help'"},
      {"build --bogus a b", "build: unknown option '--bogus'; try 'fontool build --help'"},
      {"dump --renumber a", "dump: unknown option '--renumber'; try 'fontool dump --help'"},
      {"cnf -q a b", "cnf: unknown option '-q'; try 'fontool cnf --help'"},
      // After "--" a name may begin with "-"; "-" alone is standard input.
      {"dump -- --help", "--help: cannot be read (" + std::string(std::strerror(ENOENT)) + ")"},
      {"dump - </dev/null", "standard input: not a .FON file (0 bytes, not 23600)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    // Names in the args are relative, so the command first changes to the temporary folder. There
    // no file called --help exists, which the case after "--" depends on.
    const ToolRun r =
        Tool("cd '" + dir.path().string() + "' && '" DRX_BINARY_DIR "/fontool' " + c.args,
             /*raw=*/true);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, "fontool: " + c.error + "\n");
    EXPECT_EQ(r.out, "");
  }
}

// Every mistake in a text names the file, the line, the field and the
// character at fault, shown so that it cannot act on the terminal; in a
// locale that is not UTF-8 the line is ASCII.
TEST_F(Fontool, MistakesNameTheCharacterAtFault) {
  // Positions count characters, not bytes: 28 letters and one three-byte character make 29, and
  // the one named is number 28, the first beyond the 27 that fit. In the raw column the count
  // starts after the colon, so q in 5:0q is character 2. U+009B is a control character and is
  // written as an escape even in a UTF-8 locale.
  const struct {
    std::string line;   // line 1 of the text
    std::string utf8;   // what follows "fontool: bad.txt:1: "
    // Left empty where both locales give the same text; the loop then expects utf8 for both.
    std::string ascii;  // the same under LC_ALL=C, where it differs
  } cases[] = {
      {"1\tA\xFF", "name: character 2, the byte 0xFF, is not UTF-8"},
      {"1\tA\xE2\x98\x83", "name: character 2, '\xE2\x98\x83' (U+2603), is not in code page 437",
       "name: character 2, '\\u2603' (U+2603), is not in code page 437"},
      {"1\t\t\xC2\x9B"
       "5",
       "number: character 1, '\\u009B' (U+009B), is not in code page 437"},
      {"1\tAB\\x",
       "name: character 3, '\\x', is an unknown escape (the escapes are \\0 \\t \\n "
       "\\\\)"},
      {"1\t" + std::string(28, 'n') + "\xE2\x95\x90",
       "name: 29 characters, at most 27 (character 28 is 'n')"},
      {"1\t\t\t2401",
       "baud: '2401' is not one of 110 300 1200 2400 4800 9600 19200 38400 57600 "
       "115200"},
      {"1\t\t\t\t\t\xE2\x82\xAC",
       "parity: character 1, '\xE2\x82\xAC' (U+20AC), is not in code "
       "page 437",
       "parity: character 1, '\\u20AC' (U+20AC), is not in code page 437"},
      {"1\t\t\t\t\tx", "parity: 'x' is not E, M, N, O or S"},
      {"1\t\t\t\t\t\t\t\t\t\t\t\tFH", "d: 'FH' is not one character"},
      {"1\t\t\t\t\t\t\t\t\t\t\t\t\t0000g", "extra: 'g' (character 5) is not a hex digit"},
      {"1\t\t\t\t\t\t\t\t\t\t\t\t\t\t5:0q", "raw: '5:0q': 'q' (character 2) is not a hex digit"},
      {"x\x1B]0;t\x07", "entry: 'x\\x1B]0;t\\x07' is not a number from 1 to 200"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    Write("bad.txt", c.line + "\n");
    for (const bool ascii : {false, true}) {
      // An assignment before the command sets the locale for that one run only and leaves the
      // test's own environment alone.
      const ToolRun r = Tool(std::string(ascii ? "LC_ALL=C" : "LC_ALL=C.UTF-8") + " '" +
                                 DRX_BINARY_DIR "/fontool' build '" + Path("bad.txt") + "' -",
                             /*raw=*/true);
      EXPECT_EQ(r.exitCode, 2);
      EXPECT_EQ(r.err, "fontool: " + Path("bad.txt") +
                           ":1: " + (ascii && !c.ascii.empty() ? c.ascii : c.utf8) + "\n");
    }
  }
  // A file's name is shown so too.
  const ToolRun named = Tool("'" DRX_BINARY_DIR "/fontool' dump \"$(printf 'no\\033[2Jne')\"",
                             /*raw=*/true);
  EXPECT_EQ(named.err,
            "fontool: no\\x1B[2Jne: cannot be read (" + std::string(std::strerror(ENOENT)) + ")\n");
}

// --renumber takes the rows as they stand, numbered 1, 2, ...; without it
// the entry column places each row.
TEST_F(Fontool, RenumberTakesTheRowsInTheirOrder) {
  // The rows hold what would stop a build without the option: 9 twice and an x for a number. The
  // header line and the comment are not rows, so Charlie becomes entry 1 and Alpha entry 2.
  Write("sorted.txt", "entry\tname\n9\tCharlie\n# a comment\n3\tAlpha\n9\tBravo\nx\tDelta\n");
  const ToolRun renumbered = Tool("build --renumber '" + Path("sorted.txt") + "' -");
  ASSERT_EQ(renumbered.exitCode, 0) << renumbered.err;
  const std::string image = renumbered.out;
  const char* names[] = {"Charlie", "Alpha", "Bravo", "Delta"};
  for (int n = 1; n <= 4; ++n) {
    FonRecord expected = EmptyFonRecord();
    test::SetString(expected, rec::kName, names[n - 1]);
    EXPECT_EQ(Bytes(RecordOf(image, n)), Bytes(expected)) << n;
  }
  for (int n = 5; n <= kEntries; ++n) ASSERT_EQ(Bytes(RecordOf(image, n)), Bytes(EmptyFonRecord()));
  // The option may stand after the names too.
  EXPECT_EQ(Tool("build '" + Path("sorted.txt") + "' - --renumber").out, image);

  const ToolRun placed = Tool("build '" + Path("sorted.txt") + "' -");
  EXPECT_EQ(placed.exitCode, 2);
  EXPECT_EQ(placed.err, "fontool: " + Path("sorted.txt") +
                            ":5: entry: 9 is listed on line 2 too\n"
                            "fontool: " +
                            Path("sorted.txt") +
                            ":6: entry: 'x' is not a number from 1 "
                            "to 200\n");
  EXPECT_EQ(placed.out, "");
}

// The wait status of fontool run with these arguments with its standard
// output a pipe whose reading end is already closed, SIGPIPE as it comes or
// ignored; its standard error goes to `err`.
int StatusIntoAClosedPipe(const std::string& args, bool ignorePipe, const std::string& err) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  // Closed before the fork, so neither process holds the reading end and the very first write of
  // the child finds nobody there.
  close(fds[0]);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], STDOUT_FILENO);
    const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(errFd, STDERR_FILENO);
    // An ignored signal stays ignored in the program started by exec, and the default stays the
    // default, so fontool begins with the setting chosen here.
    signal(SIGPIPE, ignorePipe ? SIG_IGN : SIG_DFL);  // kept across exec
    // The exec replaces the shell with fontool in the same process. Otherwise waitpid would see
    // how the shell ended, not the signal that ended fontool.
    const std::string command = "exec '" DRX_BINARY_DIR "/fontool' " + args;
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    // Reached only if the shell could not be started. _exit ends the child at once, without
    // running the exit handlers or flushing the buffers it copied from the test program.
    _exit(127);
  }
  close(fds[1]);
  int status = -1;
  waitpid(pid, &status, 0);
  return status;
}

// Standard output that cannot be written is an error, one that nobody
// reads any more ends the run quietly, as SIGPIPE does.
TEST_F(Fontool, OutputThatCannotBeWritten) {
  const std::string fon = Write("S.FON", std::string(kFonFileSize, '\0'));
  const std::string full =
      "fontool: standard output: cannot be written (" + std::string(std::strerror(ENOSPC)) + ")\n";
  const std::vector<std::string> commands = {"--help", "--version", "dump --help",
                                             "dump '" + fon + "'", "build /dev/null -"};
  for (const std::string& args : commands) {
    SCOPED_TRACE(args);
    // A write to /dev/full fails with ENOSPC, so this stands for a full disk without needing one.
    const ToolRun r = Tool(args + " >/dev/full");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, full);
    for (const bool ignored : {false, true}) {
      SCOPED_TRACE(ignored ? "SIGPIPE ignored" : "SIGPIPE as it comes");
      const int status = StatusIntoAClosedPipe(args, ignored, Path("stderr"));
      // Both runs must end by the signal. When SIGPIPE is ignored a write only returns an error,
      // so ending this way then takes a step by the program itself.
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) << status;
      // This is the file Tool writes its errors to as well. StatusIntoAClosedPipe truncates it on
      // opening, so the message of the /dev/full run above is gone.
      EXPECT_EQ(dir.Read("stderr"), "");
    }
  }
}

// What stands at the output name before build or cnf writes it, and what
// must stand there afterwards: a file keeps its mode, a link stays a link
// and its target is written, anything else is refused and left alone.
TEST_F(Fontool, OutputIsWrittenAsDrxSaves) {
  const std::string text = "1\tAlpha\t555-0100\n";
  const std::string settings = "baud = 9600\n";
  Write("in.txt", text);
  Write("in.cnf", settings);
  // The expected directory is built once in a folder of its own, because the loop deletes out and
  // target before each case.
  const std::string expectFon = [&] {
    Write("plain/ref.txt", text);
    EXPECT_EQ(
        Tool("build '" + Path("plain/ref.txt") + "' '" + Path("plain/REF.FON") + "'").exitCode, 0);
    return dir.Read("plain/REF.FON");
  }();

  struct Case {
    const char* what;
    std::function<void()> arrange;  // makes "out/OUT" (and what it leads to)
    const char* written;            // the regular file that gets the output; nullptr: refused
    // The permission bits alone. A new file is expected to have 0644 although the command runs
    // under umask 002, where a file created with 0666 would get 0664.
    mode_t mode;                    // its mode afterwards
  };
  const std::string old = "old contents";
  const Case cases[] = {
      {"a 0600 file", [&] { chmod(Write("out/OUT", old).c_str(), 0600); }, "out/OUT", 0600},
      {"a read-only 0444 file", [&] { chmod(Write("out/OUT", old).c_str(), 0444); }, "out/OUT",
       0444},
      {"a new file, umask 002", [&] { fs::create_directories(dir.path() / "out"); }, "out/OUT",
       0644},
      {"a link to a 0640 file elsewhere",
       [&] {
         chmod(Write("target/REAL", old).c_str(), 0640);
         fs::create_directories(dir.path() / "out");
         // A relative link is resolved from the folder it stands in, so the target begins with
         // "..". The next case uses an absolute one, which covers both kinds.
         fs::create_symlink("../target/REAL", dir.path() / "out/OUT");
       },
       "target/REAL", 0640},
      {"a link to a missing file",
       [&] {
         fs::create_directories(dir.path() / "out");
         fs::create_directories(dir.path() / "target");
         fs::create_symlink(Path("target/NEW"), dir.path() / "out/OUT");
       },
       "target/NEW", 0644},
      {"a FIFO",
       [&] {
         fs::create_directories(dir.path() / "out");
         ASSERT_EQ(mkfifo(Path("out/OUT").c_str(), 0600), 0);
       },
       nullptr, 0},
      {"a folder", [&] { fs::create_directories(dir.path() / "out/OUT"); }, nullptr, 0},
      {"a link to a device",
       [&] {
         fs::create_directories(dir.path() / "out");
         fs::create_symlink("/dev/null", dir.path() / "out/OUT");
       },
       nullptr, 0},
  };
  for (const bool cnf : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(cnf ? "cnf over " : "build over ") + c.what);
      // Clears what the previous case left, since the cases reuse the same names. remove_all
      // deletes a link itself and does not follow it, so the case with /dev/null leaves the device
      // alone.
      fs::remove_all(dir.path() / "out");
      fs::remove_all(dir.path() / "target");
      c.arrange();
      struct stat before {};
      // lstat describes the link and not what it leads to; stat would make the check that a link
      // stays a link meaningless.
      lstat(Path("out/OUT").c_str(), &before);
      const ToolRun r = Tool(std::string("umask 002; '") + DRX_BINARY_DIR + "/fontool' " +
                                 (cnf ? "cnf '" + Path("in.cnf") : "build '" + Path("in.txt")) +
                                 "' '" + Path("out/OUT") + "'",
                             /*raw=*/true);
      struct stat after {};
      EXPECT_EQ(lstat(Path("out/OUT").c_str(), &after), 0);
      if (!c.written) {
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_NE(r.err.find("not a regular file"), std::string::npos) << r.err;
        EXPECT_EQ(after.st_mode, before.st_mode);
        // The same inode shows that the FIFO, folder or link was not removed and replaced by
        // another of its kind. For a regular file that gets written the inode is not compared.
        EXPECT_EQ(after.st_ino, before.st_ino);
      } else {
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(S_ISLNK(after.st_mode), S_ISLNK(before.st_mode)) << "a link stays a link";
        struct stat file {};
        EXPECT_EQ(lstat(Path(c.written).c_str(), &file), 0) << c.written << " not written";
        EXPECT_TRUE(S_ISREG(file.st_mode));
        EXPECT_EQ(file.st_mode & 07777, c.mode);
        // Read only if it is a regular file, as opening a FIFO could wait for a writer without
        // end. The empty string then fails the next check.
        const std::string bytes = S_ISREG(file.st_mode) ? dir.Read(c.written) : "";
        // The directory is compared with the reference byte for byte, the settings file only by
        // its size; its contents are checked by the tests of the settings below.
        EXPECT_TRUE(cnf ? bytes.size() == kCnfSize : bytes == expectFon) << "the output's contents";
      }
      // No temporary file left beside it, wherever it was written.
      for (const char* folder : {"out", "target"}) {
        if (!fs::is_directory(dir.path() / folder)) continue;
        for (const auto& e : fs::directory_iterator(dir.path() / folder))
          EXPECT_TRUE(e.path().filename() == "OUT" || e.path().filename() == "REAL" ||
                      e.path().filename() == "NEW")
              << e.path();
      }
    }
  }
}

// A write that fails halfway (the file size limit) leaves the output as it
// was and nothing beside it.
TEST_F(Fontool, AFailedWriteLeavesTheOutputAsItWas) {
  Write("in.txt", "1\tAlpha\n");
  const std::string out = Write("out/OUT.FON", "old contents");
  chmod(out.c_str(), 0600);
  // The limit of 8 blocks is 4096 bytes in units of 512 and 8192 in units of 1024, both less than
  // the 23600 bytes of a directory. Ignoring XFSZ makes the write that crosses the limit return an
  // error; by default the signal would kill the program before it could report anything or clean
  // up.
  const ToolRun r = Tool("trap '' XFSZ; ulimit -f 8; '" DRX_BINARY_DIR "/fontool' build '" +
                             Path("in.txt") + "' '" + out + "'",
                         /*raw=*/true);
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("cannot be written"), std::string::npos) << r.err;
  EXPECT_EQ(dir.Read("out/OUT.FON"), "old contents");
  struct stat st {};
  ASSERT_EQ(stat(out.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  // Counts everything in the folder, whatever its name. The input was written outside it, so the
  // one entry is the output itself.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() / "out"), fs::directory_iterator()), 1);
}

// Reads a settings file back through the program's own ApplyConfiguration, so the tests compare
// what the settings mean to it and not just bytes at offsets.
struct CnfState {
  struct {
    ConfigSettings config;
    ColourTable colours;
  } s;
  void Apply(const std::string& bytes) {
    // The span below has a fixed size and takes the pointer on trust, so a shorter file has to be
    // stopped here or it would be read past its end.
    ASSERT_EQ(bytes.size(), kCnfSize);
    ApplyConfiguration(s.config, s.colours,
                       std::span<const std::uint8_t, kCnfSize>(
                           reinterpret_cast<const std::uint8_t*>(bytes.data()), kCnfSize));
  }
};

TEST_F(Fontool, SettingsLeftOutAreWhatDrxUsesWithoutTheFile) {
  Write("empty.txt", "# nothing set\n");
  ASSERT_EQ(Tool("cnf '" + Path("empty.txt") + "' '" + Path("K.CNF") + "'").exitCode, 0);
  CnfState read, none;
  read.Apply(dir.Read("K.CNF"));
  // Gives the colours expected without a settings file, with which the colours read from the file
  // are compared slot by slot.
  SetColours(none.s.colours, 0x07, 0x00);
  const ConfigSettings& c = read.s.config;
  const ConfigSettings defaults;
  EXPECT_EQ(c.defaultParity, defaults.defaultParity);
  EXPECT_EQ(c.defaultStopBits, defaults.defaultStopBits);
  EXPECT_EQ(c.defaultDataBits, defaults.defaultDataBits);
  EXPECT_EQ(c.defaultBaud, defaults.defaultBaud);
  EXPECT_EQ(c.soundOff, defaults.soundOff);
  EXPECT_EQ(dir.Read("K.CNF")[cnf::kRetrace], 'Y');  // Kolter's own default
  EXPECT_EQ(c.explodingWindows, defaults.explodingWindows);
  EXPECT_EQ(c.dateSeparator, defaults.dateSeparator);
  EXPECT_EQ(c.bottomLineFill, defaults.bottomLineFill);
  EXPECT_EQ(c.markChar, defaults.markChar);
  EXPECT_EQ(c.dateFormat.View(), defaults.dateFormat.View());
  EXPECT_FALSE(c.versionTooOld);
  for (int slot = 1; slot <= 15; ++slot)
    EXPECT_EQ(read.s.colours[slot], none.s.colours[slot]) << "colour slot " << slot;
}

TEST_F(Fontool, EverySetting) {
  Write("all.txt",
        "parity = E\ndatabits = 7\nstopbits = 2\nbaud = 115200\n"
        "dateformat = \"dd.mm.yyyy\"\nseparator = .\nmarkchar = *\nbottomfill = \xE2\x95\x90\n"
        "sound = off\nretrace = off\nexplode = on\nversion = 4.1\n"
        "backdrop = 0x17\nborder = 1\nprompt = yellow on blue\nnormal = lightgrey on blue\n"
        "bar = black on cyan\nbottomline = 0x30\nhelp = white on red\nframe = lightcyan on blue\n"
        "slot1 = 0x11\nslot2 = 0x22\nslot3 = 0x33\nslot4 = 0x44\nslot5 = 0x55\nslot12 = 0xCC\n");
  ASSERT_EQ(Tool("cnf '" + Path("all.txt") + "' '" + Path("K.CNF") + "'").exitCode, 0);
  const std::string bytes = dir.Read("K.CNF");
  CnfState read;
  read.Apply(bytes);
  const ConfigSettings& c = read.s.config;
  EXPECT_EQ(c.defaultParity, 'E');
  EXPECT_EQ(c.defaultDataBits, 7);
  EXPECT_EQ(c.defaultStopBits, 2);
  EXPECT_EQ(c.defaultBaud, 115200u);
  EXPECT_EQ(c.dateFormat.View(), "dd.mm.yyyy");
  EXPECT_EQ(c.dateSeparator, '.');
  EXPECT_EQ(c.markChar, '*');
  // The text gives this character as three UTF-8 bytes, U+2550, and the file stores its one byte
  // in code page 437.
  EXPECT_EQ(c.bottomLineFill, 0xCD);
  EXPECT_TRUE(c.soundOff);
  EXPECT_EQ(bytes[cnf::kRetrace], 'N');
  EXPECT_TRUE(c.explodingWindows);
  EXPECT_TRUE(c.versionTooOld);
  const ColourTable& t = read.s.colours;
  EXPECT_EQ(t[BackdropColour], 0x17);
  EXPECT_EQ(t[BorderColour], 0x01);
  // A colour byte holds the background in its high four bits and the text colour in the low four:
  // yellow on blue is 1 * 16 + 14 = 0x1E, white on red 4 * 16 + 15 = 0x4F. A bare number is taken
  // as the whole byte, so border = 1 gives 0x01.
  EXPECT_EQ(t[PromptColour], 0x1E);
  EXPECT_EQ(t[NormalColour], 0x17);
  EXPECT_EQ(t[BarColour], 0x30);
  EXPECT_EQ(t[BottomLineColour], 0x30);
  EXPECT_EQ(t[HelpColour], 0x4F);
  EXPECT_EQ(t[FrameColour], 0x1B);
  EXPECT_EQ(t[1], 0x11);
  EXPECT_EQ(t[2], 0x22);
  EXPECT_EQ(t[3], 0x33);
  EXPECT_EQ(t[4], 0x44);
  EXPECT_EQ(t[5], 0x55);
  EXPECT_EQ(t[12], 0xCC);
  // Every byte DRX does not read is zero.
  const std::set<int> read_at = {2,   3,   4,   5,   6,   53,  55,  57,  59,  61,
                                 63,  466, 533, 859, 883, 887, 888, 898, 907, 915,
                                 916, 917, 918, 983, 985, 986, 987, 989, 993};
  // Skips the listed offsets, the eleven bytes from kDatePicture and everything from kVersion to
  // the end. A new setting stored elsewhere has to be added to the list, or its byte fails here
  // once the text above sets it.
  for (int i = 0; i < static_cast<int>(kCnfSize); ++i) {
    if (read_at.count(i) || (i >= cnf::kDatePicture && i <= cnf::kDatePicture + 10) ||
        i >= cnf::kVersion)
      continue;
    ASSERT_EQ(bytes[i], 0) << "byte " << i;
  }
}

}  // namespace
}  // namespace drx
