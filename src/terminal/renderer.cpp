#include "terminal/renderer.h"

#include <algorithm>
#include <array>

#include "base/cp437.h"
#include "terminal/seven_bit_glyphs.h"

namespace drx {
namespace {

// DOS colour order to ANSI colour order: blue and red, cyan and brown swap.
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

const std::array<std::string, 256>& Utf8Glyphs() {
  static const std::array<std::string, 256> glyphs = [] {
    std::array<std::string, 256> g;
    for (int b = 0; b < 256; ++b) AppendUtf8(g[b], Cp437ToUnicode(static_cast<std::uint8_t>(b)));
    return g;
  }();
  return glyphs;
}

// 0x00 shows as a space too; only the background of a blank can be seen.
bool IsBlank(std::uint8_t ch) { return ch == ' ' || ch == 0; }
int Fg(int attr) { return attr & 0x0F; }
int Bg(int attr) { return (attr >> 4) & 0x0F; }

int FgCode(int attr) { return (Fg(attr) < 8 ? 30 : 90) + kAnsiColour[Fg(attr) & 7]; }
int BgCode(int attr) { return (Bg(attr) < 8 ? 40 : 100) + kAnsiColour[Bg(attr) & 7]; }

// The cells of one screen row, left to right (row within the screen).
const Cell* RowCells(const TextScreen& screen, int row) {
  return screen.Cells().data() + static_cast<std::size_t>(row - 1) * TextScreen::kColumns;
}

// Does a terminal cell showing `shown` look like `want`?
bool Looks(const Cell& shown, const Cell& want) {
  if (IsBlank(want.ch)) return IsBlank(shown.ch) && Bg(shown.attr) == Bg(want.attr);
  return shown == want;
}

void AppendNumber(std::string& out, int n) { out += std::to_string(n); }

// Switches the SGR in force (cur, -1 unknown) to what `want` needs; for a
// blank only the background counts.
void Sgr(std::string& out, int& cur, int want, bool blank) {
  if (cur < 0) {
    out += "\x1b[";
    out += SgrForAttr(static_cast<std::uint8_t>(want));
    out += 'm';
    cur = want;
    return;
  }
  const bool fg = !blank && Fg(cur) != Fg(want);
  const bool bg = Bg(cur) != Bg(want);
  if (!fg && !bg) return;
  out += "\x1b[";
  if (fg) AppendNumber(out, FgCode(want));
  if (fg && bg) out += ';';
  if (bg) AppendNumber(out, BgCode(want));
  out += 'm';
  cur = (fg ? Fg(want) : Fg(cur)) | ((bg ? Bg(want) : Bg(cur)) << 4);
}

std::size_t SgrCost(int cur, int want, bool blank) {
  std::string s;
  Sgr(s, cur, want, blank);
  return s.size();
}

void Csi(std::string& out, int n, char final, int omitWhen = 1) {
  out += "\x1b[";
  if (n != omitWhen) AppendNumber(out, n);
  out += final;
}

// Horizontal part of a move along one row, from column `from` (0: unknown).
std::string Horizontal(int from, int to) {
  std::string best;
  if (from == to) return best;
  if (to == 1) return "\r";
  best = "\x1b[";
  AppendNumber(best, to);
  best += 'G';
  auto consider = [&](std::string s) {
    if (s.size() < best.size()) best = std::move(s);
  };
  std::string viaReturn = "\r";
  Csi(viaReturn, to - 1, 'C');
  consider(viaReturn);
  if (from > 0) {
    std::string s;
    if (to > from) {
      Csi(s, to - from, 'C');
    } else if (from - to <= 3) {
      s.assign(static_cast<std::size_t>(from - to), '\b');
    } else {
      Csi(s, from - to, 'D');
    }
    consider(s);
  }
  return best;
}

// Vertical part of a move, the column kept; rows are known.
std::string Vertical(int from, int to) {
  std::string best;
  if (from == to) return best;
  best = "\x1b[";
  AppendNumber(best, to);
  best += 'd';
  auto consider = [&](std::string s) {
    if (s.size() < best.size()) best = std::move(s);
  };
  std::string s;
  if (to > from) {
    // Line feeds never scroll here: the target row is on the screen.
    if (to - from <= 3) consider(std::string(static_cast<std::size_t>(to - from), '\n'));
    Csi(s, to - from, 'B');
  } else {
    if (from - to <= 2) {
      std::string up;
      for (int i = 0; i < from - to; ++i) up += "\x1bM";
      consider(up);
    }
    Csi(s, from - to, 'A');
  }
  consider(s);
  return best;
}

// The cheapest way from (fc, fr) to (c, r); fc or fr 0 when unknown.
std::string Move(int fc, int fr, int c, int r) {
  std::string best = "\x1b[";
  if (r != 1) AppendNumber(best, r);
  if (c != 1) {
    best += ';';
    AppendNumber(best, c);
  }
  best += 'H';
  if (fr > 0) {
    // Return first: it also ends any pending wrap at the right margin.
    std::string h = Horizontal(fc, c);
    std::string s = (h == "\r") ? h + Vertical(fr, r) : Vertical(fr, r) + h;
    if (s.size() < best.size()) best = std::move(s);
  }
  return best;
}

std::string ShapeSequence(CursorShape shape, const TerminalFeatures& f) {
  if (!f.cursorShapes) return "";
  switch (shape) {
    case CursorShape::Block: return "\x1b[2 q";
    case CursorShape::Thick: return "\x1b[3 q";  // a blinking underline, unlike the block
    default: return "\x1b[4 q";
  }
}

// A glyph sent as one plain ASCII byte, outside the line-drawing set.
bool AsciiGlyph(const Renderer::Glyph& g) {
  return !g.lineDrawing && g.text.size() == 1 && static_cast<std::uint8_t>(g.text[0]) < 0x7F;
}

bool Repeatable(const TerminalFeatures& f, const Renderer::Glyph& g) {
  if (f.repeat == TerminalFeatures::RepeatAny) return true;
  if (f.repeat == TerminalFeatures::RepeatAscii) return AsciiGlyph(g);
  return false;
}

}  // namespace

std::string SgrForAttr(std::uint8_t attr) {
  std::string s = "0;";
  AppendNumber(s, FgCode(attr));
  s += ';';
  AppendNumber(s, BgCode(attr));
  return s;
}

std::string Renderer::StartSequence(const TerminalFeatures& f) {
  // Alternate screen, no autowrap (the last cell of the last row never
  // scrolls), Alt sends ESC, the terminal's own Alt mode saved first so
  // that the end can give it back. No clear: the first present repaints
  // from a clear screen in the colour it needs. Some terminals must be
  // told to make their line-drawing set available. Bracketed paste, so that
  // pasted text is known from typed keys.
  std::string s = f.alternateScreen ? "\x1b[?1049h" : "";
  s += "\x1b[?7l\x1b[?1036s\x1b[?1036h\x1b[?2004h";
  if (!f.utf8) s += f.lineDrawing.enable;
  return s;
}

std::string Renderer::EndSequence(const TerminalFeatures& f) {
  // The line-drawing set off first, so that nothing after is drawn with
  // it. The scroll region: a frame cut short by a stop may have left one.
  // Then the Alt mode as it was before the start, and bracketed paste off,
  // which a shell would otherwise get.
  std::string s = f.utf8 ? "" : f.lineDrawing.exit;
  s += "\x1b[r\x1b[?1036r\x1b[?2004l";
  if (f.cursorShapes) s += "\x1b[0 q";
  s += "\x1b[?25h\x1b[0m\x1b[?7h";
  if (f.alternateScreen) s += "\x1b[?1049l";
  return s;
}

void Renderer::BuildGlyphs() {
  glyphsFor_ = features.utf8 ? LineDrawing{} : features.lineDrawing;
  glyphsUtf8_ = features.utf8;
  glyphsBuilt_ = true;
  for (int b = 0; b < 256; ++b) {
    Glyph& g = glyphs_[static_cast<std::size_t>(b)];
    const auto byte = static_cast<std::uint8_t>(b);
    g.lineDrawing = false;
    if (glyphsUtf8_) {
      g.text = Utf8Glyphs()[byte];
      continue;
    }
    const char drawn = glyphsFor_.Usable() ? glyphsFor_.Map(LineDrawingFor(byte)) : 0;
    // What the terminal takes for a line-drawing character is printable
    // ASCII, never a control character.
    if (LineDrawingFor(byte) != 0 && drawn > 0x20 && drawn < 0x7F) {
      g.text.assign(1, drawn);
      g.lineDrawing = true;
    } else {
      g.text.assign(1, AsciiStandIn(byte));
    }
  }
}

void Renderer::PutGlyph(std::string& out, std::uint8_t ch, int& lineDrawingOn) const {
  const Glyph& g = glyphs_[ch];
  if (!glyphsUtf8_ && glyphsFor_.Usable() && lineDrawingOn != (g.lineDrawing ? 1 : 0)) {
    out += g.lineDrawing ? glyphsFor_.enter : glyphsFor_.exit;
    lineDrawingOn = g.lineDrawing ? 1 : 0;
  }
  out += g.text;
}

void Renderer::Invalidate() {
  valid_ = false;
  lineDrawingOn_ = -1;
  ttyCol_ = ttyRow_ = 0;
  attr_ = -1;
  shape_ = -1;
  visibleKnown_ = false;
}

std::optional<Renderer::RepeatQuestion> Renderer::AskRepeat(const TextScreen& screen, bool ascii,
                                                            std::string& out) {
  constexpr int kLength = 4;
  if (!valid_ || !glyphsBuilt_) return std::nullopt;
  // The cursor ends after the run: that place must be on the terminal.
  const int lastCol = std::min(cols_, termCols_ - 1) - kLength + 1;
  for (int r = 2; r <= rows_; ++r) {
    const Cell* row = RowCells(screen, r);
    const std::size_t base = static_cast<std::size_t>(r - 1) * static_cast<std::size_t>(cols_);
    for (int c = 1; c <= lastCol; ++c) {
      const Cell& first = row[c - 1];
      const Glyph& g = glyphs_[first.ch];
      if (ascii ? !AsciiGlyph(g) : (g.lineDrawing || g.text.size() < 2)) continue;
      bool alike = true;
      for (int k = 0; k < kLength && alike; ++k) {
        const std::size_t at = base + static_cast<std::size_t>(c - 1 + k);
        alike = row[c - 1 + k] == first && known_[at] && Looks(shown_[at], first);
      }
      if (!alike) continue;
      if (!visibleKnown_ || visible_) out += "\x1b[?25l";
      visible_ = false;
      visibleKnown_ = true;
      out += Move(ttyCol_, ttyRow_, c, r);
      Sgr(out, attr_, first.attr, IsBlank(first.ch));
      PutGlyph(out, first.ch, lineDrawingOn_);
      Csi(out, kLength - 1, 'b');
      out += "\x1b[6n";
      // Where the cursor is now depends on the answer.
      ttyCol_ = ttyRow_ = 0;
      return RepeatQuestion{c, r, kLength};
    }
  }
  return std::nullopt;
}

void Renderer::Present(const TextScreen& screen, Terminal& terminal) {
  features = terminal.Features();
  const int termRows = terminal.Rows(), termCols = terminal.Columns();
  termCols_ = termCols > 0 ? termCols : TextScreen::kColumns;
  const int rows = std::min(screen.Rows(), termRows > 0 ? termRows : screen.Rows());
  const int cols = std::min(TextScreen::kColumns, termCols_);
  const std::string out = Draw(screen, rows, cols);
  if (out.empty()) return;
  terminal.Write(out);
  bytesSent += out.size();
}

std::string Renderer::Render(const TextScreen& screen) {
  termCols_ = TextScreen::kColumns;
  return Draw(screen, screen.Rows(), TextScreen::kColumns);
}

// Clears the terminal in the commonest background and takes it as shown.
void Renderer::Repaint(const TextScreen& screen, std::string& out) {
  // On a terminal wider than the screen the columns past it are not ours:
  // they are cleared in the terminal's own colours, and so the cells are
  // all drawn afresh.
  if (termCols_ > cols_) {
    out += "\x1b[0m\x1b[2J";
    attr_ = -1;
    const std::size_t n = static_cast<std::size_t>(rows_) * static_cast<std::size_t>(cols_);
    shown_.assign(n, Cell{' ', 0x07});
    known_.assign(n, false);
    return;
  }
  std::array<int, 16> count{};
  for (int r = 1; r <= rows_; ++r)
    for (int c = 1; c <= cols_; ++c)
      if (IsBlank(screen.At(c, r).ch)) ++count[static_cast<std::size_t>(Bg(screen.At(c, r).attr))];
  const int bg = static_cast<int>(std::max_element(count.begin(), count.end()) - count.begin());
  // Keep the foreground the first cell of that background has, so that
  // text around it often needs no colour change.
  int attr = (bg << 4) | 0x07;
  for (const Cell& cell : screen.Cells())
    if (Bg(cell.attr) == bg) {
      attr = cell.attr;
      break;
    }
  attr_ = -1;
  Sgr(out, attr_, attr, false);
  out += "\x1b[2J";
  const std::size_t n = static_cast<std::size_t>(rows_) * static_cast<std::size_t>(cols_);
  shown_.assign(n, Cell{' ', static_cast<std::uint8_t>(attr_)});
  // Without erasing in colour the cleared cells show the default colours.
  known_.assign(n, features.erase);
}

std::string Renderer::Draw(const TextScreen& screen, int rows, int cols) {
  std::string out;
  if (!glyphsBuilt_ || glyphsUtf8_ != features.utf8 ||
      (!features.utf8 && glyphsFor_ != features.lineDrawing)) {
    BuildGlyphs();
    lineDrawingOn_ = -1;
  }
  rows = std::max(rows, 1);
  cols = std::max(cols, 1);
  if (!valid_ || rows != rows_ || cols != cols_) {
    rows_ = rows;
    cols_ = cols;
    ttyCol_ = ttyRow_ = 0;
    Repaint(screen, out);
    valid_ = true;
  }
  Scroll(screen, out);
  for (int r = 1; r <= rows_; ++r) DrawRow(screen, r, out);

  if (screen.cursorShape == CursorShape::Hidden) {
    if (!visibleKnown_ || visible_) out += "\x1b[?25l";
    visible_ = false;
    visibleKnown_ = true;
  } else {
    const int c = std::clamp(screen.cursorCol, 1, cols_);
    const int r = std::clamp(screen.cursorRow, 1, rows_);
    if (c != ttyCol_ || r != ttyRow_) out += Move(ttyCol_, ttyRow_, c, r);
    ttyCol_ = c;
    ttyRow_ = r;
    const int shape = static_cast<int>(screen.cursorShape);
    if (shape != shape_) out += ShapeSequence(screen.cursorShape, features);
    shape_ = shape;
    if (!visibleKnown_ || !visible_) out += "\x1b[?25h";
    visible_ = true;
    visibleKnown_ = true;
  }
  return out;
}

// When rows of the screen are rows the terminal shows, a few rows up or
// down (a text scrolled by a line), the terminal scrolls them itself inside
// a scroll region: a line feed at its bottom or a reverse index at its top.
void Renderer::Scroll(const TextScreen& screen, std::string& out) {
  constexpr int kMaxShift = 3;
  const auto at = [&](int row, int col) {
    return static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(cols_) +
           static_cast<std::size_t>(col - 1);
  };
  // Cells of the screen's row `row` the terminal does not show yet.
  auto changed = [&](int row) {
    const Cell* want = RowCells(screen, row);
    int n = 0;
    for (int c = 1; c <= cols_; ++c)
      if (!known_[at(row, c)] || !Looks(shown_[at(row, c)], want[c - 1])) ++n;
    return n;
  };
  auto showsAs = [&](int row, int shownRow) {
    const Cell* want = RowCells(screen, row);
    for (int c = 1; c <= cols_; ++c)
      if (!known_[at(shownRow, c)] || !Looks(shown_[at(shownRow, c)], want[c - 1])) return false;
    return true;
  };
  std::vector<int> changes(static_cast<std::size_t>(rows_) + 1);
  int anyChange = 0;
  for (int r = 1; r <= rows_; ++r) anyChange += changes[static_cast<std::size_t>(r)] = changed(r);
  // Worth it only when it saves more than the scroll costs.
  constexpr int kMinGain = 40;
  if (anyChange < kMinGain) return;

  // A row the scroll empties costs what it then needs beyond its own changes.
  auto emptied = [&](int row) {
    int n = 0;
    const Cell blank{' ', static_cast<std::uint8_t>(attr_ < 0 ? 0 : attr_)};
    for (int c = 1; c <= cols_; ++c)
      if (!features.erase || attr_ < 0 || !Looks(blank, RowCells(screen, row)[c - 1])) ++n;
    return n - changes[static_cast<std::size_t>(row)];
  };

  int bestGain = kMinGain, bestShift = 0, bestFirst = 0, bestLast = 0;
  for (int d = -kMaxShift; d <= kMaxShift; ++d) {
    if (d == 0) continue;
    int first = 0, gain = 0;
    for (int r = 1; r <= rows_ + 1; ++r) {
      const bool fits = r <= rows_ && r + d >= 1 && r + d <= rows_ && showsAs(r, r + d);
      if (fits) {
        if (!first) first = r, gain = 0;
        gain += changes[static_cast<std::size_t>(r)];
        continue;
      }
      if (first) {
        const int last = r - 1;
        for (int k = 1; k <= (d > 0 ? d : -d); ++k) gain -= emptied(d > 0 ? last + k : first - k);
        if (gain > bestGain) bestGain = gain, bestShift = d, bestFirst = first, bestLast = last;
      }
      first = 0;
    }
  }
  if (!bestShift) return;

  // The region: the rows that move and the rows they leave or enter.
  const int d = bestShift;
  const int top = d > 0 ? bestFirst : bestFirst + d;
  const int bottom = d > 0 ? bestLast + d : bestLast;
  out += "\x1b[";
  AppendNumber(out, top);
  out += ';';
  AppendNumber(out, bottom);
  out += 'r';
  // Setting the region homes the cursor; go by absolute position anyway.
  out += Move(0, 0, 1, d > 0 ? bottom : top);
  for (int i = 0; i < (d > 0 ? d : -d); ++i) out += d > 0 ? "\n" : "\x1bM";
  out += "\x1b[r";
  ttyCol_ = ttyRow_ = 0;

  const std::size_t width = static_cast<std::size_t>(cols_);
  auto moveRow = [&](int to, int from) {
    std::copy_n(shown_.begin() + static_cast<std::ptrdiff_t>(at(from, 1)), width,
                shown_.begin() + static_cast<std::ptrdiff_t>(at(to, 1)));
    for (std::size_t k = 0; k < width; ++k) known_[at(to, 1) + k] = known_[at(from, 1) + k];
  };
  // Rows scrolled in are blank in the current background where the
  // terminal erases in colour.
  auto blankRow = [&](int row) {
    for (std::size_t k = 0; k < width; ++k) {
      shown_[at(row, 1) + k] = Cell{' ', static_cast<std::uint8_t>(attr_ < 0 ? 0 : attr_)};
      known_[at(row, 1) + k] = features.erase && attr_ >= 0;
    }
  };
  if (d > 0) {
    for (int r = top; r <= bottom - d; ++r) moveRow(r, r + d);
    for (int r = bottom - d + 1; r <= bottom; ++r) blankRow(r);
  } else {
    for (int r = bottom; r >= top - d; --r) moveRow(r, r + d);
    for (int r = top; r < top - d; ++r) blankRow(r);
  }
}

void Renderer::DrawRow(const TextScreen& screen, int r, std::string& out) {
  const std::size_t base = static_cast<std::size_t>(r - 1) * static_cast<std::size_t>(cols_);
  auto shownAt = [&](int c) -> Cell& { return shown_[base + static_cast<std::size_t>(c - 1)]; };
  const Cell* const row = RowCells(screen, r);
  auto cell = [row](int c) -> const Cell& { return row[c - 1]; };
  auto same = [&](int c) {
    return known_[base + static_cast<std::size_t>(c - 1)] && Looks(shownAt(c), cell(c));
  };
  // Most rows of a present have not changed at all.
  {
    int c = 1;
    while (c <= cols_ && same(c)) ++c;
    if (c > cols_) return;
  }
  // Puts one cell, the cursor at it; updates what the terminal shows.
  auto put = [&](int c, std::string& to, int& attr, int& lineDrawing) {
    const Cell& want = cell(c);
    Sgr(to, attr, want.attr, IsBlank(want.ch));
    PutGlyph(to, want.ch, lineDrawing);
  };
  auto advance = [&](int c) {              // the cursor after writing column c
    ttyCol_ = c >= termCols_ ? 0 : c + 1;  // at the margin: not to be trusted
    ttyRow_ = r;
  };
  auto mark = [&](int c, std::uint8_t ch, int attr) {
    shownAt(c) = Cell{ch, static_cast<std::uint8_t>(attr)};
    known_[base + static_cast<std::size_t>(c - 1)] = true;
  };

  int c = 1;
  while (c <= cols_) {
    if (same(c)) {
      ++c;
      continue;
    }
    const Cell want = cell(c);
    const bool blank = IsBlank(want.ch);

    // Reach column c: a cursor move, or rewriting the unchanged cells in
    // between when that is shorter.
    if (ttyRow_ != r || ttyCol_ != c) {
      std::string move = Move(ttyCol_, ttyRow_, c, r);
      const std::size_t moveCost = move.size() + SgrCost(attr_, want.attr, blank);
      bool bridged = false;
      if (ttyRow_ == r && ttyCol_ > 0 && ttyCol_ < c) {
        std::string bridge;
        int attr = attr_, lineDrawing = lineDrawingOn_;
        for (int g = ttyCol_; g < c && bridge.size() < moveCost; ++g)
          put(g, bridge, attr, lineDrawing);
        if (bridge.size() + SgrCost(attr, want.attr, blank) < moveCost) {
          for (int g = ttyCol_; g < c; ++g) {
            put(g, out, attr_, lineDrawingOn_);
            mark(g, cell(g).ch, attr_);
          }
          bridged = true;
        }
      }
      if (!bridged) out += move;
      ttyCol_ = c;
      ttyRow_ = r;
    }

    // How far the same cell repeats, and the last changed cell of that run.
    int runEnd = c;
    while (runEnd < cols_ &&
           (blank ? IsBlank(cell(runEnd + 1).ch) && Bg(cell(runEnd + 1).attr) == Bg(want.attr)
                  : cell(runEnd + 1) == want))
      ++runEnd;
    int lastChanged = c;
    for (int g = c + 1; g <= runEnd; ++g)
      if (!same(g)) lastChanged = g;
    const int len = lastChanged - c + 1;
    // The next changed cell of the row after the run, if any.
    int next = 0;
    for (int g = lastChanged + 1; g <= cols_ && !next; ++g)
      if (!same(g)) next = g;

    const std::size_t sgr = SgrCost(attr_, want.attr, blank);
    const std::size_t glyphLen = glyphs_[want.ch].text.size();
    // Cost of going on from `from` to the next changed cell.
    auto onward = [&](int from) -> std::size_t {
      if (!next || from == next) return 0;
      return Move(from, r, next, r).size();
    };

    enum { Put, Repeat, EraseChars, EraseLine } choice = Put;
    std::size_t best = sgr + glyphLen * static_cast<std::size_t>(len) + onward(lastChanged + 1);
    std::string repeat;
    if (len > 1 && Repeatable(features, glyphs_[want.ch])) {
      Csi(repeat, len - 1, 'b');
      const std::size_t cost = sgr + glyphLen + repeat.size() + onward(lastChanged + 1);
      if (cost < best) best = cost, choice = Repeat;
    }
    std::string erase;
    if (blank && features.erase) {
      // Erasing to the end of the line reaches past the screen on a wider
      // terminal.
      if (runEnd == cols_ && !next && termCols_ <= cols_) {
        if (sgr + 3 < best) best = sgr + 3, choice = EraseLine;
      } else if (features.eraseChars) {
        Csi(erase, len, 'X');
        const std::size_t cost = sgr + erase.size() + onward(c);
        if (cost < best) best = cost, choice = EraseChars;
      }
    }

    Sgr(out, attr_, want.attr, blank);
    switch (choice) {
      case Put:
        for (int g = c; g <= lastChanged; ++g) {
          PutGlyph(out, want.ch, lineDrawingOn_);
          mark(g, want.ch, attr_);
        }
        advance(lastChanged);
        break;
      case Repeat:
        PutGlyph(out, want.ch, lineDrawingOn_);
        out += repeat;
        for (int g = c; g <= lastChanged; ++g) mark(g, want.ch, attr_);
        advance(lastChanged);
        break;
      case EraseChars:
        out += erase;
        for (int g = c; g <= lastChanged; ++g) mark(g, ' ', attr_);
        break;
      case EraseLine:
        out += "\x1b[K";
        for (int g = c; g <= cols_; ++g) mark(g, ' ', attr_);
        break;
    }
    c = lastChanged + 1;
  }
}

}  // namespace drx
