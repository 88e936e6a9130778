// The ideal encoder against the model terminal: what it sends must leave
// exactly the screen asked for, never cost more than drawing each changed
// cell on its own, and use nothing the terminal's description lacks.
#include "bench/ideal_encoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base/cp437.h"
#include "bench/session.h"
#include "support/terminal_model.h"
#include "terminal/seven_bit_glyphs.h"

namespace drx::bench {
namespace {

constexpr int kCols = TextScreen::kColumns;
// What the program's start sequence sets up for the model to accept
// drawing: the alternate screen, no autowrap, bracketed paste.
const char kModes[] = "\x1b[?1049h\x1b[?7l\x1b[?2004h";

// Screens that change as the program's do: boxes of line drawing, runs of
// one character, text, blank areas in a few colours, the cursor moving,
// hidden or changing shape.
class Screens {
 public:
  Screens(int rows, unsigned seed) : screen_(rows), random_(seed) {}
  const TextScreen& Next() {
    const int edits = Pick(1, 6);
    for (int e = 0; e < edits; ++e) Edit();
    const int shape = Pick(0, 9);
    screen_.cursorShape = shape < 6   ? CursorShape::Normal
                          : shape < 7 ? CursorShape::Block
                          : shape < 8 ? CursorShape::Thick
                                      : CursorShape::Hidden;
    screen_.cursorCol = Pick(1, kCols);
    screen_.cursorRow = Pick(1, screen_.Rows());
    return screen_;
  }

 private:
  int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random_); }
  std::uint8_t Attr() {
    static const std::uint8_t kAttrs[] = {0x07, 0x17, 0x1F, 0x1E, 0x70, 0x4F,
                                          0x30, 0x8E, 0x00, 0x01, 0x79};
    return kAttrs[Pick(0, sizeof kAttrs - 1)];
  }
  void Put(int c, int r, std::uint8_t ch, std::uint8_t attr) { screen_.Put(c, r, ch, attr); }
  void Edit() {
    const int r = Pick(1, screen_.Rows()), c = Pick(1, kCols);
    const std::uint8_t attr = Attr();
    switch (Pick(0, 4)) {
      case 0: {  // a box
        const int w = Pick(2, 30), h = Pick(2, 8);
        for (int x = 0; x < w; ++x) {
          Put(c + x, r, 0xCD, attr);
          Put(c + x, r + h - 1, 0xC4, attr);
        }
        for (int y = 1; y < h - 1; ++y) {
          Put(c, r + y, 0xBA, attr);
          Put(c + w - 1, r + y, 0xB3, attr);
          for (int x = 1; x < w - 1; ++x) Put(c + x, r + y, ' ', attr);
        }
        Put(c, r, 0xC9, attr);
        Put(c + w - 1, r + h - 1, 0xD9, attr);
        break;
      }
      case 1: {  // a run of one character
        const std::uint8_t ch =
            static_cast<std::uint8_t>(Pick(0, 3) == 0 ? 0xB0 : Pick(0x20, 0xFF));
        for (int x = 0, n = Pick(1, 80); x < n; ++x) Put(c + x, r, ch, attr);
        break;
      }
      case 2: {  // text
        static const char kText[] = "Riverside Exchange 1-800-555-0100 RIVER.SCR pass1037";
        const int from = Pick(0, sizeof kText - 2);
        for (int x = 0; kText[from + x]; ++x)
          Put(c + x, r, static_cast<std::uint8_t>(kText[from + x]), attr);
        break;
      }
      case 3: {  // blanks, a row's end or a whole area
        const bool zero = Pick(0, 1) == 0;
        for (int y = 0, h = Pick(1, 10); y < h; ++y)
          for (int x = c; x <= kCols; ++x) Put(x, r + y, zero ? 0 : ' ', attr);
        break;
      }
      default:  // a single cell
        Put(c, r, static_cast<std::uint8_t>(Pick(0, 255)), attr);
        break;
    }
  }

  TextScreen screen_;
  std::mt19937 random_;
};

