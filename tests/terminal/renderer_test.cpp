#include "terminal/renderer.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "base/cp437.h"
#include "support/scripted_terminal.h"
#include "terminal/seven_bit_glyphs.h"

namespace drx {
namespace {

// What a terminal shows for a character of its line-drawing set (the VT100
// special graphics, with the additions terminfo knows), 0 for none.
char32_t LineDrawingGlyph(char c) {
  switch (c) {
    case '`': return U'\u25C6';
    case 'a': return U'\u2592';
    case 'f': return U'\u00B0';
    case 'g': return U'\u00B1';
    case 'j': return U'\u2518';
    case 'k': return U'\u2510';
    case 'l': return U'\u250C';
    case 'm': return U'\u2514';
    case 'n': return U'\u253C';
    case 'q': return U'\u2500';
    case 't': return U'\u251C';
    case 'u': return U'\u2524';
    case 'v': return U'\u2534';
    case 'w': return U'\u252C';
    case 'x': return U'\u2502';
    case 'y': return U'\u2264';
    case 'z': return U'\u2265';
    case '{': return U'\u03C0';
    case '}': return U'\u00A3';
    case '~': return U'\u00B7';
    case '0': return U'\u2588';
    case '+': return U'\u2192';
    case ',': return U'\u2190';
    case '-': return U'\u2191';
    case '.': return U'\u2193';
    default: return 0;
  }
}

// A terminal as the renderer may assume it: no autowrap, the sequences it
// uses, erasing in the current background. Anything else fails the test.
class TerminalModel {
 public:
  // bce: erased cells take the current background (else the default one).
  TerminalModel(int rows, int cols, bool bce = true)
      : rows_(rows), cols_(cols), cells_(rows * cols), bottom_(rows), bce_(bce) {}

  struct Glyph {
    char32_t ch = U' ';
    int fg = -1, bg = -1;  // ANSI codes; -1: the terminal's default
  };

  void Feed(const std::string& bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
      const auto b = static_cast<unsigned char>(bytes[i]);
      if (sevenBit) {
        ASSERT_LT(b, 0x80) << "a byte above 0x7F sent";
      }
      if (b == 0x1B) {
        i = Escape(bytes, i);
      } else if (b < 0x20 || b == 0x7F) {
        Control(b);
        ++i;
      } else {
        // One UTF-8 character.
        std::size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        char32_t ch = len == 1 ? b : b & (0x3F >> (len - 1));
        for (std::size_t k = 1; k < len; ++k) ch = (ch << 6) | (bytes[i + k] & 0x3F);
        ASSERT_FALSE(ch >= 0x80 && ch < 0xA0) << "C1 control sent";
        Print(ch);
        i += len;
      }
    }
  }

  const Glyph& At(int col, int row) const { return cells_[(row - 1) * cols_ + (col - 1)]; }
  int col = 1, row = 1;
  bool cursorVisible = true;
  int cursorStyle = 0;
  bool sevenBit = false;  // only 7-bit bytes may come
  bool repeats = true;    // false: REP is a sequence this terminal ignores
  int positionAsked = 0;  // CSI 6 n received

