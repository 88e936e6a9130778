// The command line: switches, file names, and this host's reading of "/".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/startup.h"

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
      {{"mylist"}, "mylist", ""},                        // names stay as spelt
      {{"/q", "-b", "mylist"}, "mylist", "BQ"},
      {{"first", "second"}, "second", ""},              // the last name wins
      {{"/X"}, "KOLTER.FON", ""},                       // unknown letters mean nothing
      {{"/"}, "/", ""},                                 // a lone "/" is a name
      {{"-"}, "-", ""},
      {{"-dump", "-Silent"}, "KOLTER.FON", "DS"},       // "-" switches: second letter only
      {{"/c", "/B", "/d", "/s", "/Q"}, "KOLTER.FON", "BCDQS"},
      {{"/home/me/list.fon"}, "/home/me/list.fon", ""},  // longer "/" arguments are paths
      {{"/bx"}, "/bx", ""},
      {{"C:\\FON\\"}, "C:\\FON\\", ""},
      // In the host's bytes, whatever code page 437 can hold.
      {{"caf\xC3\xA9"}, "caf\xC3\xA9", ""},
      {{"/home/\xD0\x97\xD0\xB0/B"}, "/home/\xD0\x97\xD0\xB0/B", ""},
      {{"\xE2\x82\xAC.fon"}, "\xE2\x82\xAC.fon", ""},
      {{"\xFF\xFE"}, "\xFF\xFE", ""},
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
    EXPECT_FALSE(line.help || line.version);
  }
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