// The plainest drawing that gives the same screen: every cell that looks
// different, each by an absolute move, a full SGR and its glyph; then the
// cursor. What the ideal encoder sends must never be longer.
class Naive {
 public:
  explicit Naive(const TerminalFeatures& f) : features_(f) {}
  std::size_t Cost(const TextScreen& screen) {
    std::size_t bytes = 0;
    for (int r = 1; r <= screen.Rows(); ++r)
      for (int c = 1; c <= kCols; ++c) {
        const Cell& want = screen.At(c, r);
        if (!prev_.empty() && Same(prev_[Index(c, r)], want)) continue;
        bytes += ("\x1b[" + std::to_string(r) + ";" + std::to_string(c) + "H").size();
        bytes += std::string("\x1b[0;37;100m").size();
        std::string glyph;
        if (features_.utf8) {
          AppendUtf8(glyph, Cp437ToUnicode(want.ch));
          bytes += glyph.size();
        } else {
          bytes += 1 + 3;  // and a switch of the character set
        }
      }
    prev_ = screen.Cells();
    if (screen.cursorShape == CursorShape::Hidden) return bytes + 6;
    return bytes + std::string("\x1b[50;80H\x1b[2 q\x1b[?25h").size();
  }

 private:
  static std::size_t Index(int c, int r) {
    return static_cast<std::size_t>((r - 1) * kCols + c - 1);
  }
  static bool Same(const Cell& a, const Cell& b) {
    const bool blankA = a.ch == ' ' || a.ch == 0, blankB = b.ch == ' ' || b.ch == 0;
    if (blankA && blankB) return (a.attr >> 4) == (b.attr >> 4);
    return a == b;
  }
  TerminalFeatures features_;
  std::vector<Cell> prev_;
};

TerminalFeatures Features(bool erase, bool eraseChars, TerminalFeatures::Repeat repeat, bool utf8) {
  TerminalFeatures f;
  f.erase = erase;
  f.eraseChars = eraseChars;
  f.repeat = repeat;
  f.utf8 = utf8;
  f.cursorShapes = true;
  f.alternateScreen = true;
  if (!utf8) f.lineDrawing = LineDrawing{"jjkkllmmnnqqttuuvvwwxx", "\x1b(0", "\x1b(B", ""};
  return f;
}

// The line-drawing set designated once as G1, then shifted in and out.
TerminalFeatures ShiftedIn(TerminalFeatures f) {
  f.lineDrawing.enter = "\x0e";
  f.lineDrawing.exit = "\x0f";
  f.lineDrawing.enable = "\x1b)0";
  return f;
}

struct Kind {
  const char* name;
  TerminalFeatures features;
};

TEST(IdealEncoder, LeavesTheScreenAndCostsNoMoreThanEachCellAlone) {
  const Kind kinds[] = {
      {"everything", Features(true, true, TerminalFeatures::RepeatAny, true)},
      {"no erase, no repeat", Features(false, false, TerminalFeatures::NoRepeat, true)},
      {"EL only, ASCII repeat", Features(true, false, TerminalFeatures::RepeatAscii, true)},
      {"7-bit line drawing", Features(true, true, TerminalFeatures::RepeatAscii, false)},
      {"7-bit, the set shifted in",
       ShiftedIn(Features(true, true, TerminalFeatures::RepeatAscii, false))},
  };
  for (const Kind& kind : kinds) {
    for (const int rows : {25, 50}) {
      SCOPED_TRACE(std::string(kind.name) + ", " + std::to_string(rows) + " rows");
      IdealEncoder encoder(EncoderCaps::Standard(kind.features));
      TerminalModel model(rows, kCols);
      model.Feed(kModes);
      model.Feed(kind.features.lineDrawing.enable);
      Naive naive(kind.features);
      Screens screens(rows, 1990u + static_cast<unsigned>(rows));
      for (int frame = 0; frame < 150; ++frame) {
        const TextScreen& screen = screens.Next();
        const std::string bytes = encoder.Encode(screen);
        model.Feed(bytes);
        ASSERT_EQ(model.Differs(screen, kind.features), "") << "frame " << frame;
        ASSERT_LE(bytes.size(), naive.Cost(screen)) << "frame " << frame;
        // A set shifted in costs a byte each way, never a designation.
        if (kind.features.lineDrawing.enter == "\x0e") {
          ASSERT_EQ(bytes.find("\x1b("), std::string::npos) << "frame " << frame;
        }
        // Nothing changed: nothing to send.
        if (frame % 10 == 0) {
          ASSERT_EQ(encoder.Encode(screen), "") << "frame " << frame;
        }
      }
    }
  }
}

