/*
 * Checks what is learned about a terminal from its terminfo entry, and about the character set
 * from the locale variables. The terminfo fixture compiles its own entries and points TERMINFO at
 * them, so the expected answers do not hang on the system's database. Those answers are compared
 * whole, and the same lookup feeds the refusal messages. The locale tests need no fixture: they
 * change the environment for one row at a time and put it back afterwards.
 */
#include "host/terminfo.h"

#include <stdlib.h>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>

#include "support/fake_host.h"

namespace drx {
namespace {

// Sets an environment variable (null: unsets it) for a scope.
class ScopedEnv {
 public:
  // The old value is copied before anything changes, because setenv and unsetenv may invalidate
  // the pointer getenv returned.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  // A variable that was unset before is unset again, not left empty, since programs can tell the
  // two apart.
  ~ScopedEnv() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }
  // A copy would restore the variable a second time, perhaps over a newer value.
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  // Only the pointer is kept, so the name must outlive the object; the callers here pass literals.
  const char* name_;
  // Empty means the variable was not set; a variable set to "" is held as an empty string.
  std::optional<std::string> old_;
};

// Terminal descriptions of our own, compiled with the terminfo compiler
// into a folder of their own.
constexpr const char* kEntries = R"(drx-full|a terminal with everything DRX uses,
	am, bce, colors#8, cols#80, lines#25,
	cup=\E[%i%p1%d;%p2%dH, ech=\E[%p1%dX, el=\E[K,
	rep=%p1%c\E[%p2%{1}%-%db, smcup=\E[?1049h, rmcup=\E[?1049l,
	u6=\E[%i%d;%dR, u7=\E[6n,
	acsc=``aaffggjjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~,
	smacs=\E(0, rmacs=\E(B, Ss=\E[%p1%d q, Se=\E[2 q,
drx-norep|the same without REP,
	rep@, use=drx-full,
drx-plain|cursor addressing and little else, with delays for tputs,
	am, cols#80, lines#24, cup=\E[%i%p1%d;%p2%dH$<5>, smacs=^N$<2/>, rmacs=^O,
	enacs=\E(B\E)0, acsc=qqxxllkkmmjj,
drx-glass|a screen that cannot move its cursor,
	am, cols#80, lines#24, bel=^G, cr=\r, cud1=\n,
drx-paper|a terminal that prints on paper,
	hc, os, cols#72,
)";

class TerminfoTest : public ::testing::Test {
 protected:
  // Compiles the entries and only then redirects TERMINFO, so a skipped test leaves the
  // environment alone.
  void SetUp() override {
    const std::string source = dir.Write("entries.src", kEntries).string();
    // Without -x, tic would not keep Ss and Se, which are extended names and not standard
    // capabilities. The quotes let the folder's path hold spaces.
    const std::string command = "tic -x -o '" + dir.str() + "/db' '" + source + "' >/dev/null 2>&1";
    if (std::system(("mkdir -p '" + dir.str() + "/db' && " + command).c_str()) != 0)
      GTEST_SKIP() << "the terminfo compiler (tic) is not available";
    // Built in place because ScopedEnv cannot be copied.
    terminfo.emplace("TERMINFO", (dir.str() + "/db").c_str());
  }
  // Declared before the variable that points into it, so it is destroyed after TERMINFO has been
  // restored.
  test::TempDir dir;
  std::optional<ScopedEnv> terminfo;
};

TEST_F(TerminfoTest, TheEntryTellsWhatTheTerminalHas) {
  const TerminfoEntry full = ReadTerminfo("drx-full");
  ASSERT_EQ(full.status, TerminfoEntry::Found);
  // The colours are left at their default, which must therefore equal what the reader gives for
  // colors#8.
  TerminfoAnswers want;
  want.cursorAddress = want.repeat = want.eraseChars = want.backColourErase = want.cursorShapes =
      want.alternateScreen = want.cursorReport = true;
  want.acsc = "``aaffggjjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";
  want.smacs = "\x1b(0";
  want.rmacs = "\x1b(B";
  EXPECT_EQ(full.answers, want);

  // The entry cancels rep and inherits the rest through use=, so exactly one answer may differ.
  TerminfoAnswers norep = want;
  norep.repeat = false;
  EXPECT_EQ(ReadTerminfo("drx-norep").answers, norep);

  // No colours: a monochrome terminal.
  TerminfoAnswers plain;
  // terminfo reports an absent number as -1.
  plain.colours = -1;
  plain.cursorAddress = true;
  plain.acsc = "qqxxllkkmmjj";
  // The entry has smacs=^N$<2/>; the delay is meant for tputs, so only the byte 0x0E may remain.
  plain.smacs = "\x0e";
  plain.rmacs = "\x0f";
  plain.enacs = "\x1b(B\x1b)0";
  EXPECT_EQ(ReadTerminfo("drx-plain").answers, plain);
}

// A terminal DRX cannot drive gets one line saying why; the others none.
TEST_F(TerminfoTest, ATerminalThatCannotMoveItsCursorIsRefused) {
  struct Row {
    const char* term;
    const char* line;
  } rows[] = {
      {"drx-full", ""},
      {"drx-plain", ""},
      {"drx-glass",
       "drx: TERM=drx-glass cannot move the cursor; DRX needs a full-screen terminal\n"},
      {"dumb", "drx: TERM=dumb cannot move the cursor; DRX needs a full-screen terminal\n"},
      {"drx-paper", "drx: TERM=drx-paper is a hardcopy terminal; DRX needs a screen\n"},
      {"drx-nonesuch",
       "drx: TERM=drx-nonesuch is unknown to terminfo; DRX needs a full-screen terminal\n"},
      {"", "drx: TERM is not set; DRX needs a full-screen terminal\n"},
      {"x\x1b[2J\x9b",
       "drx: TERM=x\\x1B[2J\\x9B is unknown to terminfo; DRX needs a full-screen terminal\n"},
      {nullptr, "drx: TERM is not set; DRX needs a full-screen terminal\n"},
  };
  // An unset TERM and an empty one must give the same line, and control bytes in a name come out
  // as \x1B or \x9B so that the message cannot drive the terminal.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.term ? r.term : "(unset)");
    EXPECT_EQ(TerminalRefusal(r.term, ReadTerminfo(r.term)), r.line);
  }
}

TEST(Terminfo, TmuxErasesAndRepeatsWhateverItsEntrySays) {
  // Starts without erase or repeat, so the three answers checked first can only come from
  // AsTmuxDoes; the cursor report shows that an answer already there survives.
  TerminfoAnswers screen;
  screen.cursorAddress = screen.cursorReport = true;
  const TerminfoAnswers tmux = AsTmuxDoes(screen);
  EXPECT_TRUE(tmux.backColourErase);
  EXPECT_TRUE(tmux.eraseChars);
  EXPECT_TRUE(tmux.repeat);
  EXPECT_TRUE(tmux.cursorReport);
}

TEST(Locale, WhichNamesAreUtf8) {
  struct Row {
    const char* name;
    bool utf8;
  } codesets[] = {
      {"UTF-8", true},           {"utf8", true},        {"UTF8", true}, {"utf-8", true},
      {"ANSI_X3.4-1968", false}, {"ISO-8859-1", false}, {"", false},    {"UTF-16", false},
  };
  // Case and the hyphen do not matter, but the number does: UTF-16 is refused.
  for (const Row& r : codesets) EXPECT_EQ(IsUtf8Codeset(r.name), r.utf8) << r.name;
  Row names[] = {
      {"en_GB.UTF-8", true}, {"C.UTF-8", true}, {"de_DE.utf8@euro", true},   {"C", false},
      {"POSIX", false},      {"en_US", false},  {"fr_FR.ISO-8859-1", false}, {"", false},
  };
  // What decides is the part after the dot, without a modifier: "de_DE.utf8@euro" counts as utf8,
  // while "en_US" names no set and is not UTF-8.
  for (const Row& r : names) EXPECT_EQ(LocaleNameIsUtf8(r.name), r.utf8) << r.name;
}

// The locale the environment chooses, as setlocale would; one that is not
// installed by what its name says. The program's own locale stays.
TEST(Locale, TheEnvironmentChoosesTheCharacterSet) {
  // Null leaves the variable unset. LC_ALL goes before LC_CTYPE, and that before LANG: in the
  // second row LC_ALL=C wins over LANG=C.UTF-8.
  struct Row {
    const char* lcAll;
    const char* lcCtype;
    const char* lang;
    bool utf8;
  } rows[] = {
      {"C.UTF-8", nullptr, nullptr, true},
      {"C", nullptr, "C.UTF-8", false},
      {nullptr, "C.UTF-8", "C", true},
      {nullptr, nullptr, "C", false},
      {nullptr, nullptr, "POSIX", false},
      {nullptr, nullptr, nullptr, false},
      {nullptr, nullptr, "xx_YY.UTF-8", true},         // not installed
      {nullptr, nullptr, "xx_YY.ISO-8859-15", false},  // not installed
  };
  // A null locale only asks. The answer is copied because later setlocale calls may overwrite its
  // buffer.
  const std::string before = std::setlocale(LC_CTYPE, nullptr);
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.lcAll ? r.lcAll : "-") + " " + (r.lcCtype ? r.lcCtype : "-") + " " +
                 (r.lang ? r.lang : "-"));
    // All three are set or unset for each row, so nothing from the tester's own environment can
    // decide the result.
    ScopedEnv all("LC_ALL", r.lcAll), ctype("LC_CTYPE", r.lcCtype), lang("LANG", r.lang);
    EXPECT_EQ(LocaleIsUtf8(), r.utf8);
    EXPECT_EQ(std::setlocale(LC_CTYPE, nullptr), before);
  }
}

}  // namespace
}  // namespace drx
