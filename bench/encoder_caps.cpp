// The ideal encoder's vocabulary: a terminal's terminfo entry (through the
// tinfo library), or the standard sequences.
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench/ideal_encoder.h"
#include "host/terminfo.h"

// The terminfo header defines a macro for every capability name: last.
#include <curses.h>
#include <term.h>

namespace drx::bench {
namespace {

// Builds the set of byte strings the ideal encoder may choose from when it moves the cursor,
// erases or changes the cursor's visibility. One route asks terminfo, the other writes fixed ANSI
// sequences, and both end in TakeFeatures so that the same feature decisions apply to either.
// Cursor sequences pass through Shortest, because the encoder compares candidates by length. An
// empty string or table entry means the move cannot be used, and the encoder then looks for
// another.
constexpr int kCols = EncoderCaps::kColumns;
constexpr int kRows = EncoderCaps::kMaxRows;

// A cursor function's parameters of 1 are its defaults and may go:
// "ESC [ 1 ; 5 H" is "ESC [ ; 5 H", "ESC [ 1 C" is "ESC [ C".
std::string Shortest(const std::string& s) {
  // Anything but a plain CSI sequence with one of the listed final bytes comes back unchanged, as
  // does one whose parameters hold more than digits and semicolons.
  if (s.size() < 3 || s[0] != '\x1b' || s[1] != '[') return s;
  const char final = s.back();
  if (!std::strchr("ABCDGHdf`Xb", final)) return s;
  const std::string params = s.substr(2, s.size() - 3);
  if (params.find_first_not_of("0123456789;") != std::string::npos) return s;
  std::vector<std::string> p;
  std::size_t from = 0;
  for (;;) {
    const std::size_t semi = params.find(';', from);
    p.push_back(params.substr(from, semi == std::string::npos ? std::string::npos : semi - from));
    if (semi == std::string::npos) break;
    from = semi + 1;
  }
  while (!p.empty() && (p.back() == "1" || p.back().empty())) p.pop_back();
  // Trailing defaults are gone by now, and a 1 further forward becomes empty but keeps its
  // semicolon, so the later parameters stay in place: "5;1" gives "5", "1;1" gives nothing.
  std::string out = "\x1b[";
  for (std::size_t i = 0; i < p.size(); ++i) {
    if (i) out += ';';
    if (p[i] != "1") out += p[i];
  }
  return out + final;
}

std::vector<std::string> Table(int n, const std::function<std::string(int)>& f) {
  // Entry i holds the string for parameter i, so entry 0 is left empty.
  std::vector<std::string> t(static_cast<std::size_t>(n) + 1);
  for (int i = 1; i <= n; ++i) t[static_cast<std::size_t>(i)] = Shortest(f(i));
  return t;
}

std::string Csi(int n, char final) { return "\x1b[" + std::to_string(n) + final; }

// What the program decided it may use, the same for both sources.
void TakeFeatures(EncoderCaps& caps, const TerminalFeatures& f) {
  caps.eraseChars = f.erase && f.eraseChars;
  caps.repeat = f.repeat;
  caps.utf8 = f.utf8;
  // With UTF-8 the line glyphs are sent as characters of their own, so no switch of character set
  // is offered.
  caps.lineDrawing = f.utf8 || !f.lineDrawing.Usable() ? LineDrawing{} : f.lineDrawing;
  caps.cursorShapes = f.cursorShapes;
}

std::string Param(const std::string& cap, int a) {
  if (cap.empty()) return "";
  // tiparm returns a buffer that its next call may reuse, so the result is copied into a string at
  // once.
  const char* s = tiparm(cap.c_str(), a);
  return s ? Shortest(s) : "";
}

std::string Param(const std::string& cap, int a, int b) {
  if (cap.empty()) return "";
  const char* s = tiparm(cap.c_str(), a, b);
  return s ? Shortest(s) : "";
}

}  // namespace

std::optional<EncoderCaps> EncoderCaps::FromTerminfo(const std::string& term,
                                                     const TerminalFeatures& features) {
  // setupterm replaces the global cur_term, so the caller's is kept here and put back once the
  // last capability has been read.
  TERMINAL* const before = cur_term;
  int result = 0;
  if (setupterm(term.c_str(), STDOUT_FILENO, &result) != OK) return std::nullopt;
  EncoderCaps caps;
  caps.carriageReturn = TerminfoString("cr");
  caps.home = Shortest(TerminfoString("home"));
  caps.up1 = Shortest(TerminfoString("cuu1"));
  caps.down1 = Shortest(TerminfoString("cud1"));
  caps.left1 = Shortest(TerminfoString("cub1"));
  caps.right1 = Shortest(TerminfoString("cuf1"));
  caps.reverseIndex = TerminfoString("ri");
  caps.index = TerminfoString("ind");
  const std::string cuu = TerminfoString("cuu"), cud = TerminfoString("cud"),
                    cub = TerminfoString("cub"), cuf = TerminfoString("cuf"),
                    hpa = TerminfoString("hpa"), vpa = TerminfoString("vpa"),
                    cup = TerminfoString("cup");
  // hpa, vpa and cup count from 0 in terminfo while the tables count from 1: column 5 asks for
  // parameter 4. The relative moves take their distance as it is.
  auto table = [](int n, const std::string& cap, bool zeroBased) {
    if (cap.empty()) return std::vector<std::string>{};
    return Table(n, [&](int i) { return Param(cap, zeroBased ? i - 1 : i); });
  };
  caps.up = table(kRows, cuu, false);
  caps.down = table(kRows, cud, false);
  caps.left = table(kCols, cub, false);
  caps.right = table(kCols, cuf, false);
  caps.column = table(kCols, hpa, true);
  caps.row = table(kRows, vpa, true);
  if (!cup.empty()) {
    caps.address.resize(static_cast<std::size_t>(kRows) * kCols);
    for (int r = 1; r <= kRows; ++r)
      for (int c = 1; c <= kCols; ++c)
        caps.address[static_cast<std::size_t>((r - 1) * kCols + c - 1)] = Param(cup, r - 1, c - 1);
  }
  // Erasing is in the current background only where the program decided
  // so; the whole screen as the program clears it.
  if (features.erase) {
    caps.eraseLine = Shortest(TerminfoString("el"));
    // The entry only shows that clearing is possible. The string sent is ED 2, which leaves the
    // cursor in place, and the encoder relies on that: after a clear it carries on from the old
    // position.
    if (!TerminfoString("clear").empty() || !TerminfoString("ed").empty())
      caps.clearScreen = "\x1b[2J";
  }
  // A missing or cancelled number is negative, so such a terminal counts as monochrome.
  const int colours = tigetnum("colors");
  caps.colour = colours >= 8;
  // The cursor is hidden and shown by DECTCEM where the entry's own
  // strings do it that way, else by those strings.
  const std::string civis = TerminfoString("civis"), cnorm = TerminfoString("cnorm");
  if (civis.find("\x1b[?25l") != std::string::npos) {
    caps.hideCursor = "\x1b[?25l";
    caps.showCursor = "\x1b[?25h";
  } else if (!civis.empty() && !cnorm.empty()) {
    caps.hideCursor = civis;
    caps.showCursor = cnorm;
  }
  TakeFeatures(caps, features);
  // set_curterm hands back the terminal set up above, which is freed here; the caller's is current
  // again.
  TERMINAL* const mine = set_curterm(before);
  del_curterm(mine);
  return caps;
}

EncoderCaps EncoderCaps::Standard(const TerminalFeatures& features, bool colour) {
  EncoderCaps caps;
  caps.carriageReturn = "\r";
  caps.home = "\x1b[H";
  caps.up1 = "\x1b[A";
  // A line feed must keep the column, since the encoder adds vertical and horizontal moves
  // independently; output that turns it into a carriage return and line feed would break this.
  caps.down1 = "\n";
  caps.left1 = "\b";
  caps.right1 = "\x1b[C";
  caps.reverseIndex = "\x1bM";
  caps.index = "\n";
  caps.up = Table(kRows, [](int n) { return Csi(n, 'A'); });
  caps.down = Table(kRows, [](int n) { return Csi(n, 'B'); });
  caps.left = Table(kCols, [](int n) { return Csi(n, 'D'); });
  caps.right = Table(kCols, [](int n) { return Csi(n, 'C'); });
  caps.column = Table(kCols, [](int n) { return Csi(n, 'G'); });
  caps.row = Table(kRows, [](int n) { return Csi(n, 'd'); });
  caps.address.resize(static_cast<std::size_t>(kRows) * kCols);
  for (int r = 1; r <= kRows; ++r)
    for (int c = 1; c <= kCols; ++c)
      caps.address[static_cast<std::size_t>((r - 1) * kCols + c - 1)] =
          Shortest("\x1b[" + std::to_string(r) + ";" + std::to_string(c) + "H");
  if (features.erase) {
    caps.eraseLine = "\x1b[K";
    caps.clearScreen = "\x1b[2J";
  }
  caps.colour = colour;
  caps.hideCursor = "\x1b[?25l";
  caps.showCursor = "\x1b[?25h";
  TakeFeatures(caps, features);
  return caps;
}

}  // namespace drx::bench
