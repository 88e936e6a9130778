#pragma once
// The terminal's description in the terminfo database (through ncurses'
// tinfo library), and the locale's character set.
#include <string>
#include <string_view>

#include "terminal/terminal_features.h"

namespace drx {

struct TerminfoEntry {
  enum Status {
    Found,
    NoTerm,    // TERM is not set (or empty)
    NotFound,  // no entry of that name, or no database at all
    Hardcopy,  // the entry says it prints on paper
  };
  Status status = NotFound;
  TerminfoAnswers answers;
};

// The entry for the terminal type `term` (null: TERM is not set).
TerminfoEntry ReadTerminfo(const char* term);

// A string capability of the entry set up now (setupterm), without the
// delays ("$<5>") only tputs acts on; "" when the entry lacks it.
std::string TerminfoString(const char* name);

// tmux erases in the current background colour and carries out REP
// whatever TERM it was given, though its own entries and the screen ones
// leave bce, ech and rep out.
TerminfoAnswers AsTmuxDoes(TerminfoAnswers answers);

// The line (ending in a newline) that refuses a terminal DRX cannot drive:
// no TERM, an unknown type, a hardcopy terminal, or one that cannot move
// its cursor; empty for one it can.
std::string TerminalRefusal(const char* term, const TerminfoEntry& entry);

// Whether a codeset name (nl_langinfo(CODESET)) is UTF-8.
bool IsUtf8Codeset(std::string_view codeset);
// Whether a locale name ("en_GB.UTF-8", "de_DE.utf8@euro") names UTF-8.
bool LocaleNameIsUtf8(std::string_view name);
// Whether the locale the environment selects for characters (LC_ALL,
// LC_CTYPE, LANG) uses UTF-8; for one that is not installed, whether its
// name says UTF-8. The program's own locale is left as it was.
bool LocaleIsUtf8();

}  // namespace drx