// A screen of one character in one attribute, the cursor at (col, row).
TextScreen Uniform(int col, int row) {
  TextScreen s(25);
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= kCols; ++c) s.Put(c, r, 'x', 0x1E);
  s.cursorCol = col;
  s.cursorRow = row;
  return s;
}

TEST(IdealEncoder, TakesTheCheapestWayAlongARow) {
  // A screen of 'x' in yellow on blue, then part of row 5 changed; the
  // cursor stays at the start of that row.
  struct Case {
    const char* what;
    int from, to;
    std::uint8_t ch, attr;
    const char* bytes;
  };
  const Case cases[] = {
      {"blank to the end of the row: EL", 10, 80, ' ', 0x1E, "\x1b[9C\x1b[K\r"},
      {"a run: REP", 1, 20, 'A', 0x1E, "A\x1b[19b\r"},
      {"blanks within the row: ECH", 10, 21, ' ', 0x1E, "\x1b[9C\x1b[12X\r"},
      {"the foreground alone changes", 1, 1, 'A', 0x1F, "\x1b[97mA\r"},
      {"the background alone, for a blank", 1, 1, ' ', 0x4F, "\x1b[41m \r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IdealEncoder encoder(
        EncoderCaps::Standard(Features(true, true, TerminalFeatures::RepeatAny, true)));
    TextScreen s = Uniform(1, 5);
    encoder.Encode(s);
    for (int col = c.from; col <= c.to; ++col) s.Put(col, 5, c.ch, c.attr);
    EXPECT_EQ(encoder.Encode(s), c.bytes);
  }
  // Two changes with known cells between: written again rather than
  // moved over.
  IdealEncoder encoder(
      EncoderCaps::Standard(Features(true, true, TerminalFeatures::RepeatAny, true)));
  TextScreen s = Uniform(1, 5);
  encoder.Encode(s);
  s.Put(2, 5, 'B', 0x1E);
  s.Put(5, 5, 'B', 0x1E);
  EXPECT_EQ(encoder.Encode(s), "xBxxB\r");
}

TEST(IdealEncoder, MovesTheCursorByTheShortestStep) {
  struct Case {
    int fromCol, fromRow, toCol, toRow;
    const char* bytes;
  };
  const Case cases[] = {
      {5, 3, 6, 3, "x"},      // right: the cell under the cursor written again
      {5, 3, 5, 4, "\n"},     // down: a line feed
      {5, 3, 4, 3, "\b"},     // left
      {5, 3, 5, 2, "\x1bM"},  // up: reverse index
      {40, 3, 1, 3, "\r"},    // to the start of the row
      {40, 3, 1, 4, "\r\n"},  // and the next one
      {5, 3, 5, 3, ""},       // nowhere
      {1, 1, 20, 9, "\x1b[9;20H"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.fromCol << "," << c.fromRow << " to " << c.toCol << "," << c.toRow);
    IdealEncoder encoder(
        EncoderCaps::Standard(Features(true, true, TerminalFeatures::RepeatAny, true)));
    encoder.Encode(Uniform(c.fromCol, c.fromRow));
    EXPECT_EQ(encoder.Encode(Uniform(c.toCol, c.toRow)), c.bytes);
  }
}

// The first SGR parameter other than reset, bold, underline and reverse.
std::string ColourSgr(const std::string& bytes) {
  for (std::size_t at = bytes.find("\x1b["); at != std::string::npos;
       at = bytes.find("\x1b[", at + 1)) {
    const std::size_t end = bytes.find_first_not_of("0123456789;", at + 2);
    if (end == std::string::npos || bytes[end] != 'm') continue;
    std::string params = bytes.substr(at + 2, end - at - 2) + ";";
    for (std::size_t from = 0, semi; (semi = params.find(';', from)) != std::string::npos;
         from = semi + 1) {
      const std::string p = params.substr(from, semi - from);
      if (p != "" && p != "0" && p != "1" && p != "4" && p != "7") return p;
    }
  }
  return "";
}

