// The fontool command, run as the build made it.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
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

#include "directory/directory.h"
#include "files/configuration.h"
#include "support/fake_host.h"
#include "support/fon_fixtures.h"

namespace drx {
namespace {

namespace fs = std::filesystem;

// What DRX's save writes for a file it loaded without edits.
std::string AsDrxSaves(const std::string& image) {
  std::string out;
  for (int n = 1; n <= kEntries; ++n) {
    const FonRecord saved = EntryLineToRecord(
        RecordToEntryLine(test::RecordAt(image, n), n, "mm-dd-yy"), "mm-dd-yy", 2026);
    out.append(reinterpret_cast<const char*>(saved.bytes.data()), kFonRecordSize);
  }
  return out;
}

struct ToolRun {
  int exitCode = -1;
  std::string out, err;
};

class Fontool : public ::testing::Test {
 protected:
  // fontool with these arguments; raw: args is the whole shell command.
  ToolRun Tool(const std::string& args, bool raw = false) {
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
  // dump, build of the dump, dump again: the build writes what DRX would
  // save for the file, and the second dump is the first.
  void ExpectRoundTrip(const std::string& fon, const std::string& image) {
    const ToolRun first = Tool("dump '" + Path(fon) + "'");
    ASSERT_EQ(first.exitCode, 0) << first.err;
    Write(fon + ".txt", first.out);
    const ToolRun build = Tool("build '" + Path(fon + ".txt") + "' '" + Path(fon + ".again") + "'");
    ASSERT_EQ(build.exitCode, 0) << build.err;
    EXPECT_EQ(dir.Read(fon + ".again"), AsDrxSaves(image));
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
    const FonRecord r = test::RecordAt(image, n);
    if (r.bytes[rec::kName] == 0) continue;
    empties += n - lastUsed - 1;
    lastUsed = n;
    rates.insert(LoadI32(&r.bytes[rec::kBaud]));
    const DayNumber day = LoadU16(&r.bytes[rec::kLastCall]);
    before2000 |= day < ToDayNumber(1, 1, 2000);
    after2000 |= day != kNoDate && day > ToDayNumber(1, 1, 2000);
  }
  EXPECT_EQ(rates.size(), kBaudRates.size());
  EXPECT_TRUE(before2000 && after2000);
  EXPECT_GT(empties, 0);
  EXPECT_GE(lastUsed, 40);
}

TEST_F(Fontool, EveryByteInEveryField) {
  std::mt19937 rng(7);
  std::vector<FonRecord> records(kEntries);
  const struct {
    int at, cap;
  } strings[] = {{rec::kName, 27}, {rec::kNumber, 19}, {rec::kScript, 12}, {rec::kPassword, 14}};
  for (int n = 0; n < kEntries; ++n) {
    FonRecord& r = records[n];
    for (auto& b : r.bytes) b = static_cast<std::uint8_t>(rng());
    // Strings full of every byte value in turn (entry n starts at byte n).
    for (const auto& s : strings) {
      r.bytes[s.at] = static_cast<std::uint8_t>(n % 3 == 0 ? 255 : s.cap - n % 4);
      for (int i = 1; i <= s.cap; ++i)
        r.bytes[s.at + i] = static_cast<std::uint8_t>(n + i * 7 + s.at);
    }
    r.bytes[rec::kP] = static_cast<std::uint8_t>(n);
    r.bytes[rec::kParity] = static_cast<std::uint8_t>(255 - n);
  }
  test::SetI16(records[3], rec::kLastCall, 65400);  // a stored day no date gives back
  test::SetI16(records[4], rec::kLastCall, kNoDate);
  test::SetI16(records[5], rec::kLastCall, 0);
  const std::string image = test::FonBytes(records);
  Write("ALL.FON", image);
  ExpectRoundTrip("ALL.FON", image);
}

TEST_F(Fontool, CommentsLineEndsAndFieldsLeftOut) {
  Write("T.txt", "# a comment\r\n\r\n7\tSeven\r\n9\n");
  ASSERT_EQ(Tool("build '" + Path("T.txt") + "' '" + Path("T.FON") + "'").exitCode, 0);
  const std::string image = dir.Read("T.FON");
  // Listed entries take the default line settings; the others are blank.
  const FonRecord listed = test::Record("Seven");
  const FonRecord nine = test::Record("");
  const FonRecord blank = EntryLineToRecord(MakeBlankLine(ConfigSettings{}), "mm-dd-yy", 2026);
  for (int n = 1; n <= kEntries; ++n) {
    const FonRecord& expected = n == 7 ? listed : n == 9 ? nine : blank;
    ASSERT_EQ(image.substr((n - 1) * kFonRecordSize, kFonRecordSize),
              std::string(reinterpret_cast<const char*>(expected.bytes.data()), kFonRecordSize))
        << n;
  }
}

TEST_F(Fontool, BadInputWritesNothing) {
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
      {"fields", "1\tA\t\t\t\t\t\t\t\t\t\t\t\t\t\n"},
      {"8 data 2 stop", "1\tA\t\t2400\t8\tN\t2\n"},
      {"utf-8", "1\tA\xff\n"},
      {"total", "1\tA\t\t\t\t\t\t\t\t\t100000\n"},
  };
  const std::string out = Write("OUT.FON", "old contents");
  for (const auto& c : texts) {
    const std::string in = Write("bad.txt", "# first line\n" + c.text);
    const ToolRun r = Tool("build '" + in + "' '" + out + "'");
    EXPECT_EQ(r.exitCode, 2) << c.what;
    EXPECT_NE(r.err.find("bad.txt:" + std::to_string(c.line) + ": "), std::string::npos)
        << c.what << ": " << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << c.what << ": one line";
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
  EXPECT_EQ(Tool("dump '" + Write("SHORT.FON", std::string(kFonFileSize - 1, 'x')) + "'").exitCode,
            2);
  EXPECT_EQ(Tool("dump '" + Path("MISSING.FON") + "'").exitCode, 2);
  EXPECT_EQ(Tool("build '" + Path("MISSING.txt") + "' '" + out + "'").exitCode, 2);
  EXPECT_EQ(Tool("frobnicate").exitCode, 2);
  EXPECT_EQ(dir.Read("OUT.FON"), "old contents");
  // Nothing left beside it either.
  int files = 0;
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
      "bad.txt:2: baud: not one of 110 300 1200 2400 4800 9600 19200 38400 57600 115200\n"
      "fontool: @/bad.txt:4: databits: must be 7 or 8\n"
      "fontool: @/bad.txt:4: lastcall: no date from 1900-01-01 to 2078-12-31\n"
      "fontool: @/bad.txt:5: entry: 1 is listed on line 2 too\n";
  Write("bad.cnf", "baud = 9600\nsound = loud\nbaud = 2400\n");
  fs::create_directories(dir.path() / "folder");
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
         std::string lines = badLines;
         for (std::size_t at; (at = lines.find("@/bad.txt")) != std::string::npos;)
           lines.replace(at, 9, "standard input");
         return "standard input" + lines.substr(lines.find(':'));
       }()},
      {"settings, every bad line", "cnf @/bad.cnf @/OUT.CNF",
       "@/bad.cnf:2: sound: must be on or off\n"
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
    EXPECT_EQ(r.out, "");
  }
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
  EXPECT_EQ(round.out, dumped.out);
  Write("settings.txt", "baud = 9600\n");
  ASSERT_EQ(Tool("cnf '" + Path("settings.txt") + "' '" + Path("K.CNF") + "'").exitCode, 0);
  EXPECT_EQ(Tool("cnf - - <'" + Path("settings.txt") + "'").out, dir.Read("K.CNF"));
  // A new, empty directory from no text at all.
  const ToolRun empty = Tool("build /dev/null -");
  ASSERT_EQ(empty.exitCode, 0);
  const ToolRun none = Tool("build '" + Write("none.txt", "") + "' -");
  EXPECT_EQ(empty.out, none.out);
  ASSERT_EQ(empty.out.size(), static_cast<std::size_t>(kFonFileSize));
  // A byte order mark before the first line (some spreadsheets write one).
  // clang-format off
  const ToolRun marked = Tool("build '" + Write("bom.txt", "\xEF\xBB\xBF" "1\tAlpha\n") + "' -");
  // clang-format on
  ASSERT_EQ(marked.exitCode, 0) << marked.err;
  EXPECT_EQ(marked.out.substr(rec::kName, 6), std::string("\x05"
                                                          "Alpha"));
}

// A .FON is not sent to a terminal, where it would only garble the screen.
TEST_F(Fontool, NoDirectoryOnATerminal) {
  if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "no script(1)";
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
    end = std::min(header.find('\t', at), header.find('\n'));
    names.push_back(header.substr(at, end - at));
  }
  ASSERT_EQ(names.size(), 14u);
  const std::size_t settings = help.out.find("\nSettings text");
  ASSERT_NE(settings, std::string::npos);
  const std::string fieldPart = help.out.substr(0, settings),
                    settingPart = help.out.substr(settings);
  auto explained = [](const std::string& text, const std::string& name) {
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

  const ToolRun version = Tool("--version");
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, "fontool (drx) " DRX_PACKAGE_VERSION "\n");
  EXPECT_EQ(Tool("-V").out, version.out);
  const ToolRun wrong = Tool("--bogus");
  EXPECT_EQ(wrong.exitCode, 2);
  EXPECT_EQ(wrong.out, "");
  EXPECT_NE(wrong.err.find("try 'fontool --help'"), std::string::npos);
}

