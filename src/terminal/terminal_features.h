#pragma once
// Which terminal features the renderer may use, decided from what the
// terminal's terminfo entry says, what the terminal itself answered, and
// whether the locale is UTF-8. The host reads terminfo and the locale; the
// decision is here, over plain values.
#include <string>

#include "terminal/terminal.h"

namespace drx {

// The capabilities of a terminfo entry that DRX looks at.
struct TerminfoAnswers {
  bool cursorAddress = false;    // cup: without it DRX cannot run
  bool repeat = false;           // rep
  bool eraseChars = false;       // ech
  bool backColourErase = false;  // bce
  bool cursorShapes = false;     // Ss (an extended capability)
  bool alternateScreen = false;  // smcup
  bool cursorReport = false;     // u7: the terminal answers CSI 6 n
  // hpa and vpa as CSI n G and CSI n d, cub1 as a backspace, ri as ESC M,
  // csr as CSI t ; b r: the forms the renderer sends.
  bool columnAddress = false, rowAddress = false, backspace = false, reverseIndex = false,
       scrollRegion = false;
  std::string acsc, smacs, rmacs, enacs;
  // colors: fewer than 8 is a monochrome terminal. The host gives 0 where
  // the user has asked for no colours (NO_COLOR).
  int colours = 8;
  bool operator==(const TerminfoAnswers&) const = default;
};

// REP only where terminfo offers it and the terminal has shown it: for
// every character when it repeated both a plain ASCII and another
// character, for ASCII only when it repeated that alone; asked for (once)
// while nothing is known. Erasing needs back-colour erase. Without a UTF-8
// locale only 7-bit bytes are sent, and REP, asked for the ASCII
// character alone, serves the ASCII stand-ins and the line-drawing set.
// A line-drawing set entered by designating it as G0 (ESC ( 0, left by
// ESC ( B) is designated once as G1 instead, and entered and left with SO
// and SI: one byte each. A terminal without colours is monochrome, and
// erases to plain cells whether or not it erases in colour.
TerminalFeatures DecideFeatures(const TerminfoAnswers& terminfo, const RepeatAnswers& answers,
                                bool utf8);

}  // namespace drx