TEST(IdealEncoder, MonochromeSendsOnlyWhatTheRenditionShows) {
  // One cell changes from (ch, attr) to (ch, attr) on a monochrome
  // terminal; the cursor stays hidden.
  struct Case {
    std::uint8_t fromCh, fromAttr, toCh, toAttr;
    bool sends;
  };
  const Case cases[] = {
      {'A', 0x07, 'A', 0x02, false},                                 // both normal
      {'A', 0x07, 'A', 0x70, true},                                  // reverse
      {'A', 0x07, 'A', 0x0F, true},                                  // bold
      {'A', 0x07, 'A', 0x01, true},                                  // underline
      {' ', 0x07, ' ', 0x0F, false},                                 // a bold space is a space
      {' ', 0x07, ' ', 0x01, true},                                  // an underlined one is not
      {'A', 0x07, 'A', 0x00, true},                                  // black on black: blank
      {' ', 0x07, 'A', 0x00, false}, {'A', 0x71, 'A', 0x01, false},  // underline either way
      {'A', 0x78, 'A', 0xF0, true},                                  // reverse bold, reverse
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.fromCh) << "/" << int(c.fromAttr) << " to "
                                    << int(c.toCh) << "/" << int(c.toAttr));
    IdealEncoder encoder(EncoderCaps::Standard(
        Features(false, false, TerminalFeatures::NoRepeat, true), /*colour=*/false));
    TextScreen s(25);
    s.cursorShape = CursorShape::Hidden;
    s.Put(10, 5, c.fromCh, c.fromAttr);
    EXPECT_EQ(ColourSgr(encoder.Encode(s)), "");
    s.Put(10, 5, c.toCh, c.toAttr);
    EXPECT_EQ(!encoder.Encode(s).empty(), c.sends);
  }
}

// A monochrome display's rendition of an attribute, as the program's rule
// gives it: bold 1, underline 2, reverse 4; blank (0x00 and spaces) shows
// only underline and reverse.
int Rendition(std::uint8_t attr) {
  const int fgbg = attr & 0x77;
  return ((attr & 0x08) ? 1 : 0) | (fgbg == 0x70 ? 4 : 0) |
         (fgbg != 0 && fgbg != 0x70 && (attr & 0x07) == 1 ? 2 : 0);
}

// The monochrome SGR of `bytes` (0, 1, 4, 7) carried out, and each told
// to the model terminal as a foreground colour that stands for the
// rendition in force. Erasing (EL, ECH, ED) leaves plain blanks whatever
// is in force, as on the DEC terminals.
std::string AsColours(const std::string& bytes, int& rendition) {
  static constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  auto sgr = [](int r) { return "\x1b[0;3" + std::to_string(kAnsi[r]) + "m"; };
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const std::size_t end = bytes.compare(i, 2, "\x1b[") == 0
                                ? bytes.find_first_not_of("0123456789;", i + 2)
                                : std::string::npos;
    if (end != std::string::npos && std::strchr("KXJ", bytes[end])) {
      out += sgr(0) + bytes.substr(i, end - i + 1) + sgr(rendition);
      i = end;
      continue;
    }
    if (end == std::string::npos || bytes[end] != 'm') {
      out += bytes[i];
      continue;
    }
    const std::string params = bytes.substr(i + 2, end - i - 2) + ";";
    for (std::size_t from = 0, semi; (semi = params.find(';', from)) != std::string::npos;
         from = semi + 1) {
      const std::string p = params.substr(from, semi - from);
      if (p.empty() || p == "0") rendition = 0;
      if (p == "1") rendition |= 1;
      if (p == "4") rendition |= 2;
      if (p == "7") rendition |= 4;
    }
    out += sgr(rendition);
    i = end;
  }
  return out;
}

