// Start-up through the whole program: where Kolter's files and the first
// directory are found, what the command line changes, and the ways a start
// ends before the main loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/cp437.h"
#include "support/program_harness.h"

namespace drx {
namespace {

// The messages of a start-up whose first directory is not found.
const std::vector<Message> kFirstFonMissing = {Message::FonNotFound, Message::FirstFonNotLoaded};

using test::ProgramHarness;
using test::Record;

// A KOLTER.CNF of Kolter 4.2 with colours of its own (prompt 0x1E, normal
// 0x13, bar 0x30) and the other fields zero.
std::string Cnf(std::string_view version = "4.2") {
  std::string c(3072, '\0');
  c[59] = 0x1E;
  c[61] = 0x13;
  c[63] = 0x30;
  c[2757] = 8;
  c.replace(2758, 8, "mm-dd-yy");
  c[3067] = static_cast<char>(version.size());
  c.replace(3068, version.size(), version);
  return c;
}

// The host path written as a DOS name: backslashes, optionally a drive.
std::string DosName(const std::filesystem::path& p, std::string_view drive = "") {
  std::string s = p.string();
  for (char& c : s)
    if (c == '/') c = '\\';
  return std::string(drive) + s;
}

// The name of entry 1 of the directory loaded (each file written here has
// its own), or "" when none is loaded.
std::string Loaded(const ProgramHarness& h) {
  const FonBuffer* fon = h.program.dirs.currentFon;
  if (!fon) return "";
  std::string name(fon->Entry(1).View(el::kName, el::kNameLen));
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

TEST(StartUp, KolterDirectoryGivesKolterFon) {
  ProgramHarness h;
  h.WriteFile("kol/KOLTER.EXE", "MZ");
  h.WriteFon("kol/KOLTER.FON", {Record("IN KOLTER DIR")});
  h.WriteFon("bin/KOLTER.FON", {Record("BESIDE DRX")});
  h.SetEnv("KOLTER", (h.dir().path() / "kol").string() + "/");
  h.Run();
  EXPECT_EQ(Loaded(h), "IN KOLTER DIR");
  // As the host spells it, with exactly one separator at the end.
  EXPECT_EQ(h.program.files.kolterDir, (h.dir().path() / "kol").string() + "/");
  EXPECT_EQ(h.program.files.kolterEnvDir, (h.dir().path() / "kol").string());
  EXPECT_TRUE(h.messages.empty());
}

TEST(StartUp, BareNameIsLookedForHereThenInKolterDir) {
  struct Case {
    const char* what;
    bool inCurrent, inKolter, inProgramDir, kolterFound;
    const char* expect;  // entry 1 of the file loaded; nullptr: none
  };
  const Case cases[] = {
      {"current first", true, true, true, true, "HERE"},
      {"then KolterDir", false, true, true, true, "KOLTER"},
      {"program dir only when Kolter was not found", false, false, true, false, "BIN"},
      {"not beside the program when Kolter was found", false, false, true, true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramHarness h;
    if (c.kolterFound) h.WriteFile("kol/KOLTER.EXE", "MZ");
    h.SetEnv("KOLTER", (h.dir().path() / "kol").string());
    if (c.inCurrent) h.WriteFon("MYLIST.FON", {Record("HERE")});
    if (c.inKolter) h.WriteFon("kol/mylist.fon", {Record("KOLTER")});
    if (c.inProgramDir) h.WriteFon("bin/MYLIST.FON", {Record("BIN")});
    // Nowhere: No to a new directory, then Esc for each message.
    const int code = h.Run({"mylist"}, c.expect ? "" : "n{Esc}{Esc}");
    if (c.expect) {
      EXPECT_EQ(Loaded(h), c.expect);
    } else {
      EXPECT_EQ(h.messages, kFirstFonMissing);
      EXPECT_EQ(code, kExitNoFirstDirectory);
    }
  }
}

// The rules by which a name finds its file, from the command line and
// KOLTER to the directory loaded: each part spelt as given if the host has
// it so, else the one entry matching it without regard to case; a folder in
// any script; none where two match alike.
TEST(StartUp, NamesAsTheUserSpeltThem) {
  const std::string cyr =
      "\xD0\x97\xD0\xB0\xD0\xB3\xD1\x80\xD1\x83\xD0\xB7\xD0\xBA\xD0\xB8";  // Загрузки
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> fons;  // file -> its entry 1
    std::vector<std::string> exes;                          // KOLTER.EXE
    std::string kolter;                                     // KOLTER, under the folder
    std::vector<std::string> args;                          // "@" stands for the folder
    const char* loaded;      // nullptr: FonNotFound, then FirstFonNotLoaded
    std::string shown = "";  // the display name (code page 437) begins so
    std::string programDir = "bin", path = "";
  };
  const Case cases[] = {
      // clang-format off
      {"the exact spelling wins", {{"mylist.fon", "SMALL"}, {"MYLIST.FON", "CAPITAL"}}, {}, "",
       {"mylist.fon"}, "SMALL", "mylist.fon "},
      {"in either case", {{"mylist.fon", "SMALL"}, {"MYLIST.FON", "CAPITAL"}}, {}, "",
       {"MYLIST.FON"}, "CAPITAL", "MYLIST.FON "},
      {"a bare name in small letters", {{"mylist.fon", "SMALL"}, {"MYLIST.FON", "CAPITAL"}}, {}, "",
       {"mylist"}, "SMALL"},
      {"else without regard to case", {{"MyList.Fon", "MIXED"}}, {}, "", {"mylist.fon"}, "MIXED",
       "MyList.Fon "},
      {"two match alike, neither exactly", {{"mylist.fon", "SMALL"}, {"MYLIST.FON", "CAPITAL"}}, {},
       "", {"MyList.fon"}, nullptr},
      {"KOLTER names one of two folders", {{"kd/KOLTER.FON", "SMALL KD"}, {"KD/KOLTER.FON", "CAPITAL KD"}},
       {"kd", "KD"}, "kd", {}, "SMALL KD"},
      {"a bare name in the KOLTER folder spelt so",
       {{"kd/MYLIST.FON", "SMALL KD"}, {"KD/MYLIST.FON", "CAPITAL KD"}}, {"kd", "KD"}, "kd",
       {"MYLIST"}, "SMALL KD"},
      {"KOLTER with an accent", {{"caf\xC3\xA9/KOLTER.FON", "CAFE"}}, {"caf\xC3\xA9"},
       "caf\xC3\xA9", {}, "CAFE", "@/caf\x82/KOLTER.FON"},
      {"a folder code page 437 cannot hold", {{cyr + "/BOARDS.FON", "BOARDS"}}, {}, "",
       {"@/" + cyr + "/BOARDS"}, "BOARDS", "@/" + std::string(8, '?') + "/BOARDS.FON"},
      {"KOLTER so", {{cyr + "/KOLTER.FON", "IN KOLTER"}}, {cyr}, cyr, {}, "IN KOLTER"},
      {"the program's folder so", {{cyr + "/BOARDS.FON", "BESIDE DRX"}}, {}, "", {"BOARDS"},
       "BESIDE DRX", "@/" + std::string(8, '?') + "/BOARDS.FON", cyr},
      {"PATH so", {{cyr + "/BOARDS.FON", "ON PATH"}}, {}, "", {"BOARDS"}, "ON PATH", "", "bin",
       // clang-format on
       "/nowhere:@/" + cyr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramHarness h;
    const std::string at = h.dir().str();
    auto expand = [&](std::string text) {
      for (std::size_t i; (i = text.find('@')) != std::string::npos;) text.replace(i, 1, at);
      return text;
    };
    for (const auto& [file, entry] : c.fons) h.WriteFon(file, {Record(entry)});
    for (const std::string& folder : c.exes) h.WriteFile(folder + "/KOLTER.EXE", "MZ");
    if (!c.kolter.empty()) h.SetEnv("KOLTER", at + "/" + c.kolter);
    if (!c.path.empty()) h.SetEnv("PATH", expand(c.path));
    h.host.SetProgramDir(at + "/" + c.programDir);
    std::vector<std::string> args;
    for (const std::string& a : c.args) args.push_back(expand(a));
    h.Run(args, "{Esc}{Esc}");
    if (c.loaded) {
      EXPECT_EQ(Loaded(h), c.loaded);
      EXPECT_TRUE(h.messages.empty());
      if (!c.shown.empty()) {
        const std::string shown = expand(c.shown);
        EXPECT_EQ(h.program.dirs.Current().displayName.View().substr(0, shown.size()), shown);
      }
    } else {
      EXPECT_EQ(h.messages, kFirstFonMissing);
    }
  }
}

// KOLTER.CNF and DRX.HLP come from a KOLTER folder whatever its name.
TEST(StartUp, KolterFilesFromAFolderWithAnAccent) {
  ProgramHarness h;
  const std::string kol = "caf\xC3\xA9";
  h.WriteFile(kol + "/KOLTER.CNF", Cnf());
  h.CopyFromBuild("DRX.HLP", kol + "/DRX.HLP");
  h.WriteFon("KOLTER.FON", {Record("HERE")});
  h.SetEnv("KOLTER", h.dir().str() + "/" + kol);
  h.Run();
  EXPECT_TRUE(h.messages.empty());
  EXPECT_EQ(h.program.colours[PromptColour], 0x1E);
  EXPECT_TRUE(h.program.help.helpAvailable);
}

TEST(StartUp, DosStyleFolderNamesGetKolterFon) {
  for (std::string_view drive : {"", "C:"}) {
    SCOPED_TRACE(drive);
    ProgramHarness h;
    h.WriteFon("FON/KOLTER.FON", {Record("FOLDER")});
    h.Run({DosName(h.dir().path() / "fon", drive) + "\\"});
    EXPECT_EQ(Loaded(h), "FOLDER");
  }
  ProgramHarness h;  // a host path without the trailing separator, and "."
  h.WriteFon("kolter.fon", {Record("DOT")});
  h.Run({"."});
  EXPECT_EQ(Loaded(h), "DOT");
}

TEST(StartUp, SwitchesAndNameTogether) {
  ProgramHarness h;
  h.WriteFile("KOLTER.CNF", Cnf());
  h.WriteFon("MYLIST.FON", {Record("MINE")});
  h.WriteFon("KOLTER.FON", {Record("DEFAULT")});
  h.Run({"/q", "-b", "mylist"});
  EXPECT_EQ(Loaded(h), "MINE");
  EXPECT_TRUE(h.program.config.soundOff);
  EXPECT_EQ(h.program.colours[PromptColour], 0x0F);  // white on black over the file's
  EXPECT_EQ(h.program.colours[NormalColour], 0x07);
  EXPECT_EQ(h.program.colours[BarColour], 0x70);
  EXPECT_FALSE(h.program.dumpAtExit);
}

TEST(StartUp, ColourSwitchesOverrideTheConfiguration) {
  struct Case {
    std::vector<std::string> args;
    std::uint8_t prompt, normal, bar;
  };
  const Case cases[] = {
      {{}, 0x1E, 0x13, 0x30},
      {{"/B"}, 0x0F, 0x07, 0x70},
      {{"-c", "/b"}, 0x1F, 0x17, 0x71},  // /C is applied after /B
  };
  for (const Case& c : cases) {
    ProgramHarness h;
    h.WriteFile("KOLTER.CNF", Cnf());
    h.WriteFon("KOLTER.FON", {Record("A")});
    h.Run(c.args);
    EXPECT_EQ(h.program.colours[PromptColour], c.prompt);
    EXPECT_EQ(h.program.colours[NormalColour], c.normal);
    EXPECT_EQ(h.program.colours[BarColour], c.bar);
  }
}

TEST(StartUp, NamesOnTheCommandLine) {
  struct Case {
    std::vector<std::string> args;
    const char* loaded;  // entry 1 of the file loaded; nullptr: none
  };
  const Case cases[] = {
      {{"one", "two"}, "ONE"},     // the first is shown, the second beside it
      {{"/X"}, "DEFAULT"},         // an unknown switch changes nothing
      {{"two.txt"}, "TWO"},        // the extension is always FON
      {{"/"}, nullptr},            // a name: the root's KOLTER.FON
      {{"\xE2\x82\xAC"}, "EURO"},  // any name the host can hold
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    ProgramHarness h;
    h.WriteFon("KOLTER.FON", {Record("DEFAULT")});
    h.WriteFon("ONE.FON", {Record("ONE")});
    h.WriteFon("TWO.FON", {Record("TWO")});
    h.WriteFon("\xE2\x82\xAC.FON", {Record("EURO")});
    const int code = h.Run(c.args, c.loaded ? "" : "n{Esc}{Esc}");
    if (c.loaded) {
      EXPECT_EQ(Loaded(h), c.loaded);
    } else {
      EXPECT_EQ(h.messages, kFirstFonMissing);
      EXPECT_EQ(code, kExitNoFirstDirectory);
    }
  }
}

TEST(StartUp, FirstDirectoryMissingEndsAfterFonNotFoundAndFirstFonNotLoaded) {
  ProgramHarness h;
  const auto before = h.Files();
  const int code = h.Run({}, "n{Esc}{Esc}");
  EXPECT_EQ(code, kExitNoFirstDirectory);
  EXPECT_EQ(h.messages, kFirstFonMissing);
  EXPECT_EQ(h.Files(), before);  // nothing written
  EXPECT_TRUE(h.output().empty());
}

TEST(StartUp, ConfigurationWarnings) {
  struct Case {
    std::string cnf;
    std::vector<Message> messages;
  };
  const Case cases[] = {
      {Cnf("4.1"), {Message::ConfigTooOld}},
      {Cnf("4.2").substr(0, 3071), {Message::ConfigWrongSize}},
      {Cnf("4.2"), {}},
  };
  for (const Case& c : cases) {
    ProgramHarness h;
    h.WriteFile("KOLTER.CNF", c.cnf);
    h.WriteFon("KOLTER.FON", {Record("A")});
    std::string keys;
    for (std::size_t i = 0; i < c.messages.size(); ++i) keys += "{Esc}";
    h.Run({}, keys);
    EXPECT_EQ(h.messages, c.messages);
    EXPECT_NE(h.program.dirs.currentFon, nullptr);  // start-up goes on
  }
}

// What start-up takes from a file it read beyond the settings themselves:
// the backdrop as the screen's colour (the sign-on shows in it), the
// exploding windows, and the date columns of the file's picture.
TEST(StartUp, TheConfigurationColoursTheScreenAndLaysOutTheDates) {
  struct Case {
    std::uint8_t backdrop;
    bool explode;
    const char* picture;
    std::uint8_t firstDateCharSet;  // of the first date column, 49
  };
  for (const Case& c : {Case{0x31, true, "yyyy.mm.dd", 17}, Case{0x4E, false, "dd.mm.yy", 16}}) {
    SCOPED_TRACE(c.picture);
    std::string cnf = Cnf("4.1");  // too old: its warning shows over the sign-on
    cnf[53] = static_cast<char>(c.backdrop);
    cnf[859] = c.explode ? 1 : 0;
    cnf[883] = '.';
    cnf[2757] = static_cast<char>(std::string_view(c.picture).size());
    cnf.replace(2758, std::string_view(c.picture).size(), c.picture);
    ProgramHarness h;
    h.WriteFile("KOLTER.CNF", cnf);
    h.WriteFon("KOLTER.FON", {Record("A")});
    Cell corner{};
    test::WaitSteps steps(h.terminal);
    steps.Then([&] { corner = h.program.term.screen.At(1, 1); }, "{Esc}");
    h.Run();
    EXPECT_EQ(h.messages, std::vector<Message>{Message::ConfigTooOld});
    EXPECT_EQ(corner, (Cell{0xB1, c.backdrop}));
    EXPECT_EQ(h.program.toolkit.windowOptions.explode, c.explode);
    EXPECT_EQ(h.program.config.dateFormat.View(), c.picture);
    EXPECT_EQ(h.program.editor.columnMap[1][49].charSet, c.firstDateCharSet);
  }
}

TEST(StartUp, BundledSampleLoadsWithItsSettings) {
  ProgramHarness h;
  h.CopyFromBuild("KOLTER.FON", "kol/KOLTER.FON");
  h.CopyFromBuild("KOLTER.CNF", "kol/KOLTER.CNF");
  h.CopyFromBuild("DRX.HLP", "kol/DRX.HLP");
  h.SetEnv("KOLTER", (h.dir().path() / "kol").string());
  h.Run({h.dir().path().string() + "/kol/kolter"}, "XY");
  EXPECT_TRUE(h.messages.empty());
  EXPECT_FALSE(Loaded(h).empty());
  EXPECT_FALSE(h.program.config.versionTooOld);
}

// A key pressed while the sign-on shows goes straight on to the main
// screen, where it is read as usual: X, then Y to the question, ends DRX.
TEST(StartUp, AKeyDuringTheSignOnEndsItsWait) {
  ProgramHarness h;
  h.WriteFon("KOLTER.FON", {Record("ALPHA")});
  h.terminal.typedAtStart = true;
  EXPECT_EQ(h.Run({}, "Xy"), 0);
  const std::vector<int>& sleeps = h.host.clock.sleeps;
  EXPECT_EQ(std::count(sleeps.begin(), sleeps.end(), 1000), 0);

  ProgramHarness waited;
  waited.WriteFon("KOLTER.FON", {Record("ALPHA")});
  EXPECT_EQ(waited.Run({}, "Xy"), 0);
  const std::vector<int>& full = waited.host.clock.sleeps;
  EXPECT_EQ(std::count(full.begin(), full.end(), 1000), 1);
}

TEST(StartUp, ShortScreenWarnsAndGoesOn) {
  ProgramHarness h(23);
  h.WriteFon("KOLTER.FON", {Record("A")});
  h.Run({}, "{Esc}");
  EXPECT_EQ(h.messages, std::vector<Message>{Message::ScreenTooShort});
  EXPECT_NE(h.program.dirs.currentFon, nullptr);
}

TEST(StartUp, NarrowScreenWarnsAndGoesOn) {
  const struct {
    int rows, columns;
    std::vector<Message> messages;
  } cases[] = {
      // A narrow terminal gets the size notice of the main loop, not a message.
      {25, 70, {}}, {25, 79, {}}, {23, 40, {Message::ScreenTooShort}},
      {24, 80, {}}, {25, 80, {}}, {50, 132, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.rows));
    ProgramHarness h(c.rows);
    h.terminal.columns = c.columns;
    h.WriteFon("KOLTER.FON", {Record("ALPHA")});
    std::string keys;
    for (std::size_t i = 0; i < c.messages.size(); ++i) keys += "{Esc}";
    h.Run({}, keys);
    EXPECT_EQ(h.messages, c.messages);
    ASSERT_NE(h.program.dirs.currentFon, nullptr);  // start-up goes on
    if (c.columns < 80)
      EXPECT_TRUE(h.program.screen.sizeNoticeShown);
    else
      EXPECT_EQ(h.Row(5, 8, 5), "ALPHA");
  }
}

}  // namespace
}  // namespace drx