 private:
  void Print(char32_t ch) {
    if ((shifted_ ? g1Graphics_ : g0Graphics_) && ch < 0x80) {
      if (const char32_t drawn = LineDrawingGlyph(static_cast<char>(ch))) ch = drawn;
    }
    last_ = ch;
    cells_[(row - 1) * cols_ + (col - 1)] = Glyph{ch, fg_, bg_};
    if (col < cols_) ++col;  // no autowrap: the margin holds
  }
  void Control(unsigned char b) {
    switch (b) {
      case '\r': col = 1; break;
      case '\n':
        if (row == bottom_ && Region()) {
          ScrollRegion(+1);
        } else {
          ASSERT_LT(row, rows_) << "line feed would scroll";
          ++row;
        }
        break;
      case '\b':
        if (col > 1) --col;
        break;
      case 0x0E: shifted_ = true; break;   // SO: the G1 set
      case 0x0F: shifted_ = false; break;  // SI: the G0 set
      default: FAIL() << "control character " << int(b) << " sent";
    }
  }
  std::size_t Escape(const std::string& s, std::size_t i) {
    EXPECT_LT(i + 1, s.size());
    if (s[i + 1] == 'M') {
      if (row == top_ && Region()) {
        ScrollRegion(-1);
      } else {
        EXPECT_GT(row, 1) << "reverse index would scroll";
        if (row > 1) --row;
      }
      return i + 2;
    }
    if (s[i + 1] == '(' || s[i + 1] == ')') {  // a set for G0 or G1
      EXPECT_LT(i + 2, s.size());
      EXPECT_TRUE(s[i + 2] == '0' || s[i + 2] == 'B');
      (s[i + 1] == '(' ? g0Graphics_ : g1Graphics_) = s[i + 2] == '0';
      return i + 3;
    }
    EXPECT_EQ(s[i + 1], '[');
    std::size_t j = i + 2;
    std::string params;
    while (j < s.size() && ((s[j] >= '0' && s[j] <= '?') || s[j] == ' ')) params += s[j++];
    EXPECT_LT(j, s.size());
    Csi(params, s[j]);
    return j + 1;
  }
  Glyph Erased() const { return Glyph{U' ', -1, bce_ ? bg_ : -1}; }
  // Only while a region is set may anything scroll.
  bool Region() const { return regionSet_; }
  void ScrollRegion(int up) {
    auto rowAt = [&](int r) { return cells_.begin() + (r - 1) * cols_; };
    if (up > 0) {
      for (int r = top_; r < bottom_; ++r) std::copy_n(rowAt(r + 1), cols_, rowAt(r));
      std::fill_n(rowAt(bottom_), cols_, Erased());
    } else {
      for (int r = bottom_; r > top_; --r) std::copy_n(rowAt(r - 1), cols_, rowAt(r));
      std::fill_n(rowAt(top_), cols_, Erased());
    }
  }
  static std::vector<int> Numbers(const std::string& p) {
    std::vector<int> v{0};
    for (char c : p) {
      if (c == ';')
        v.push_back(0);
      else if (c >= '0' && c <= '9')
        v.back() = v.back() * 10 + (c - '0');
    }
    return v;
  }
  void Csi(const std::string& p, char f) {
    const std::string seq = p + f;
    if (seq == "?1049h" || seq == "?1049l" || seq == "?7l" || seq == "?7h" || seq == "?1036h" ||
        seq == "?1036s" || seq == "?1036r" || seq == "?2004h" || seq == "?2004l")
      return;
    if (seq == "?25l" || seq == "?25h") {
      cursorVisible = seq == "?25h";
      return;
    }
    if (f == 'q') {
      cursorStyle = Numbers(p)[0];
      return;
    }
    ASSERT_EQ(p.find('?'), std::string::npos) << p << f;
    const std::vector<int> n = Numbers(p);
    const int n0 = n[0] == 0 ? 1 : n[0];
    switch (f) {
      case 'H':
        row = n0;
        col = n.size() > 1 && n[1] ? n[1] : 1;
        break;
      case 'G': col = n0; break;
      case 'd': row = n0; break;
      case 'A': row -= n0; break;
      case 'B': row += n0; break;
      case 'C': col += n0; break;
      case 'D': col -= n0; break;
      case 'm':
        for (std::size_t k = 0; k < n.size(); ++k) {
          const int v = n[k];
          // clang-format off
          if (v == 0) fg_ = bg_ = -1;
          else if ((v >= 30 && v <= 37) || (v >= 90 && v <= 97)) fg_ = v;
          else if ((v >= 40 && v <= 47) || (v >= 100 && v <= 107)) bg_ = v;
          else ADD_FAILURE() << "SGR " << v;
          // clang-format on
        }
        break;
      case 'r':
        top_ = n[0] ? n[0] : 1;
        bottom_ = n.size() > 1 && n[1] ? n[1] : rows_;
        regionSet_ = !p.empty();
        ASSERT_LT(top_, bottom_);
        row = col = 1;
        break;
      case 'J':
        ASSERT_EQ(n[0], 2);
        for (Glyph& g : cells_) g = Erased();
        break;
      case 'K':
        for (int c = col; c <= cols_; ++c) cells_[(row - 1) * cols_ + (c - 1)] = Erased();
        break;
      case 'X':
        for (int c = col; c < col + n0 && c <= cols_; ++c)
          cells_[(row - 1) * cols_ + (c - 1)] = Erased();
        break;
      case 'n':
        ASSERT_EQ(n0, 6);
        ++positionAsked;
        break;
      case 'b': {
        if (!repeats) break;
        const int saveCol = col;
        for (int k = 0; k < n0; ++k) Print(last_);
        ASSERT_GT(col, saveCol);
        break;
      }
      default: ADD_FAILURE() << "unexpected sequence " << p << f;
    }
    ASSERT_GE(row, 1);
    ASSERT_LE(row, rows_);
    ASSERT_GE(col, 1);
    ASSERT_LE(col, cols_);
  }