TEST(IdealEncoder, MonochromeLeavesTheRenditions) {
  // Without erasing, and with EL, ECH and clearing, which a monochrome
  // terminal does only to plain blanks.
  for (const bool erase : {false, true}) {
    SCOPED_TRACE(erase ? "erasing" : "not erasing");
    const TerminalFeatures features = Features(erase, erase, TerminalFeatures::NoRepeat, true);
    IdealEncoder encoder(EncoderCaps::Standard(features, /*colour=*/false));
    TerminalModel model(25, kCols);
    model.Feed(kModes);
    Screens screens(25, 4242u);
    int rendition = 0;
    std::string all;
    for (int frame = 0; frame < 150; ++frame) {
      const TextScreen& screen = screens.Next();
      const std::string bytes = encoder.Encode(screen);
      all += bytes;
      ASSERT_TRUE(model.Feed(AsColours(bytes, rendition))) << model.error();
      for (int r = 1; r <= 25; ++r)
        for (int c = 1; c <= kCols; ++c) {
          const Cell& want = screen.At(c, r);
          const TerminalModel::Cell& got = model.At(c, r);
          const int shown = got.attr & 7, wanted = Rendition(want.attr);
          const bool blank = want.ch == ' ' || want.ch == 0 || (want.attr & 0x77) == 0;
          std::string glyph;
          AppendUtf8(glyph, Cp437ToUnicode(want.ch));
          std::string gotGlyph;
          AppendUtf8(gotGlyph, got.ch);
          const bool same = blank ? got.ch == U' ' && (shown & 6) == (wanted & 6)
                                  : gotGlyph == glyph && shown == wanted;
          ASSERT_TRUE(same) << "frame " << frame << ", cell " << c << "," << r << ": byte "
                            << int(want.ch) << " in " << int(want.attr) << " shows U+" << std::hex
                            << int(got.ch) << " in rendition " << shown;
        }
    }
    // Erasing is worth its bytes on these screens wherever it is allowed.
    EXPECT_EQ(all.find("\x1b[K") != std::string::npos, erase);
  }
}

// The final bytes of the control sequences in `bytes`, and whatever else is
// neither a glyph nor one of the allowed control characters.
std::string Finals(const std::string& bytes, const std::string& controls, std::string& other) {
  std::string finals;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b == 0x1B && i + 1 < bytes.size() && bytes[i + 1] == '[') {
      std::size_t j = i + 2;
      while (j < bytes.size() && static_cast<unsigned char>(bytes[j]) < 0x40) ++j;
      if (bytes.compare(i + 2, 1, "?") == 0) other += bytes.substr(i, j - i + 1);
      if (j < bytes.size()) finals += bytes[j];
      i = j;
    } else if (b == 0x1B && i + 1 < bytes.size()) {
      finals += bytes[++i];
    } else if (b < 0x20 && controls.find(static_cast<char>(b)) == std::string::npos) {
      other += bytes[i];
    }
  }
  return finals;
}

TEST(IdealEncoder, UsesOnlyWhatTheTerminalsDescriptionHas) {
  struct Case {
    const char* term;
    const char* finals;    // the control sequences allowed
    const char* controls;  // the control characters allowed
  };
  // A VT100 has no column or row addressing, no ECH, no REP, no colour and
  // no DECTCEM; being monochrome, it erases (EL, ED) to plain blanks
  // without back-colour erase.
  const Case cases[] = {
      {"vt100", "HABCDmMKJ", "\r\n\b"},
      {"xterm-256color", "HABCDGdKXbmMqhlJ", "\r\n\b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    const TerminalFeatures features = FeaturesOfTerminal(c.term);
    const std::optional<EncoderCaps> caps = EncoderCaps::FromTerminfo(c.term, features);
    if (!caps) GTEST_SKIP() << "no terminfo entry for " << c.term;
    IdealEncoder encoder(*caps);
    Screens screens(25, 7u);
    std::string all;
    for (int frame = 0; frame < 60; ++frame) all += encoder.Encode(screens.Next());
    std::string other;
    const std::string finals = Finals(all, c.controls, other);
    for (const char f : finals)
      EXPECT_NE(std::string(c.finals).find(f), std::string::npos) << "sends ESC .. " << f;
    if (std::string(c.term) == "vt100") {
      EXPECT_EQ(other, "");
    }
  }
}

}  // namespace
}  // namespace drx::bench
