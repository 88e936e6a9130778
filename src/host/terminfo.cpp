#include "host/terminfo.h"

#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <string>

#include "base/display_escape.h"

// The terminfo library's header defines a macro for every capability name:
// it comes last, and only this file includes it.
#include <curses.h>
#include <term.h>

namespace drx {

// tigetstr answers (char*)-1 for a name that is not a string capability
// and null for one the entry lacks. The strings are sent as they are, so
// the delays some entries ask for ("$<5>", for tputs) are left out.
std::string TerminfoString(const char* name) {
  char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return "";
  std::string s = value;
  for (std::size_t at = s.find("$<"); at != std::string::npos; at = s.find("$<", at)) {
    const std::size_t close = s.find('>', at);
    if (close == std::string::npos) break;
    s.erase(at, close - at + 1);
  }
  return s;
}

namespace {

bool FlagCap(const char* name) { return tigetflag(name) > 0; }

// -1 for a number the entry lacks (and -2 for a name that is none).
int NumberCap(const char* name) { return tigetnum(name); }

}  // namespace

TerminfoEntry ReadTerminfo(const char* term) {
  TerminfoEntry entry;
  if (term == nullptr || *term == '\0') {
    entry.status = TerminfoEntry::NoTerm;
    return entry;
  }
  // Only the description is wanted: with a place for the result the
  // library prints nothing of its own, and it only reads the settings and
  // the size of the descriptor.
  int result = 0;
  TERMINAL* const before = cur_term;
  if (setupterm(term, STDOUT_FILENO, &result) != OK) {
    entry.status = result == 1 ? TerminfoEntry::Hardcopy : TerminfoEntry::NotFound;
    return entry;
  }
  TerminfoAnswers& a = entry.answers;
  a.cursorAddress = !TerminfoString("cup").empty();
  a.repeat = !TerminfoString("rep").empty();
  a.eraseChars = !TerminfoString("ech").empty();
  a.backColourErase = FlagCap("bce");
  a.cursorShapes = !TerminfoString("Ss").empty();
  a.alternateScreen = !TerminfoString("smcup").empty();
  a.cursorReport = !TerminfoString("u7").empty();
  a.acsc = TerminfoString("acsc");
  a.smacs = TerminfoString("smacs");
  a.rmacs = TerminfoString("rmacs");
  a.enacs = TerminfoString("enacs");
  a.colours = NumberCap("colors");
  // The motions only in the forms the renderer sends them.
  a.columnAddress = TerminfoString("hpa") == "\x1b[%i%p1%dG";
  a.rowAddress = TerminfoString("vpa") == "\x1b[%i%p1%dd";
  a.backspace = TerminfoString("cub1") == "\b";
  a.reverseIndex = TerminfoString("ri") == "\x1bM";
  a.scrollRegion = TerminfoString("csr") == "\x1b[%i%p1%d;%p2%dr";
  // A hardcopy terminal may still have an entry; it is refused all the same.
  entry.status = FlagCap("hc") ? TerminfoEntry::Hardcopy : TerminfoEntry::Found;
  TERMINAL* const mine = set_curterm(before);
  del_curterm(mine);
  return entry;
}

TerminfoAnswers AsTmuxDoes(TerminfoAnswers answers) {
  answers.backColourErase = true;
  answers.eraseChars = true;
  answers.repeat = true;
  answers.columnAddress = answers.rowAddress = answers.backspace = answers.reverseIndex =
      answers.scrollRegion = true;
  return answers;
}

std::string TerminalRefusal(const char* term, const TerminfoEntry& entry) {
  // TERM comes from outside: it must not act on the terminal it names.
  const std::string name = EscapeForDisplay(term ? term : "", LocaleIsUtf8());
  switch (entry.status) {
    case TerminfoEntry::NoTerm: return "drx: TERM is not set; DRX needs a full-screen terminal\n";
    case TerminfoEntry::NotFound:
      return "drx: TERM=" + name + " is unknown to terminfo; DRX needs a full-screen terminal\n";
    case TerminfoEntry::Hardcopy:
      return "drx: TERM=" + name + " is a hardcopy terminal; DRX needs a screen\n";
    case TerminfoEntry::Found: break;
  }
  if (!entry.answers.cursorAddress)
    return "drx: TERM=" + name + " cannot move the cursor; DRX needs a full-screen terminal\n";
  return "";
}

bool IsUtf8Codeset(std::string_view codeset) {
  std::string folded;
  for (char c : codeset) {
    if (c == '-' || c == '_') continue;
    folded += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return folded == "UTF8";
}

bool LocaleNameIsUtf8(std::string_view name) {
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) return false;
  const std::string_view codeset = name.substr(dot + 1);
  return IsUtf8Codeset(codeset.substr(0, codeset.find('@')));
}

bool LocaleIsUtf8() {
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  const std::string saved = current ? current : "C";
  if (std::setlocale(LC_CTYPE, "") == nullptr) {
    // A locale that is not installed: what its name asks for, from the
    // variable that would have chosen it.
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
      const char* value = std::getenv(variable);
      if (value && *value) return LocaleNameIsUtf8(value);
    }
    return false;
  }
  const bool utf8 = IsUtf8Codeset(nl_langinfo(CODESET));
  std::setlocale(LC_CTYPE, saved.c_str());
  return utf8;
}

}  // namespace drx
