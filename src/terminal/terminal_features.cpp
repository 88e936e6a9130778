/*
 * Works out the feature set from terminfo's answers, the locale's kind and the terminal's replies
 * about repeating. DecideFeatures keeps no state, so calling it with newer replies gives the
 * updated set.
 */
#include "terminal/terminal_features.h"

namespace drx {

char LineDrawing::Map(char vt100) const {
  // Steps by pairs; an odd last character is ignored.
  for (std::size_t i = 0; i + 1 < pairs.size(); i += 2)
    if (pairs[i] == vt100) return pairs[i + 1];
  return 0;
}

std::uint8_t EightBitCharset::ByteFor(char32_t ch) const {
  // A 0 in upper marks a byte without a character, so searching for it would return such a byte.
  if (ch == 0) return 0;
  for (std::size_t i = 0; i < upper.size(); ++i)
    if (upper[i] == ch) return static_cast<std::uint8_t>(0x80 + i);
  return 0;
}

TerminalFeatures DecideFeatures(const TerminfoAnswers& terminfo, const RepeatAnswers& answers,
                                bool utf8) {
  TerminalFeatures f;
  f.erase = terminfo.backColourErase;
  f.eraseChars = terminfo.backColourErase && terminfo.eraseChars;
  f.cursorShapes = terminfo.cursorShapes;
  f.alternateScreen = terminfo.alternateScreen;
  f.columnAddress = terminfo.columnAddress;
  f.rowAddress = terminfo.rowAddress;
  f.backspace = terminfo.backspace;
  f.reverseIndex = terminfo.reverseIndex;
  f.scrollRegion = terminfo.scrollRegion;
  f.utf8 = utf8;
  f.monochrome = terminfo.colours < 8;
  if (f.monochrome) {
    // No colour SGR is sent, so backColourErase does not matter here.
    f.erase = true;
    f.eraseChars = terminfo.eraseChars;
  }
  if (!utf8) {
    LineDrawing set{terminfo.acsc, terminfo.smacs, terminfo.rmacs, terminfo.enacs};
    // Loads the set into G1 once, through enable, so that each switch takes one byte (SO or SI)
    // instead of three.
    if (set.enter == "\x1b(0" && set.exit == "\x1b(B") {
      set.enable += "\x1b)0";
      set.enter = "\x0e";
      set.exit = "\x0f";
    }
    if (set.Usable()) f.lineDrawing = set;
  }
  // Only a terminal that can say where its cursor is can show that it
  // repeats.
  const bool offered = terminfo.repeat && terminfo.cursorReport;
  f.askRepeat = offered && answers.ascii == RepeatAnswers::NotAsked;
  f.repeat = TerminalFeatures::NoRepeat;
  // Without UTF-8 the result is at most RepeatAscii, whatever the other answer.
  if (offered && answers.ascii == RepeatAnswers::Repeated)
    f.repeat = utf8 && answers.other == RepeatAnswers::Repeated ? TerminalFeatures::RepeatAny
                                                                : TerminalFeatures::RepeatAscii;
  return f;
}

}  // namespace drx
