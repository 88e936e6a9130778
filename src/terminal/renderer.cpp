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

// The monochrome SGR parameters of a cell made by MonochromeCell: the
// background stands for underline (1) or reverse (7), bright for bold.
// Plain is SGR 0 with the 0 left out.
void AppendMonoParams(std::string& out, int attr) {
  if (!(attr & 0x08) && Bg(attr) != 1 && Bg(attr) != 7) return;
  out += '0';
  if (attr & 0x08) out += ";1";
  if (Bg(attr) == 1) out += ";4";
  if (Bg(attr) == 7) out += ";7";
}

// The same switch as Sgr below, for a monochrome terminal: the shorter of
// turning single attributes on or starting again from SGR 0. Turning one
// off takes SGR 0 and the rest again: a VT100 knows no 22, 24 or 27.
void MonoSgr(std::string& out, int& cur, int want, bool blank) {
  if (cur < 0) {
    out += "\x1b[";
    AppendMonoParams(out, want);
    out += 'm';
    cur = want;
    return;
  }
  const bool bold = !blank && (cur & 0x08) != (want & 0x08);
  const bool bg = Bg(cur) != Bg(want);
  if (!bold && !bg) return;
  const bool takesAway = (bold && !(want & 0x08)) || (bg && Bg(cur) != 0);
  std::string step;
  auto add = [&step](const char* param) {
    if (!step.empty()) step += ';';
    step += param;
  };
  if (bold) add("1");
  if (bg && Bg(want) == 1) add("4");
  if (bg && Bg(want) == 7) add("7");
  // A blank keeps the boldness in force, which it does not show.
  const int stepped = (bold ? want & 0x08 : cur & 0x08) | 0x07 | (Bg(want) << 4);
  const int fresh = (blank ? 0 : want & 0x08) | 0x07 | (Bg(want) << 4);
  std::string again;
  AppendMonoParams(again, fresh);
  out += "\x1b[";
  if (takesAway || again.size() < step.size()) {
    out += again;
    cur = fresh;
  } else {
    out += step;
    cur = stepped;
  }
  out += 'm';
}

