// The command line: switches, file names, and this host's reading of "/".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "startup/startup.h"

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
      {{"mylist"}, "MYLIST", ""},
      {{"/q", "-b", "mylist"}, "MYLIST", "BQ"},
      {{"first", "second"}, "SECOND", ""},              // the last name wins
      {{"/X"}, "KOLTER.FON", ""},                       // unknown letters mean nothing
      {{"/"}, "/", ""},                                 // a lone "/" is a name
      {{"-"}, "-", ""},
      {{"-dump", "-Silent"}, "KOLTER.FON", "DS"},       // "-" switches: second letter only
      {{"/c", "/B", "/d", "/s", "/Q"}, "KOLTER.FON", "BCDQS"},
      {{"/home/me/list.fon"}, "/HOME/ME/LIST.FON", ""},  // longer "/" arguments are paths
      {{"/bx"}, "/BX", ""},
      {{"C:\\FON\\"}, "C:\\FON\\", ""},
      {{"caf\xC3\xA9"}, "CAF\x90", ""},  // UTF-8 to code page 437, accents upper-cased
      {{"\xC3\xA4/q"}, "\x8E/Q", ""},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (auto& a : c.args) joined += a + " ";
    SCOPED_TRACE(joined);
    const CommandLine line = ParseCommandLine(c.args);
    EXPECT_EQ(line.fonFileName, c.file);
    EXPECT_FALSE(line.nameUnusable);
    std::string on;
    if (line.blackAndWhite) on += 'B';
    if (line.whiteOnBlue) on += 'C';
    if (line.dump) on += 'D';
    if (line.quiet) on += 'Q';
    if (line.noRetrace) on += 'S';
    EXPECT_EQ(on, c.switches);
    EXPECT_FALSE(line.help || line.version);
  }
}

TEST(CommandLine, NamesCodePage437CannotHold) {
  EXPECT_TRUE(ParseCommandLine({"\xE2\x82\xAC.fon"}).nameUnusable);  // the euro sign
  EXPECT_TRUE(ParseCommandLine({"\xFF\xFE"}).nameUnusable);          // not UTF-8
  // A later name that can be held replaces it.
  EXPECT_FALSE(ParseCommandLine({"\xE2\x82\xAC", "ok"}).nameUnusable);
}

TEST(CommandLine, HelpAndVersion) {
  EXPECT_TRUE(ParseCommandLine({"--help"}).help);
  EXPECT_TRUE(ParseCommandLine({"x", "--version"}).version);
  const CommandLine other = ParseCommandLine({"--HELP"});  // taken as a "-" switch
  EXPECT_FALSE(other.help);
  EXPECT_EQ(other.fonFileName, "KOLTER.FON");
}

}  // namespace
}  // namespace drx