  int rows_, cols_;
  std::vector<Glyph> cells_;
  int fg_ = -1, bg_ = -1;
  int top_ = 1, bottom_;
  bool regionSet_ = false;
  bool bce_;
  char32_t last_ = U' ';
  bool shifted_ = false, g0Graphics_ = false, g1Graphics_ = false;
};

int AnsiFg(std::uint8_t attr) {
  static const int map[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  const int f = attr & 15;
  return (f < 8 ? 30 : 90) + map[f & 7];
}
int AnsiBg(std::uint8_t attr) {
  static const int map[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  const int b = attr >> 4;
  return (b < 8 ? 40 : 100) + map[b & 7];
}

// What a terminal sent only 7-bit bytes shows for a byte: the glyph of its
// line-drawing set where it has one (set: the set's pairs), else the ASCII
// stand-in.
char32_t SevenBitGlyph(std::uint8_t b, const LineDrawing& set) {
  const char drawn = LineDrawingFor(b);
  if (drawn && set.Usable() && set.Map(drawn)) return LineDrawingGlyph(set.Map(drawn));
  return static_cast<char32_t>(AsciiStandIn(b));
}

// The model shows what the screen holds: every glyph, its colours, and for
// a blank its background.
void ExpectShows(const TerminalModel& t, const TextScreen& s, int rows, int cols,
                 const std::function<char32_t(std::uint8_t)>& glyph = Cp437ToUnicode) {
  for (int r = 1; r <= rows; ++r)
    for (int c = 1; c <= cols; ++c) {
      const Cell& want = s.At(c, r);
      const TerminalModel::Glyph& got = t.At(c, r);
      ASSERT_EQ(got.ch, glyph(want.ch)) << c << "," << r;
      ASSERT_EQ(got.bg, AnsiBg(want.attr)) << c << "," << r;
      if (want.ch != ' ' && want.ch != 0) {
        ASSERT_EQ(got.fg, AnsiFg(want.attr)) << c << "," << r;
      }
    }
  if (s.cursorShape == CursorShape::Hidden) {
    EXPECT_FALSE(t.cursorVisible);
  } else {
    EXPECT_TRUE(t.cursorVisible);
    EXPECT_EQ(t.col, std::min(s.cursorCol, cols));
    EXPECT_EQ(t.row, std::min(s.cursorRow, rows));
    const int style = s.cursorShape == CursorShape::Block   ? 2
                      : s.cursorShape == CursorShape::Thick ? 3
                                                            : 4;
    EXPECT_EQ(t.cursorStyle, style);
  }
}

class RendererTest : public ::testing::Test {
 protected:
  RendererTest() : screen(25), model(25, 80) {
    screen.cursorShape = CursorShape::Hidden;
    Send();
  }
  std::string Send() {
    const std::string out = renderer.Render(screen);
    model.Feed(out);
    return out;
  }
  TextScreen screen;
  Renderer renderer;
  TerminalModel model;
};

TEST_F(RendererTest, SmallChangesCostOnlyTheirBytes) {
  struct Step {
    const char* what;
    std::function<void(TextScreen&)> change;
    std::string bytes;
  } steps[] = {
      {"nothing changed", [](TextScreen&) {}, ""},
      {"one cell far away", [](TextScreen& s) { s.Put(10, 5, 'A', 0x07); }, "\x1b[5;10HA"},
      {"the cell right after it", [](TextScreen& s) { s.Put(11, 5, 'B', 0x07); }, "B"},
      {"a cell on the next row, first column", [](TextScreen& s) { s.Put(1, 6, 'C', 0x07); },
       "\r\nC"},
      {"two cells with a short unchanged gap",
       [](TextScreen& s) {
         s.Put(20, 6, 'x', 0x07);
         s.Put(23, 6, 'y', 0x07);
       },
       "\x1b[20Gx  y"},
      {"a new colour, sent once for a run", [](TextScreen& s) { s.WriteText(30, 6, "abc", 0x1F); },
       "\x1b[6C\x1b[97;44mabc"},
      {"only the foreground changes", [](TextScreen& s) { s.WriteText(33, 6, "de", 0x1E); },
       "\x1b[93mde"},
      {"data holding ESC shows its glyph", [](TextScreen& s) { s.Put(35, 6, 0x1B, 0x1E); },
       "\xe2\x86\x90"},
      {"a blank needs only its background", [](TextScreen& s) { s.Put(36, 6, ' ', 0x17); }, " "},
      {"the last cell of the last row", [](TextScreen& s) { s.Put(80, 25, 'Z', 0x1E); },
       "\x1b[25;80HZ"},
      {"after the margin the column is taken afresh",
       [](TextScreen& s) { s.Put(79, 25, 'Y', 0x1E); }, "\x1b[79GY"},
      {"a cursor shown",
       [](TextScreen& s) {
         s.cursorShape = CursorShape::Normal;
         s.cursorCol = 8;
         s.cursorRow = 5;
       },
       "\x1b[5;8H\x1b[4 q\x1b[?25h"},
      // The blank under it written again, its colour paid for once.
      {"the cursor one to the right", [](TextScreen& s) { s.cursorCol = 9; }, "\x1b[40m "},
      {"and again", [](TextScreen& s) { s.cursorCol = 10; }, " "},
      {"the block cursor", [](TextScreen& s) { s.cursorShape = CursorShape::Block; }, "\x1b[2 q"},
      {"the thick cursor", [](TextScreen& s) { s.cursorShape = CursorShape::Thick; }, "\x1b[3 q"},
      {"hidden", [](TextScreen& s) { s.cursorShape = CursorShape::Hidden; }, "\x1b[?25l"},
      {"still hidden", [](TextScreen&) {}, ""},
  };
  for (auto& step : steps) {
    step.change(screen);
    EXPECT_EQ(Send(), step.bytes) << step.what;
    ExpectShows(model, screen, 25, 80);
  }
}

TEST_F(RendererTest, RunsOfBlanksAndRepeatsAreErasedOrRepeated) {
  screen.Fill(1, 3, 80, 'x', 0x1F);
  screen.Fill(1, 4, 80, 0xCD, 0x1F);
  Send();
  ExpectShows(model, screen, 25, 80);
  struct Step {
    const char* what;
    std::function<void(TextScreen&)> change;
    std::string bytes;
  } steps[] = {
      {"the end of a row blanked", [](TextScreen& s) { s.Fill(41, 3, 40, ' ', 0x1F); },
       "\x1b[3;41H\x1b[K"},
      {"a long run of blanks inside a row", [](TextScreen& s) { s.Fill(11, 4, 20, ' ', 0x1F); },
       "\n\x1b[11G\x1b[20X"},
      {"a long run of one character", [](TextScreen& s) { s.Fill(11, 4, 20, '-', 0x1F); },
       "-\x1b[19b"},
  };
  for (auto& step : steps) {
    step.change(screen);
    EXPECT_EQ(Send(), step.bytes) << step.what;
    ExpectShows(model, screen, 25, 80);
  }
}

TEST(Renderer, TextScrolledByARowIsScrolledByTheTerminal) {
  // A help window: a frame over the whole width and a text inside, each
  // line unlike its neighbours.
  auto line = [](int n) {
    static const char* words[] = {"Marks", "are", "set", "with", "F3", "and", "F4;", "the"};
    std::string text;
    for (int w = 0; w < 6; ++w) text += std::string(words[(n * 3 + w * 5) % 8]) + " ";
    return text;
  };
  for (const bool erase : {true, false}) {
    TextScreen screen(25);
    screen.cursorShape = CursorShape::Hidden;
    Renderer renderer;
    renderer.features = {erase, TerminalFeatures::NoRepeat};
    TerminalModel model(25, 80, erase);
    auto send = [&] {
      const std::string out = renderer.Render(screen);
      model.Feed(out);
      ExpectShows(model, screen, 25, 80);
      return out;
    };
    for (int row = 1; row <= 24; ++row) {
      screen.Fill(1, row, 80, ' ', 0x1F);
      screen.Put(1, row, 0xB3, 0x1F);
      screen.Put(80, row, 0xB3, 0x1F);
      if (row >= 2 && row <= 23) screen.WriteText(3, row, line(row), 0x1F);
    }
    send();
    screen.SetWindow({2, 2, 79, 23});
    screen.textAttr = 0x1F;

    screen.ScrollWinUp(1, 22);
    screen.WriteWin(2, 22, line(24), 0x1F);
    std::string out = send();
    std::string scroll = "\x1b[2;23r\x1b[23H\n\x1b[r";
    EXPECT_EQ(out.substr(0, scroll.size()), scroll);
    // Without erasing in colour the emptied row is written whole.
    EXPECT_LT(out.size(), erase ? 70u : 130u);

    screen.ScrollWinDown(1, 22);
    screen.WriteWin(2, 1, line(2), 0x1F);
    out = send();
    scroll = "\x1b[2;23r\x1b[2H\x1bM\x1b[r";
    EXPECT_EQ(out.substr(0, scroll.size()), scroll);
    EXPECT_LT(out.size(), erase ? 70u : 130u);
  }
}

TEST(Renderer, EveryByteShowsItsGlyphAndNoControlCharacterIsSent) {
  for (const TerminalFeatures& f :
       {TerminalFeatures{}, TerminalFeatures{false, TerminalFeatures::NoRepeat}}) {
    TextScreen screen(25);
    // clang-format off
    for (int b = 0; b < 256; ++b) screen.Put(1 + b % 64, 2 + b / 64 * 2, static_cast<std::uint8_t>(b), 0x1E);
    screen.WriteText(1, 12, "\x1b[2J\x1b]0;x\x07\r\n\x9b" "1m", 0x07);  // ESC-laden data
    // clang-format on
    Renderer r;
    r.features = f;
    TerminalModel model(25, 80, f.erase);
    const std::string out = r.Render(screen);
    model.Feed(out);
    ExpectShows(model, screen, 25, 80);
    EXPECT_EQ(out.find('\x07'), std::string::npos);
  }
}

TEST(Renderer, SgrFollowsTheDosColourOrder) {
  struct Case {
    std::uint8_t attr;
    const char* sgr;
  } cases[] = {
      {0x07, "0;37;40"},  {0x17, "0;37;44"},  {0x1F, "0;97;44"}, {0x71, "0;34;47"},
      {0x4E, "0;93;41"},  {0x30, "0;30;46"},  {0x63, "0;36;43"}, {0xC9, "0;94;101"},
      {0xF0, "0;30;107"}, {0x85, "0;35;100"},
  };
  for (const Case& c : cases) EXPECT_EQ(SgrForAttr(c.attr), c.sgr) << int(c.attr);
}

TEST(Renderer, InvalidateAndResizeRepaintEverything) {
  TextScreen screen(25);
  screen.Fill(1, 1, 80, ' ', 0x17);
  screen.WriteText(5, 10, "Hello", 0x1F);
  screen.cursorCol = 7;
  screen.cursorRow = 10;
  ScriptedTerminal terminal(25, 80);
  Renderer r;
  r.Present(screen, terminal);
  EXPECT_EQ(r.bytesSent, terminal.output.size());
  const std::size_t first = terminal.output.size();
  r.Present(screen, terminal);
  EXPECT_EQ(terminal.output.size(), first);  // nothing changed, nothing sent

  r.Invalidate();
  r.Present(screen, terminal);
  const std::string again = terminal.output.substr(first);
  EXPECT_NE(again.find("\x1b[2J"), std::string::npos);
  TerminalModel model(25, 80);
  model.Feed(again);
  ExpectShows(model, screen, 25, 80);

  // A smaller window: the rows and columns it has, redrawn from scratch.
  terminal.rows = 20;
  terminal.columns = 60;
  const std::size_t before = terminal.output.size();
  r.Present(screen, terminal);
  TerminalModel small(20, 60);
  small.cursorStyle = 4;  // a resize leaves the cursor style as it was
  small.Feed(terminal.output.substr(before));
  ExpectShows(small, screen, 20, 60);
  EXPECT_EQ(r.bytesSent, terminal.output.size());
}

// Past column 80 of a wider terminal nothing takes the program's colours,
// neither from a repaint nor from erasing the end of a row.
// On a terminal wider than the screen a row that ends blank is erased to
// the terminal's edge (the columns past the screen are not the program's).
TEST(Renderer, AWiderTerminalErasesRowEndsToItsEdge) {
  TextScreen screen(25);
  for (int row = 1; row <= 25; ++row) screen.Fill(1, row, 80, ' ', 0x17);
  screen.Fill(1, 25, 80, ' ', 0x70);
  screen.WriteText(30, 25, "Command line", 0x70);
  screen.WriteText(66, 25, "the very end", 0x70);
  ScriptedTerminal terminal(25, 100);
  Renderer r;
  r.Present(screen, terminal);
  const std::size_t first = terminal.output.size();
  screen.Fill(66, 25, 15, ' ', 0x70);  // the end of the row turns blank
  r.Present(screen, terminal);
  EXPECT_NE(terminal.output.find("\x1b[K", first), std::string::npos);
  TerminalModel model(25, 100);
  model.Feed(terminal.output);
  ExpectShows(model, screen, 25, 80);
}

// Random drawing of the kinds the program does, presented now and then: the
// terminal always ends up showing the screen, with every set of features.
// The line-drawing sets of xterm (designated into G0) and of tmux (G1,
// shifted in and out), as their terminfo entries give them.
const LineDrawing kXtermSet{"``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~", "\x1b(0",
                            "\x1b(B", ""};
const LineDrawing kTmuxSet{"++,,--..00``aaffgghhiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~",
                           "\x0e", "\x0f", "\x1b(B\x1b)0"};

TerminalFeatures SevenBit(const LineDrawing& set, TerminalFeatures f = {}) {
  f.utf8 = false;
  f.lineDrawing = set;
  return f;
}

TEST(Renderer, RandomDrawingAlwaysEndsShowingTheScreen) {
  const TerminalFeatures featureSets[] = {
      {true, TerminalFeatures::RepeatAny},
      {true, TerminalFeatures::RepeatAscii},
      {false, TerminalFeatures::NoRepeat},
      SevenBit(kXtermSet, {true, TerminalFeatures::RepeatAscii}),
      SevenBit(kTmuxSet, {true, TerminalFeatures::RepeatAscii}),
      SevenBit({}, {false, TerminalFeatures::NoRepeat}),
  };
  for (const TerminalFeatures& f : featureSets) {
    const auto glyph = [&f](std::uint8_t b) {
      return f.utf8 ? Cp437ToUnicode(b) : SevenBitGlyph(b, f.lineDrawing);
    };
    for (int termCols : {80, 100}) {
      std::mt19937 rng(1234 + termCols);
      auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
      const std::uint8_t attrs[] = {0x07, 0x17, 0x1F, 0x71, 0x1E, 0x70, 0x4F};
      TextScreen screen(25);
      ScriptedTerminal terminal(25, termCols);
      terminal.features = f;
      Renderer r;
      TerminalModel model(25, termCols, f.erase);
      model.sevenBit = !f.utf8;
      model.Feed(Renderer::StartSequence(f));
      for (int round = 0; round < 300; ++round) {
        const int ops = pick(1, 6);
        for (int k = 0; k < ops; ++k) {
          const std::uint8_t a = attrs[pick(0, 6)];
          switch (pick(0, 7)) {
            // clang-format off
            case 0: screen.Put(pick(1, 80), pick(1, 25), static_cast<std::uint8_t>(pick(0, 255)), a); break;
            case 1: screen.Fill(pick(1, 80), pick(1, 25), pick(1, 80), pick(0, 1) ? ' ' : 0xCD, a); break;
            // clang-format on
            case 2: screen.SetAttrs(pick(1, 80), pick(1, 25), pick(1, 40), a); break;
            case 3: screen.WriteText(pick(1, 80), pick(1, 25), "Page  1 of KOLTER.FON", a); break;
            case 4:
              screen.Fill(pick(1, 80), pick(1, 25), pick(1, 80),
                          static_cast<std::uint8_t>(pick(0, 255)), a);
              break;
            case 5: screen.Fill(1, pick(1, 25), 80, 0, a); break;
            case 6:
            case 7: {
              // A text in a window, written and later scrolled by a few rows.
              static const Rect windows[] = {
                  {1, 1, 80, 25}, {1, 3, 80, 22}, {2, 2, 79, 23}, {10, 5, 70, 20}};
              screen.SetWindow(windows[pick(0, 3)]);
              screen.textAttr = a;
              const int h = screen.window.y2 - screen.window.y1 + 1;
              if (pick(0, 1)) {
                for (int row = 1; row <= h; ++row)
                  screen.WriteWin(
                      pick(1, 3), row,
                      std::to_string(rng()) + " of the help text " + std::to_string(rng()), a);
              } else {
                for (int n = pick(1, 3); n > 0; --n)
                  if (pick(0, 1))
                    screen.ScrollWinUp(1, h);
                  else
                    screen.ScrollWinDown(1, h);
              }
              screen.FullScreenWindow();
              break;
            }
          }
        }
        screen.cursorCol = pick(1, 80);
        screen.cursorRow = pick(1, 25);
        screen.cursorShape = static_cast<CursorShape>(pick(0, 3));
        if (pick(0, 50) == 0) r.Invalidate();
        const std::size_t before = terminal.output.size();
        r.Present(screen, terminal);
        model.Feed(terminal.output.substr(before));
        ExpectShows(model, screen, 25, 80, glyph);
        if (HasFatalFailure() || HasNonfatalFailure()) return;
      }
    }
  }
}

// Outside a UTF-8 locale every byte shows as the line-drawing set or the
// ASCII stand-in draws it, and nothing above 0x7F is sent, file data with
// escapes included; at the end the set is switched off.
TEST(Renderer, SevenBitOutputDrawsEveryByte) {
  for (const LineDrawing& set : {kXtermSet, kTmuxSet, LineDrawing{}}) {
    SCOPED_TRACE(testing::PrintToString(set.enter));
    const TerminalFeatures f = SevenBit(set);
    TextScreen screen(25);
    for (int b = 0; b < 256; ++b)
      screen.Put(1 + b % 64, 2 + b / 64 * 2, static_cast<std::uint8_t>(b), b % 2 ? 0x1E : 0x17);
    screen.WriteText(1, 12,
                     "\x1b[2J\x1b]0;x\x07\r\n\x9b"
                     "1m",
                     0x07);
    screen.Fill(1, 14, 80, 0xCD, 0x1F);  // a frame's line, long enough for REP
    Renderer r;
    r.features = f;
    TerminalModel model(25, 80);
    model.sevenBit = true;
    model.Feed(Renderer::StartSequence(f));
    const std::string out = r.Render(screen);
    model.Feed(out);
    ExpectShows(model, screen, 25, 80, [&](std::uint8_t b) { return SevenBitGlyph(b, set); });
    // The double line is drawn single by the set; by '=' without one.
    EXPECT_EQ(model.At(40, 14).ch, set.Usable() ? U'\u2500' : U'=');
    const std::string end = Renderer::EndSequence(f);
    if (set.Usable()) {
      EXPECT_EQ(end.find(set.exit), 0u);
    }
    for (const std::string& bytes : {Renderer::StartSequence(f), out, end})
      for (char c : bytes) ASSERT_LT(static_cast<unsigned char>(c), 0x80);
  }
}

TEST(Renderer, TheSessionSequencesFollowTheFeatures) {
  const TerminalFeatures xterm;
  // Bracketed paste is on for the session and off at its end, whatever the
  // terminal's features.
  EXPECT_EQ(Renderer::StartSequence(xterm), "\x1b[?1049h\x1b[?7l\x1b[?1036s\x1b[?1036h\x1b[?2004h");
  EXPECT_EQ(Renderer::EndSequence(xterm),
            "\x1b[r\x1b[?1036r\x1b[?2004l\x1b[0 q\x1b[?25h\x1b[0m\x1b[?7h\x1b[?1049l");
  TerminalFeatures bare;
  bare.alternateScreen = false;
  bare.cursorShapes = false;
  EXPECT_EQ(Renderer::StartSequence(bare), "\x1b[?7l\x1b[?1036s\x1b[?1036h\x1b[?2004h");
  EXPECT_EQ(Renderer::EndSequence(bare), "\x1b[r\x1b[?1036r\x1b[?2004l\x1b[?25h\x1b[0m\x1b[?7h");
  EXPECT_EQ(Renderer::StartSequence(SevenBit(kTmuxSet)),
            "\x1b[?1049h\x1b[?7l\x1b[?1036s\x1b[?1036h\x1b[?2004h\x1b(B\x1b)0");
  EXPECT_EQ(Renderer::EndSequence(SevenBit(kTmuxSet)).substr(0, 4), "\x0f\x1b[r");

  // Without cursor shapes no shape is ever sent; without ECH blanks inside
  // a row are written or erased to the end of the row instead.
  TextScreen screen(25);
  screen.cursorShape = CursorShape::Block;
  screen.Fill(1, 3, 80, 'x', 0x1F);
  Renderer r;
  bare.erase = true;
  bare.eraseChars = false;
  r.features = bare;
  TerminalModel model(25, 80);
  model.Feed(r.Render(screen));
  screen.Fill(11, 3, 30, ' ', 0x1F);
  const std::string out = r.Render(screen);
  model.Feed(out);
  EXPECT_EQ(out.find(" q"), std::string::npos);
  EXPECT_EQ(out.find('X'), std::string::npos);
  for (int c = 11; c <= 40; ++c) EXPECT_EQ(model.At(c, 3).ch, U' ');
  EXPECT_EQ(model.At(41, 3).ch, U'x');
}

// The question whether the terminal repeats is asked on cells it already
// shows, all alike: whether it repeats or not the screen stays as it was,
// and only where the cursor ends tells the two apart.
TEST(Renderer, AskingWhetherTheTerminalRepeatsChangesNothingOnTheScreen) {
  for (const bool repeats : {true, false}) {
    for (const bool ascii : {true, false}) {
      SCOPED_TRACE(std::string(repeats ? "repeats" : "does not repeat") +
                   (ascii ? ", ASCII" : ", other"));
      TextScreen screen(25);
      // Row 1 is full of likely runs but never asked on.
      screen.Fill(1, 1, 80, ascii ? '-' : 0xB1, 0x1F);
      for (int row = 2; row <= 25; ++row)
        for (int col = 1; col <= 80; ++col)
          screen.Put(col, row, static_cast<std::uint8_t>('A' + (col + row) % 26), 0x17);
      screen.WriteText(30, 9, ascii ? "xx    yy" : "xx\xB1\xB1\xB1\xB1yy", 0x1E);
      screen.cursorShape = CursorShape::Normal;
      screen.cursorCol = 5;
      screen.cursorRow = 20;
      Renderer r;
      r.features = {true, TerminalFeatures::NoRepeat};  // not known before the answer
      TerminalModel model(25, 80);
      model.repeats = repeats;
      model.Feed(r.Render(screen));
      std::string out;
      const auto q = r.AskRepeat(screen, ascii, out);
      ASSERT_TRUE(q.has_value());
      EXPECT_EQ(*q, (Renderer::RepeatQuestion{32, 9, 4}));
      model.Feed(out);
      EXPECT_EQ(model.positionAsked, 1);
      EXPECT_FALSE(model.cursorVisible);
      EXPECT_EQ(model.row, 9);
      EXPECT_EQ(model.col, repeats ? q->col + q->length : q->col + 1);
      TextScreen cellsOnly = screen;
      cellsOnly.cursorShape = CursorShape::Hidden;
      ExpectShows(model, cellsOnly, 25, 80);
      // The next present puts the cursor back where the screen has it.
      model.Feed(r.Render(screen));
      ExpectShows(model, screen, 25, 80);
    }
  }
}

TEST(Renderer, NoQuestionWithoutARunToAskOn) {
  TextScreen screen(25);
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col)
      screen.Put(col, row, static_cast<std::uint8_t>((col + row) % 2 ? 'a' : 0xB1), 0x17);
  Renderer r;
  std::string out;
  EXPECT_FALSE(r.AskRepeat(screen, true, out).has_value());  // nothing presented yet
  r.Render(screen);
  EXPECT_FALSE(r.AskRepeat(screen, true, out).has_value());
  EXPECT_FALSE(r.AskRepeat(screen, false, out).has_value());
  // Three alike are too few; four of one character in two colours too.
  screen.WriteText(10, 5, "   ", 0x17);
  screen.WriteText(10, 6, "  ", 0x17);
  screen.WriteText(12, 6, "  ", 0x71);
  r.Render(screen);
  EXPECT_FALSE(r.AskRepeat(screen, true, out).has_value());
  EXPECT_EQ(out, "");
  // Outside UTF-8 only the ASCII question can be asked.
  screen.Fill(1, 8, 80, 0xB1, 0x17);
  Renderer seven;
  seven.features = SevenBit(kXtermSet);
  seven.Render(screen);
  EXPECT_FALSE(seven.AskRepeat(screen, false, out).has_value());
}

}  // namespace
}  // namespace drx

