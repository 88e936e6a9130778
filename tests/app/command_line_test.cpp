// The command line: switches, file names, this host's reading of "/", and
// the options that print and end before the terminal is touched.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/exit_handler.h"
#include "base/display_escape.h"
#include "support/fake_host.h"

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
      {{"first", "second"}, "first", ""},  // the first is the one shown
      {{"/X"}, "KOLTER.FON", ""},          // unknown letters mean nothing
      {{"/"}, "/", ""},                    // a lone "/" is a name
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
      {{"--", "--", "x"}, "--", ""},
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

// One name is the directory shown, a second the one beside it; a third
// is a mistake, told of before the terminal is touched.
TEST(CommandLine, AtMostTwoNames) {
  struct Case {
    std::vector<std::string> args;
    std::string first;
    std::optional<std::string> second;
    bool refused;
  };
  const Case cases[] = {
      {{"a"}, "a", std::nullopt, false},
      {{"a", "/q", "b"}, "a", "b", false},
      {{"--", "-a", "/b"}, "-a", "/b", false},
      {{"a", "b", "c"}, "a", "b", true},
      {{"-q", "a", "--", "b", "c"}, "a", "b", true},
  };
  for (const Case& c : cases) {
    const CommandLine line = ParseCommandLine(c.args);
    EXPECT_EQ(line.fonFileName, c.first);
    EXPECT_EQ(line.secondFonFileName, c.second);
    const std::optional<EarlyEnd> end = EndBeforeTerminal(line);
    ASSERT_EQ(end.has_value(), c.refused) << c.args.size();
    if (!c.refused) continue;
    EXPECT_EQ(end->exitCode, 2);
    EXPECT_EQ(end->standardOutput, "");
    EXPECT_EQ(end->standardError,
              "drx: too many names: DRX holds two directories at most; try 'drx --help'\n");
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
      // Bytes that would act on the terminal are shown, not sent: C0, DEL,
      // C1 raw and in UTF-8, and bytes that are no UTF-8.
      {{"--\x1B[2J\x07"}, kRefusal, "--\\x1B[2J\\x07"},
      {{"--\x9B"
        "2J\x7F"},
       kRefusal,
       "--\\x9B2J\\x7F"},
      {{"--\xC2\x9B"
        "2J"},
       kRefusal,
       "--\\u009B2J"},
      {{"--caf\xC3\xA9\xFF"}, kRefusal, "--caf\xC3\xA9\\xFF"},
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
        EXPECT_EQ(end->standardOutput.rfind("Usage: drx [FILE [FILE2]]", 0), 0u)
            << end->standardOutput;
        EXPECT_EQ(end->standardError, "");
        break;
      case kVersion:
        EXPECT_EQ(end->exitCode, 0);
        EXPECT_EQ(end->standardOutput.substr(0, end->standardOutput.find('\n') + 1),
                  "drx " DRX_PACKAGE_VERSION " (DRX 4.2\xC3\x9F 5-13-90)\n");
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

// The choice of characters for the lines printed outside the screen, put
// back as it was after each test.
struct OutputCharacters {
  explicit OutputCharacters(bool utf8) { ChooseOutputCharacters(utf8); }
  ~OutputCharacters() { ChooseOutputCharacters(true); }
};

// --version in the GNU form: the release and the program's own version
// line, the copyright as LICENSE has it, the licence and no warranty; in a
// locale that is not UTF-8, ASCII only, there and in the failure report.
TEST(CommandLine, VersionInTheGnuFormAndAsciiOutsideUtf8) {
  std::ifstream license(DRX_SOURCE_DIR "/LICENSE");
  std::string copyright;
  while (std::getline(license, copyright) && copyright.rfind("Copyright ", 0) != 0) {
  }
  ASSERT_FALSE(copyright.empty());
  copyright.replace(copyright.find("(c)"), 3, "(C)");
  const std::string tail = copyright +
                           "\nLicense MIT: <https://opensource.org/licenses/MIT>.\n"
                           "This is free software: you are free to change and redistribute it.\n"
                           "There is NO WARRANTY, to the extent permitted by law.\n";
  for (const bool utf8 : {true, false}) {
    SCOPED_TRACE(utf8 ? "UTF-8" : "ASCII");
    const OutputCharacters chosen(utf8);
    const std::string line = utf8 ? "DRX 4.2\xC3\x9F 5-13-90" : "DRX 4.2B 5-13-90";
    EXPECT_EQ(VersionText(), "drx " DRX_PACKAGE_VERSION " (" + line + ")\n" + tail);
    ReportText report;
    AddFailureReport(report, 216, 0x12345678);
    const std::string_view text = report.View();
    EXPECT_NE(text.find("     " + line + "\n"), std::string::npos) << text;
    if (!utf8) {
      for (const char c : VersionText() + std::string(text))
        EXPECT_LT(static_cast<unsigned char>(c), 0x80u) << "not ASCII";
      // The refusal of an option holds no byte beyond ASCII either.
      const auto end = EndBeforeTerminal(ParseCommandLine({"--caf\xC3\xA9"}));
      ASSERT_TRUE(end.has_value());
      EXPECT_EQ(end->standardError, "drx: unknown option '--caf\\u00E9'; try 'drx --help'\n");
    }
  }
}

// One escape for every name and byte echoed to a terminal or stderr.
TEST(DisplayEscape, ControlBytesAndBrokenUtf8BecomeVisible) {
  struct Case {
    std::string bytes, utf8, ascii;
  };
  const Case cases[] = {
      {"plain name.FON", "plain name.FON", "plain name.FON"},
      {"C:\\FON\\A.FON", "C:\\FON\\A.FON", "C:\\FON\\A.FON"},  // backslashes stay
      {std::string("\x00\x01\x1B[31m\x7F", 8), "\\x00\\x01\\x1B[31m\\x7F",
       "\\x00\\x01\\x1B[31m\\x7F"},
      {"\x80\x9B\x9F", "\\x80\\x9B\\x9F", "\\x80\\x9B\\x9F"},  // raw C1
      {"\xC2\x80\xC2\x9B"
       "1m",
       "\\u0080\\u009B1m", "\\u0080\\u009B1m"},  // C1 in UTF-8
      {"caf\xC3\xA9 \xE2\x98\x83", "caf\xC3\xA9 \xE2\x98\x83", "caf\\u00E9 \\u2603"},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", "\\U0001F600"},
      {"\xE9t\xE9", "\\xE9t\\xE9", "\\xE9t\\xE9"},                           // Latin-1
      {"\xC0\xAF", "\\xC0\\xAF", "\\xC0\\xAF"},                              // overlong
      {"\xED\xA0\x80", "\\xED\\xA0\\x80", "\\xED\\xA0\\x80"},                // a surrogate
      {"\xE2\x98", "\\xE2\\x98", "\\xE2\\x98"},                              // cut short
      {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80", "\\xF4\\x90\\x80\\x80"},  // past U+10FFFF
      {"a\xE2\x80\xAE"
       "b",
       "a\\u202Eb", "a\\u202Eb"},  // a right-to-left override
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(EscapeForDisplay(c.bytes), c.utf8);
    EXPECT_EQ(EscapeForDisplay(c.bytes, /*utf8Output=*/false), c.ascii);
  }
}

// What the installed drx does when its output cannot be written: a full
// disk is an error (exit 2, one line on stderr), a reader that has gone
// ends the run quietly, as SIGPIPE does, even where SIGPIPE is ignored.
TEST(CommandLine, OutputThatCannotBeWritten) {
  test::TempDir dir;
  const std::string err = (dir.path() / "stderr").string();
  for (const char* option : {"--help", "--version"}) {
    SCOPED_TRACE(option);
    const std::string command =
        "'" DRX_BINARY_DIR "/drx' " + std::string(option) + " >/dev/full 2>'" + err + "'";
    const int rc = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 2) << rc;
    EXPECT_EQ(dir.Read("stderr"), "drx: standard output: cannot be written (" +
                                      std::string(std::strerror(ENOSPC)) + ")\n");

    for (const bool ignored : {false, true}) {
      SCOPED_TRACE(ignored ? "SIGPIPE ignored" : "SIGPIPE as it comes");
      int fds[2];
      ASSERT_EQ(pipe(fds), 0);
      close(fds[0]);  // nobody reads
      const pid_t pid = fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(errFd, STDERR_FILENO);
        signal(SIGPIPE, ignored ? SIG_IGN : SIG_DFL);
        execl(DRX_BINARY_DIR "/drx", "drx", option, static_cast<char*>(nullptr));
        _exit(127);
      }
      close(fds[1]);
      int status = 0;
      ASSERT_EQ(waitpid(pid, &status, 0), pid);
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) << status;
      EXPECT_EQ(dir.Read("stderr"), "");
    }
  }
}

}  // namespace
}  // namespace drx
