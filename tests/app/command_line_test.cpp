// The command line: switches, file names, this host's reading of "/", and
// the options that print and end before the terminal is touched.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"

namespace drx {
namespace {

TEST(CommandLine, SwitchesAndNames) {
  struct Case {
    std::vector<std::string> args;
    std::string file;
    std::string switches;  // letters of the switches that are on
  };
  const Case cases[] = {
      {{}, "KOLTER.FON", ""},
      {{"mylist"}, "mylist", ""},  // names stay as spelt
      {{"/q", "-b", "mylist"}, "mylist", "BQ"},
      {{"first", "second"}, "second", ""},  // the last name wins
      {{"/X"}, "KOLTER.FON", ""},           // unknown letters mean nothing
      {{"/"}, "/", ""},                     // a lone "/" is a name
      {{"-"}, "-", ""},
      {{"-dump", "-Silent"}, "KOLTER.FON", "DS"},  // "-" switches: second letter only
      {{"/c", "/B", "/d", "/s", "/Q"}, "KOLTER.FON", "BCDQS"},
      {{"/home/me/list.fon"}, "/home/me/list.fon", ""},  // longer "/" arguments are paths
      {{"/bx"}, "/bx", ""},
      {{"C:\\FON\\"}, "C:\\FON\\", ""},
      // In the host's bytes, whatever code page 437 can hold.
      {{"caf\xC3\xA9"}, "caf\xC3\xA9", ""},
      {{"/home/\xD0\x97\xD0\xB0/B"}, "/home/\xD0\x97\xD0\xB0/B", ""},
      {{"\xE2\x82\xAC.fon"}, "\xE2\x82\xAC.fon", ""},
      {{"\xFF\xFE"}, "\xFF\xFE", ""},
      // "-" and one letter other than h and V keep the old rules.
      {{"-x", "-H", "-v", "-help", "-Version"}, "KOLTER.FON", ""},
      {{"/h", "/V", "/?"}, "KOLTER.FON", ""},
      // After "--" every argument is a name.
      {{"/q", "--", "-b"}, "-b", "Q"},
      {{"--", "/B"}, "/B", ""},
      {{"--", "--help"}, "--help", ""},
      {{"--", "--", "x"}, "x", ""},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (auto& a : c.args) joined += a + " ";
    SCOPED_TRACE(joined);
    const CommandLine line = ParseCommandLine(c.args);
    EXPECT_EQ(line.fonFileName, c.file);
    std::string on;
    if (line.blackAndWhite) on += 'B';
    if (line.whiteOnBlue) on += 'C';
    if (line.dump) on += 'D';
    if (line.quiet) on += 'Q';
    if (line.noRetrace) on += 'S';
    EXPECT_EQ(on, c.switches);
    EXPECT_FALSE(EndBeforeTerminal(line).has_value()) << "the editor runs";
  }
}

// Options that print and end: the exit code, and which stream gets what.
TEST(CommandLine, OptionsThatEndBeforeTheTerminal) {
  enum Prints { kHelp, kVersion, kRefusal };
  struct Case {
    std::vector<std::string> args;
    Prints prints;
    std::string refused = "";  // the option the refusal names
  };
  const Case cases[] = {
      {{"--help"}, kHelp},
      {{"-h"}, kHelp},
      {{"--version"}, kVersion},
      {{"-V"}, kVersion},
      {{"mylist", "/q", "--version"}, kVersion},
      {{"--version", "-h"}, kHelp},  // help tells more than the version
      {{"--bogus"}, kRefusal, "--bogus"},
      {{"--colour"}, kRefusal, "--colour"},
      {{"--HELP"}, kRefusal, "--HELP"},
      {{"--help=all"}, kRefusal, "--help=all"},
      {{"--vers"}, kRefusal, "--vers"},  // no abbreviations
      // A mistake is told of whatever else is asked for: the first one.
      {{"--help", "--bogus"}, kRefusal, "--bogus"},
      {{"/q", "--colour", "--bogus", "mylist"}, kRefusal, "--colour"},
      {{"-V", "--", "--bogus"}, kVersion},
      // Bytes that would act on the terminal are shown, not sent.
      {{"--\x1B[2J\x07"}, kRefusal, "--\\x1B[2J\\x07"},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (auto& a : c.args) joined += a + " ";
    SCOPED_TRACE(joined);
    const std::optional<EarlyEnd> end = EndBeforeTerminal(ParseCommandLine(c.args));
    ASSERT_TRUE(end.has_value());
    switch (c.prints) {
      case kHelp:
        EXPECT_EQ(end->exitCode, 0);
        EXPECT_EQ(end->standardOutput.rfind("Usage: drx [FILE]", 0), 0u) << end->standardOutput;
        EXPECT_EQ(end->standardError, "");
        break;
      case kVersion:
        EXPECT_EQ(end->exitCode, 0);
        EXPECT_EQ(end->standardOutput, "drx " DRX_PACKAGE_VERSION " (DRX 4.2\xC3\x9F 5-13-90)\n");
        EXPECT_EQ(end->standardError, "");
        break;
      case kRefusal:
        EXPECT_EQ(end->exitCode, 2);
        EXPECT_EQ(end->standardOutput, "");
        EXPECT_EQ(end->standardError,
                  "drx: unknown option '" + c.refused + "'; try 'drx --help'\n");
        break;
    }
  }
}

// The help is the whole story of the options, and says where the rest is.
TEST(CommandLine, HelpNamesEveryOptionAndTheManualPage) {
  const std::string help = HelpText();
  for (const char* part :
       {"/B", "/C", "/D", "/Q", "/S", "-h, --help", "-V, --version", "  --  ", "drx(1)"})
    EXPECT_NE(help.find(part), std::string::npos) << part;
  for (std::size_t at = 0, next; at < help.size(); at = next + 1) {
    next = help.find('\n', at);
    EXPECT_LE(next - at, 79u) << "a line wider than a terminal: " << help.substr(at, next - at);
  }
}

}  // namespace
}  // namespace drx