// Switches the SGR in force (cur, -1 unknown) to what `want` needs; for a
// blank only the background counts.
void Sgr(std::string& out, int& cur, int want, bool blank, bool mono) {
  if (mono) {
    MonoSgr(out, cur, want, blank);
    return;
  }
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

std::size_t SgrCost(int cur, int want, bool blank, bool mono) {
  std::string s;
  Sgr(s, cur, want, blank, mono);
  return s.size();
}

void Csi(std::string& out, int n, char final, int omitWhen = 1) {
  out += "\x1b[";
  if (n != omitWhen) AppendNumber(out, n);
  out += final;
}

// Horizontal part of a move along one row, from column `from` (0: unknown).
// Only what the terminal's entry offers: a terminal without column
// addressing (hpa) or a backspace is never sent them.
std::string Horizontal(const TerminalFeatures& f, int from, int to) {
  std::string best;
  if (from == to) return best;
  if (to == 1) return "\r";
  auto consider = [&](std::string s) {
    if (best.empty() || s.size() < best.size()) best = std::move(s);
  };
  if (f.columnAddress) {
    std::string s = "\x1b[";
    AppendNumber(s, to);
    s += 'G';
    consider(std::move(s));
  }
  std::string viaReturn = "\r";
  Csi(viaReturn, to - 1, 'C');
  consider(viaReturn);
  if (from > 0) {
    std::string s;
    if (to > from) {
      Csi(s, to - from, 'C');
    } else if (from - to <= 3 && f.backspace) {
      s.assign(static_cast<std::size_t>(from - to), '\b');
    } else {
      Csi(s, from - to, 'D');
    }
    consider(s);
  }
  return best;
}

// Vertical part of a move, the column kept; rows are known.
std::string Vertical(const TerminalFeatures& f, int from, int to) {
  std::string best;
  if (from == to) return best;
  auto consider = [&](std::string s) {
    if (best.empty() || s.size() < best.size()) best = std::move(s);
  };
  if (f.rowAddress) {
    std::string s = "\x1b[";
    AppendNumber(s, to);
    s += 'd';
    consider(std::move(s));
  }
  std::string s;
  if (to > from) {
    // Line feeds never scroll here: the target row is on the screen.
    if (to - from <= 3) consider(std::string(static_cast<std::size_t>(to - from), '\n'));
    Csi(s, to - from, 'B');
  } else {
    if (from - to <= 2 && f.reverseIndex) {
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
std::string Move(const TerminalFeatures& f, int fc, int fr, int c, int r) {
  std::string best = "\x1b[";
  if (r != 1) AppendNumber(best, r);
  if (c != 1) {
    best += ';';
    AppendNumber(best, c);
  }
  best += 'H';
  if (fr > 0) {
    // Return first: it also ends any pending wrap at the right margin.
    std::string h = Horizontal(f, fc, c);
    std::string s = (h == "\r") ? h + Vertical(f, fr, r) : Vertical(f, fr, r) + h;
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

// A terminal that repeated a plain character repeats any one-byte glyph,
// a line-drawing one included: REP repeats the last graphic character in
// the set it was drawn in.
bool Repeatable(const TerminalFeatures& f, const Renderer::Glyph& g) {
  if (f.repeat == TerminalFeatures::RepeatAny) return true;
  if (f.repeat == TerminalFeatures::RepeatAscii) return g.text.size() == 1;
  return false;
}

}  // namespace

Cell MonochromeCell(Cell cell) {
  const int colours = cell.attr & 0x77;
  if (colours == 0x00) return Cell{' ', 0x07};
  const int bg = colours == 0x70 ? 7 : (colours & 0x07) == 1 ? 1 : 0;
  return Cell{cell.ch, static_cast<std::uint8_t>((bg << 4) | (cell.attr & 0x08) | 0x07)};
}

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
  glyphsFor8_ = features.utf8 ? nullptr : features.eightBit;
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
      continue;
    }
    // A character the locale's own set holds is shown as itself; its C1
    // range (U+0080-U+009F) is never sent.
    const char32_t ch = Cp437ToUnicode(byte);
    const std::uint8_t local = glyphsFor8_ && ch >= 0xA0 ? glyphsFor8_->ByteFor(ch) : 0;
    if (local >= 0xA0) {
      g.text.assign(1, static_cast<char>(local));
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

void Renderer::SetSgr(std::string& out, int& cur, const Cell& want) const {
  Sgr(out, cur, want.attr, IsBlank(want.ch), features.monochrome);
}

std::size_t Renderer::SgrCostTo(int cur, const Cell& want) const {
  return SgrCost(cur, want.attr, IsBlank(want.ch), features.monochrome);
}

bool Renderer::ErasesTo(int attr) const {
  // A monochrome terminal erases to plain cells: neither reverse nor
  // underline.
  return features.erase && (!features.monochrome || Bg(attr) == 0);
}

const Cell* Renderer::Want(const TextScreen& screen, int row) const {
  if (!features.monochrome) return RowCells(screen, row);
  return mono_.data() + static_cast<std::size_t>(row - 1) * TextScreen::kColumns;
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
    const Cell* row = Want(screen, r);
    const std::size_t base = static_cast<std::size_t>(r - 1) * static_cast<std::size_t>(cols_);
    for (int c = 1; c <= lastCol; ++c) {
      const Cell& first = row[c - 1];
      const Glyph& g = glyphs_[first.ch];
      if (ascii ? !AsciiGlyph(g) : (g.lineDrawing || g.text.size() < 2)) continue;
      bool alike = true;
      for (int k = 1; k < kLength && alike; ++k) alike = row[c - 1 + k] == first;
      if (!alike) continue;
      if (!visibleKnown_ || visible_) out += "\x1b[?25l";
      visible_ = false;
      visibleKnown_ = true;
      out += Move(features, ttyCol_, ttyRow_, c, r);
      SetSgr(out, attr_, first);
      PutGlyph(out, first.ch, lineDrawingOn_);
      Csi(out, kLength - 1, 'b');
      out += "\x1b[6n";
      // The first cell shows the run's glyph now; the others show it only
      // if the terminal repeated it, or if they showed it already.
      shown_[base + static_cast<std::size_t>(c - 1)] =
          Cell{first.ch, static_cast<std::uint8_t>(attr_)};
      known_[base + static_cast<std::size_t>(c - 1)] = true;
      for (int k = 1; k < kLength; ++k) {
        const std::size_t at = base + static_cast<std::size_t>(c - 1 + k);
        if (!Looks(shown_[at], first)) known_[at] = false;
      }
      // Where the cursor is now depends on the answer.
      ttyCol_ = ttyRow_ = 0;
      return RepeatQuestion{c, r, kLength};
    }
  }
  return std::nullopt;
}

void Renderer::Present(const TextScreen& screen, Terminal& terminal) {
  const std::string out = Draw(screen, terminal, true);
  if (out.empty()) return;
  terminal.Write(out);
  bytesSent += out.size();
}

void Renderer::PresentBlank(const TextScreen& screen, Terminal& terminal) {
  const std::string out = Draw(screen, terminal, false);
  if (out.empty()) return;
  terminal.Write(out);
  bytesSent += out.size();
}

std::string Renderer::Draw(const TextScreen& screen, Terminal& terminal, bool cells) {
  features = terminal.Features();
  const int termRows = terminal.Rows(), termCols = terminal.Columns();
  termCols_ = termCols > 0 ? termCols : TextScreen::kColumns;
  const int rows = std::min(screen.Rows(), termRows > 0 ? termRows : screen.Rows());
  const int cols = std::min(TextScreen::kColumns, termCols_);
  return Draw(screen, rows, cols, cells);
}

std::string Renderer::Render(const TextScreen& screen) {
  termCols_ = TextScreen::kColumns;
  return Draw(screen, screen.Rows(), TextScreen::kColumns, true);
}

// Clears the terminal in the commonest background and takes it as shown.
void Renderer::Repaint(const TextScreen& screen, std::string& out) {
  std::array<int, 16> count{};
  for (int r = 1; r <= rows_; ++r) {
    const Cell* row = Want(screen, r);
    for (int c = 1; c <= cols_; ++c)
      if (IsBlank(row[c - 1].ch)) ++count[static_cast<std::size_t>(Bg(row[c - 1].attr))];
  }
  int bg = static_cast<int>(std::max_element(count.begin(), count.end()) - count.begin());
  // A monochrome terminal clears to plain cells only.
  if (features.monochrome) bg = 0;
  // Keep the foreground the first cell of that background has, so that
  // text around it often needs no colour change.
  int attr = (bg << 4) | 0x07;
  for (int r = 1; r <= rows_ && attr == ((bg << 4) | 0x07); ++r) {
    const Cell* row = Want(screen, r);
    const Cell* hit =
        std::find_if(row, row + cols_, [bg](const Cell& c) { return Bg(c.attr) == bg; });
    if (hit != row + cols_) attr = hit->attr;
  }
  attr_ = -1;
  Sgr(out, attr_, attr, false, features.monochrome);
  out += "\x1b[2J";
  const std::size_t n = static_cast<std::size_t>(rows_) * static_cast<std::size_t>(cols_);
  shown_.assign(n, Cell{' ', static_cast<std::uint8_t>(attr_)});
  // Without erasing in colour the cleared cells show the default colours.
  known_.assign(n, ErasesTo(attr_));
}

std::string Renderer::Draw(const TextScreen& screen, int rows, int cols, bool cells) {
  std::string out;
  if (!glyphsBuilt_ || glyphsUtf8_ != features.utf8 ||
      (!features.utf8 &&
       (glyphsFor_ != features.lineDrawing || glyphsFor8_ != features.eightBit))) {
    BuildGlyphs();
    lineDrawingOn_ = -1;
  }
  if (features.monochrome) {
    mono_.resize(screen.Cells().size());
    std::transform(screen.Cells().begin(), screen.Cells().end(), mono_.begin(), MonochromeCell);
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
  if (!cells) return out;
  Scroll(screen, out);
  for (int r = 1; r <= rows_; ++r) DrawRow(screen, r, out);
  PlaceCursor(screen, out);
  return out;
}

// What a step right may cost beyond a cursor move, once, to have the row's
// colour in force: an SGR of one or two colours.
constexpr std::size_t kStepColourBytes = 10;

void Renderer::PlaceCursor(const TextScreen& screen, std::string& out) {
  if (screen.cursorShape == CursorShape::Hidden) {
    if (!visibleKnown_ || visible_) out += "\x1b[?25l";
    visible_ = false;
    visibleKnown_ = true;
    return;
  }
  const int c = std::clamp(screen.cursorCol, 1, cols_);
  const int r = std::clamp(screen.cursorRow, 1, rows_);
  if (c != ttyCol_ || r != ttyRow_) {
    // A step right over cells the terminal shows as they are is shortest
    // by writing them again (one byte for a plain character).
    // A single step may also pay for the cell's colour: the SGR is then in
    // force for the steps that follow it along the row, each one byte.
    std::string move = Move(features, ttyCol_, ttyRow_, c, r);
    int attr = attr_, lineDrawing = lineDrawingOn_;
    std::string bridge;
    const std::size_t limit = move.size() + (c == ttyCol_ + 1 ? kStepColourBytes : 0);
    if (ttyRow_ == r && Bridge(Want(screen, r), r, c, limit, attr, lineDrawing, bridge)) {
      out += bridge;
      attr_ = attr;
      lineDrawingOn_ = lineDrawing;
    } else {
      out += move;
    }
  }
  ttyCol_ = c;
  ttyRow_ = r;
  const int shape = static_cast<int>(screen.cursorShape);
  if (shape != shape_) out += ShapeSequence(screen.cursorShape, features);
  shape_ = shape;
  if (!visibleKnown_ || !visible_) out += "\x1b[?25h";
  visible_ = true;
  visibleKnown_ = true;
}

bool Renderer::Bridge(const Cell* row, int r, int to, std::size_t limit, int& attr,
                      int& lineDrawing, std::string& out) const {
  if (ttyRow_ != r || ttyCol_ <= 0 || ttyCol_ >= to) return false;
  const std::size_t base = static_cast<std::size_t>(r - 1) * static_cast<std::size_t>(cols_);
  for (int g = ttyCol_; g < to; ++g) {
    // Only cells the terminal shows as they should be can be written again
    // unchanged.
    const std::size_t at = base + static_cast<std::size_t>(g - 1);
    if (!known_[at] || !Looks(shown_[at], row[g - 1])) return false;
    SetSgr(out, attr, row[g - 1]);
    PutGlyph(out, row[g - 1].ch, lineDrawing);
    if (out.size() >= limit) return false;
  }
  return true;
}

std::size_t Renderer::At(int row, int col) const {
  return static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(cols_) +
         static_cast<std::size_t>(col - 1);
}

// When rows of the screen are rows the terminal shows, a few rows up or
// down (a text scrolled by a line), the terminal scrolls them itself inside
// a scroll region: a line feed at its bottom or a reverse index at its top.
void Renderer::Scroll(const TextScreen& screen, std::string& out) {
  if (!features.scrollRegion) return;
  const std::optional<Shift> shift = BestShift(screen);
  if (!shift) return;
  const int d = shift->rows;
  out += "\x1b[";
  AppendNumber(out, shift->top);
  out += ';';
  AppendNumber(out, shift->bottom);
  out += 'r';
  // Setting the region homes the cursor; go by absolute position anyway.
  out += Move(features, 0, 0, 1, d > 0 ? shift->bottom : shift->top);
  for (int i = 0; i < (d > 0 ? d : -d); ++i) out += d > 0 ? "\n" : "\x1bM";
  out += "\x1b[r";
  ttyCol_ = ttyRow_ = 0;
  Shifted(*shift);
}

// The scroll that saves the most, more than it costs; none when no scroll
// is worth it.
std::optional<Renderer::Shift> Renderer::BestShift(const TextScreen& screen) const {
  constexpr int kMaxShift = 3;
  // Cells of the screen's row `row` the terminal does not show yet.
  auto changed = [&](int row) {
    const Cell* want = Want(screen, row);
    int n = 0;
    for (int c = 1; c <= cols_; ++c)
      if (!known_[At(row, c)] || !Looks(shown_[At(row, c)], want[c - 1])) ++n;
    return n;
  };
  auto showsAs = [&](int row, int shownRow) {
    const Cell* want = Want(screen, row);
    for (int c = 1; c <= cols_; ++c)
      if (!known_[At(shownRow, c)] || !Looks(shown_[At(shownRow, c)], want[c - 1])) return false;
    return true;
  };
  std::vector<int> changes(static_cast<std::size_t>(rows_) + 1);
  int anyChange = 0;
  for (int r = 1; r <= rows_; ++r) anyChange += changes[static_cast<std::size_t>(r)] = changed(r);
  // Worth it only when it saves more than the scroll costs.
  constexpr int kMinGain = 40;
  if (anyChange < kMinGain) return std::nullopt;

  const bool blankKnown = attr_ >= 0 && ErasesTo(attr_);
  // A row the scroll empties costs what it then needs beyond its own changes.
  auto emptied = [&](int row) {
    int n = 0;
    const Cell blank{' ', static_cast<std::uint8_t>(attr_ < 0 ? 0 : attr_)};
    for (int c = 1; c <= cols_; ++c)
      if (!blankKnown || !Looks(blank, Want(screen, row)[c - 1])) ++n;
    return n - changes[static_cast<std::size_t>(row)];
  };

  int bestGain = kMinGain, bestShift = 0, bestFirst = 0, bestLast = 0;
  for (int d = -kMaxShift; d <= kMaxShift; ++d) {
    // Down needs the reverse index at the region's top.
    if (d == 0 || (d < 0 && !features.reverseIndex)) continue;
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
  if (!bestShift) return std::nullopt;
  // The region: the rows that move and the rows they leave or enter.
  const int d = bestShift;
  return Shift{d, d > 0 ? bestFirst : bestFirst + d, d > 0 ? bestLast + d : bestLast};
}

// What the terminal shows after the scroll: the rows moved, and those
// scrolled in blank in the current background where it erases so.
void Renderer::Shifted(const Shift& shift) {
  const int d = shift.rows, top = shift.top, bottom = shift.bottom;
  const bool blankKnown = attr_ >= 0 && ErasesTo(attr_);
  const std::size_t width = static_cast<std::size_t>(cols_);
  auto moveRow = [&](int to, int from) {
    std::copy_n(shown_.begin() + static_cast<std::ptrdiff_t>(At(from, 1)), width,
                shown_.begin() + static_cast<std::ptrdiff_t>(At(to, 1)));
    for (std::size_t k = 0; k < width; ++k) known_[At(to, 1) + k] = known_[At(from, 1) + k];
  };
  auto blankRow = [&](int row) {
    for (std::size_t k = 0; k < width; ++k) {
      shown_[At(row, 1) + k] = Cell{' ', static_cast<std::uint8_t>(attr_ < 0 ? 0 : attr_)};
      known_[At(row, 1) + k] = blankKnown;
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
  const Row row{Want(screen, r), r,
                static_cast<std::size_t>(r - 1) * static_cast<std::size_t>(cols_)};
  // Most rows of a present have not changed at all.
  int c = 1;
  while (c <= cols_ && Same(row, c)) ++c;
  while (c <= cols_) {
    if (Same(row, c)) {
      ++c;
      continue;
    }
    ReachColumn(row, c, out);
    c = DrawRun(row, c, out) + 1;
  }
}

bool Renderer::Same(const Row& row, int c) const {
  const std::size_t at = row.base + static_cast<std::size_t>(c - 1);
  return known_[at] && Looks(shown_[at], row.cells[c - 1]);
}

void Renderer::Mark(const Row& row, int c, std::uint8_t ch) {
  const std::size_t at = row.base + static_cast<std::size_t>(c - 1);
  shown_[at] = Cell{ch, static_cast<std::uint8_t>(attr_)};
  known_[at] = true;
}

// Reaches column c of the row: a cursor move, or writing again the
// unchanged cells in between when that is shorter.
void Renderer::ReachColumn(const Row& row, int c, std::string& out) {
  if (ttyRow_ == row.r && ttyCol_ == c) return;
  const std::string move = Move(features, ttyCol_, ttyRow_, c, row.r);
  const std::size_t moveCost = move.size() + SgrCostTo(attr_, row.cells[c - 1]);
  int attr = attr_, lineDrawing = lineDrawingOn_;
  std::string bridge;
  if (Bridge(row.cells, row.r, c, moveCost, attr, lineDrawing, bridge) &&
      bridge.size() + SgrCostTo(attr, row.cells[c - 1]) < moveCost) {
    // The cells written again show what they showed.
    out += bridge;
    attr_ = attr;
    lineDrawingOn_ = lineDrawing;
  } else {
    out += move;
  }
  ttyCol_ = c;
  ttyRow_ = row.r;
}

// Draws the run of like cells that starts at the changed cell c, the
// cursor there: written, repeated or erased, whichever costs least with
// the way on to the next changed cell. Returns the run's last changed cell.
int Renderer::DrawRun(const Row& row, int c, std::string& out) {
  const Cell want = row.cells[c - 1];
  const bool blank = IsBlank(want.ch);
  // How far the same cell repeats, and the last changed cell of that run.
  int runEnd = c;
  while (runEnd < cols_ &&
         (blank ? IsBlank(row.cells[runEnd].ch) && Bg(row.cells[runEnd].attr) == Bg(want.attr)
                : row.cells[runEnd] == want))
    ++runEnd;
  int lastChanged = c;
  for (int g = c + 1; g <= runEnd; ++g)
    if (!Same(row, g)) lastChanged = g;
  const int len = lastChanged - c + 1;
  // The next changed cell of the row after the run, if any.
  int next = 0;
  for (int g = lastChanged + 1; g <= cols_ && !next; ++g)
    if (!Same(row, g)) next = g;

  const std::size_t sgr = SgrCostTo(attr_, want);
  const std::size_t glyphLen = glyphs_[want.ch].text.size();
  // Cost of going on from `from` to the next changed cell.
  auto onward = [&](int from) -> std::size_t {
    if (!next || from == next) return 0;
    return Move(features, from, row.r, next, row.r).size();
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
  if (blank && ErasesTo(want.attr)) {
    // Erasing to the end of the line also blanks the terminal's columns
    // past the screen, which are not the program's.
    if (runEnd == cols_ && !next) {
      if (sgr + 3 < best) best = sgr + 3, choice = EraseLine;
    } else {
      if (features.eraseChars) {
        Csi(erase, len, 'X');
        const std::size_t cost = sgr + erase.size() + onward(c);
        if (cost < best) best = cost, choice = EraseChars;
      }
      // Without ECH, erase to the end of the line and write again what
      // follows the run, when that is shorter than writing the blanks.
      if (!features.eraseChars) {
        const std::size_t again = sgr + 3 + RedrawCost(row, c, lastChanged, want.attr, true);
        if (again < best + RedrawCost(row, c, lastChanged, want.attr, false))
          best = again, choice = EraseLine;
      }
    }
  }

  SetSgr(out, attr_, want);
  switch (choice) {
    case Put:
      for (int g = c; g <= lastChanged; ++g) {
        PutGlyph(out, want.ch, lineDrawingOn_);
        Mark(row, g, want.ch);
      }
      Advance(row.r, lastChanged);
      break;
    case Repeat:
      PutGlyph(out, want.ch, lineDrawingOn_);
      out += repeat;
      for (int g = c; g <= lastChanged; ++g) Mark(row, g, want.ch);
      Advance(row.r, lastChanged);
      break;
    case EraseChars:
      out += erase;
      for (int g = c; g <= lastChanged; ++g) Mark(row, g, ' ');
      break;
    case EraseLine:
      out += "\x1b[K";
      for (int g = c; g <= cols_; ++g) Mark(row, g, ' ');
      break;
  }
  return lastChanged;
}

std::size_t Renderer::RedrawCost(const Row& row, int c, int last, int attr, bool erased) const {
  // The cells from c to last are right by then; the cursor is at c after
  // an erase, past last otherwise (the way on is already counted).
  std::size_t cost = 0, gapGlyphs = 0;
  int gapFrom = erased ? c : last + 1;
  for (int g = last + 1; g <= cols_; ++g) {
    const Cell& w = row.cells[g - 1];
    const bool right =
        erased ? IsBlank(w.ch) && Bg(w.attr) == Bg(attr) && ErasesTo(w.attr) : Same(row, g);
    if (right) {
      gapGlyphs += glyphs_[w.ch].text.size();
      continue;
    }
    if (gapFrom < g && (erased || gapFrom > last + 1))
      cost += std::min(gapGlyphs, Move(features, gapFrom, row.r, g, row.r).size());
    cost += SgrCost(attr, w.attr, IsBlank(w.ch), features.monochrome) + glyphs_[w.ch].text.size();
    attr = w.attr;
    gapFrom = g + 1;
    gapGlyphs = 0;
  }
  return cost;
}

void Renderer::Advance(int r, int c) {
  ttyCol_ = c >= termCols_ ? 0 : c + 1;  // at the margin: not to be trusted
  ttyRow_ = r;
}

}  // namespace drx