namespace drx {
namespace {

// The cursor keys' cost on a page that does not change: a step right writes
// the cell under the cursor again, a step down is a line feed, each one byte.
// Where the row needs another colour, the first step right pays for it once.
TEST(Renderer, OneStepOfTheCursorCostsOneByte) {
  struct Case {
    const char* what;
    int fromCol, fromRow, toCol, toRow;
    const char* bytes;
  } cases[] = {
      {"right over a letter", 10, 5, 11, 5, "K"},
      {"right over a blank", 20, 5, 21, 5, " "},
      {"down", 10, 5, 10, 6, "\n"},
      {"left", 10, 5, 9, 5, "\b"},
      {"two to the right", 10, 5, 12, 5, "KK"},
      {"right over a cell of another colour", 30, 6, 31, 6, "\x1b[93;41mZ"},
      {"right then again", 31, 6, 32, 6, "Z"},
      {"far to the right", 1, 5, 40, 5, "\x1b[40G"},
  };
  TextScreen screen(25);
  for (int row = 1; row <= 25; ++row) screen.Fill(1, row, 80, ' ', 0x17);
  screen.WriteText(1, 5, "KKKKKKKKKKKKKKKK", 0x17);
  screen.WriteText(30, 6, "ZZZZ", 0x4E);
  screen.Put(1, 7, 'Y', 0x17);  // drawn last: its colour stays in force
  ScriptedTerminal terminal(25, 80);
  Renderer r;
  for (const Case& c : cases) {
    screen.cursorCol = c.fromCol;
    screen.cursorRow = c.fromRow;
    r.Present(screen, terminal);
    terminal.output.clear();
    screen.cursorCol = c.toCol;
    screen.cursorRow = c.toRow;
    r.Present(screen, terminal);
    EXPECT_EQ(terminal.output, c.bytes) << c.what;
  }
}

TEST(Renderer, WithoutEchALongBlankRunIsErasedToTheEndAndTheRestWrittenAgain) {
  // A row of a directory page: a name, then the settings and the frame at
  // the row's end; the name gives way to blanks. The other rows differ, so
  // that no scroll serves.
  struct Case {
    const char* what;
    bool eraseChars;
    int blanks;        // how many cells of the name go blank
    const char* sent;  // the erase expected: EL, ECH or none
  } cases[] = {
      {"ECH: the blanks erased in place", true, 50, "\x1b[50X"},
      {"no ECH: EL, the settings and the frame again", false, 50, "\x1b[K"},
      {"no ECH, a few blanks: written", false, 3, ""},
  };
  for (const Case& c : cases) {
    TextScreen screen(25);
    for (int row = 1; row <= 25; ++row)
      screen.Fill(1, row, 80, static_cast<std::uint8_t>('a' + row), 0x17);
    screen.Fill(1, 5, 80, ' ', 0x17);
    screen.Fill(3, 5, 50, 'N', 0x1F);
    screen.WriteText(60, 5, "2400 8N1", 0x17);
    screen.Put(80, 5, 0xB3, 0x1F);
    screen.cursorShape = CursorShape::Hidden;
    Renderer r;
    r.features.eraseChars = c.eraseChars;
    r.features.repeat = TerminalFeatures::NoRepeat;
    TerminalModel model(25, 80);
    model.Feed(r.Render(screen));
    screen.Fill(3, 5, c.blanks, ' ', 0x17);
    const std::string out = r.Render(screen);
    model.Feed(out);
    ExpectShows(model, screen, 25, 80);
    const bool el = out.find("\x1b[K") != std::string::npos,
               ech = out.find("X") != std::string::npos;
    EXPECT_EQ(el, std::string(c.sent) == "\x1b[K") << c.what << ": " << out;
    EXPECT_EQ(ech, std::string(c.sent).find('X') != std::string::npos) << c.what << ": " << out;
    if (!c.sent[0])
      EXPECT_NE(out.find(std::string(static_cast<std::size_t>(c.blanks), ' ')), std::string::npos)
          << c.what;
    // Never more than the blanks written one by one.
    EXPECT_LE(out.size(), 20u + static_cast<std::size_t>(c.blanks)) << c.what << ": " << out;
    if (el) EXPECT_LT(out.size(), static_cast<std::size_t>(c.blanks)) << c.what << ": " << out;
  }
}

}  // namespace
}  // namespace drx