// What stands at the output name before build or cnf writes it, and what
// must stand there afterwards: a file keeps its mode, a link stays a link
// and its target is written, anything else is refused and left alone.
TEST_F(Fontool, OutputIsWrittenAsDrxSaves) {
  const std::string text = "1\tAlpha\t555-0100\n";
  const std::string settings = "baud = 9600\n";
  Write("in.txt", text);
  Write("in.cnf", settings);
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
      fs::remove_all(dir.path() / "out");
      fs::remove_all(dir.path() / "target");
      c.arrange();
      struct stat before {};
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
        EXPECT_EQ(after.st_ino, before.st_ino);
      } else {
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(S_ISLNK(after.st_mode), S_ISLNK(before.st_mode)) << "a link stays a link";
        struct stat file {};
        EXPECT_EQ(lstat(Path(c.written).c_str(), &file), 0) << c.written << " not written";
        EXPECT_TRUE(S_ISREG(file.st_mode));
        EXPECT_EQ(file.st_mode & 07777, c.mode);
        const std::string bytes = S_ISREG(file.st_mode) ? dir.Read(c.written) : "";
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
  const ToolRun r = Tool("trap '' XFSZ; ulimit -f 8; '" DRX_BINARY_DIR "/fontool' build '" +
                             Path("in.txt") + "' '" + out + "'",
                         /*raw=*/true);
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("cannot be written"), std::string::npos) << r.err;
  EXPECT_EQ(dir.Read("out/OUT.FON"), "old contents");
  struct stat st {};
  ASSERT_EQ(stat(out.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() / "out"), fs::directory_iterator()), 1);
}

struct CnfState {
  struct {
    ConfigSettings config;
    ColourTable colours;
  } s;
  void Apply(const std::string& bytes) {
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
  SetColours(none.s.colours, 0x07, 0x00);
  const ConfigSettings& c = read.s.config;
  const ConfigSettings defaults;
  EXPECT_EQ(c.defaultParity, defaults.defaultParity);
  EXPECT_EQ(c.defaultStopBits, defaults.defaultStopBits);
  EXPECT_EQ(c.defaultDataBits, defaults.defaultDataBits);
  EXPECT_EQ(c.defaultBaud, defaults.defaultBaud);
  EXPECT_EQ(c.soundOff, defaults.soundOff);
  EXPECT_EQ(c.retraceWait, defaults.retraceWait);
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
  EXPECT_EQ(c.bottomLineFill, 0xCD);
  EXPECT_TRUE(c.soundOff);
  EXPECT_FALSE(c.retraceWait);
  EXPECT_TRUE(c.explodingWindows);
  EXPECT_TRUE(c.versionTooOld);
  const ColourTable& t = read.s.colours;
  EXPECT_EQ(t[BackdropColour], 0x17);
  EXPECT_EQ(t[BorderColour], 0x01);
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
  for (int i = 0; i < static_cast<int>(kCnfSize); ++i) {
    if (read_at.count(i) || (i >= cnf::kDatePicture && i <= cnf::kDatePicture + 10) ||
        i >= cnf::kVersion)
      continue;
    ASSERT_EQ(bytes[i], 0) << "byte " << i;
  }
}

}  // namespace
}  // namespace drx
