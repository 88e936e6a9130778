/*
 * Plays the part of a terminal: it takes the bytes a program sends, keeps the cells, cursor and
 * modes they lead to, and compares the result with the program's own TextScreen. Feed splits the
 * bytes into characters, which go to Put, and escapes, which Sequence frames and, for control
 * sequences, hands to Csi. Bytes of an unfinished character or sequence wait in pending_ for the
 * next Feed. The model is strict: the first thing it does not know is kept in error_, after which
 * Feed refuses further bytes and Differs reports that error.
 */
#include "support/terminal_model.h"

#include <algorithm>
#include <sstream>

#include "base/cp437.h"
#include "terminal/renderer.h"
#include "terminal/seven_bit_glyphs.h"

namespace drx {
namespace {

// ANSI colour order to DOS colour order (the swap is its own inverse).
constexpr int kDosColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Spells bytes out for error messages: ESC by name, other control and non-ASCII bytes in hex, so
// that 0x07 becomes \x07.
std::string Printable(std::string_view bytes) {
  std::string s;
  for (const char c : bytes) {
    const auto b = static_cast<std::uint8_t>(c);
    if (b == 0x1B) {
      s += "ESC";
    } else if (b < 0x20 || b >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      s += hex;
    } else {
      s += c;
    }
  }
  return s;
}

// Numbers separated by ';', each empty (-1) or digits; false when malformed.
bool Numbers(std::string_view text, std::vector<int>& out) {
  // An omitted number is kept as -1, apart from a written 0: "5;;12" gives 5, -1, 12 and "5;"
  // gives 5, -1. An empty text gives no numbers at all.
  out.clear();
  if (text.empty()) return true;
  int value = -1;
  for (const char c : text) {
    if (c == ';') {
      out.push_back(value);
      value = -1;
    } else if (c >= '0' && c <= '9') {
      value = (value < 0 ? 0 : value) * 10 + (c - '0');
      // The limit stops a long run of digits before the multiplication by ten could overflow an
      // int.
      if (value > 100000) return false;
    } else {
      return false;
    }
  }
  out.push_back(value);
  return true;
}

// A parameter that is missing, left empty (-1) or 0 takes the fallback, as terminals read 0 as the
// default for moves and counts.
int Arg(const std::vector<int>& p, std::size_t i, int fallback) {
  return i < p.size() && p[i] > 0 ? p[i] : fallback;
}

}  // namespace

TerminalModel::TerminalModel(int rows_, int columns_)
    : rows(rows_),
      columns(columns_),
      cells_(static_cast<std::size_t>(rows_) * static_cast<std::size_t>(columns_)) {}

// Columns and rows count from 1 and the cells lie row by row: column 3 of row 2 on 80 columns is
// index 82. Nothing is checked here, so callers clamp first.
TerminalModel::Cell& TerminalModel::CellAt(int col, int row) {
  return cells_[static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(columns) +
                static_cast<std::size_t>(col - 1)];
}

const TerminalModel::Cell& TerminalModel::At(int col, int row) const {
  return cells_[static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(columns) +
                static_cast<std::size_t>(col - 1)];
}

// Keeps the top left part that both sizes share. The copy must come before rows and columns
// change, because At finds the old cells by the old width. The scroll region goes back to the
// whole screen.
void TerminalModel::Resize(int newRows, int newColumns) {
  std::vector<Cell> cells(static_cast<std::size_t>(newRows) * static_cast<std::size_t>(newColumns));
  for (int r = 1; r <= std::min(rows, newRows); ++r)
    for (int c = 1; c <= std::min(columns, newColumns); ++c)
      cells[static_cast<std::size_t>(r - 1) * static_cast<std::size_t>(newColumns) +
            static_cast<std::size_t>(c - 1)] = At(c, r);
  cells_ = std::move(cells);
  rows = newRows;
  columns = newColumns;
  cursorCol = std::min(cursorCol, columns);
  cursorRow = std::min(cursorRow, rows);
  top_ = 1;
  bottom_ = 0;
  pendingWrap_ = false;
}

// Resets the cells only; cursor, colours and modes stay as they are.
void TerminalModel::Forget() { std::fill(cells_.begin(), cells_.end(), Cell{}); }

// Only the first failure is kept, since later ones may just follow from it. fed_ moves on at the
// end of Feed, so the number is where the bytes being worked on began, not the exact byte at
// fault.
void TerminalModel::Fail(std::string why) {
  if (!error_.empty()) return;
  std::ostringstream os;
  os << "byte " << fed_ << ": " << why;
  error_ = os.str();
}

bool TerminalModel::Feed(std::string_view bytes) {
  if (!error_.empty()) return false;
  pending_.append(bytes);
  // A view into pending_, which therefore must not change until the loop is done; the bytes used
  // up are erased at the very end.
  const std::string_view b = pending_;
  std::size_t i = 0;
  while (i < b.size() && error_.empty()) {
    const auto c = static_cast<std::uint8_t>(b[i]);
    if (c == 0x1B) {
      const std::size_t n = Sequence(b, i);
      if (n == 0) break;  // the rest of it is still to come
      i += n;
    } else if (c == '\r') {
      cursorCol = 1;
      pendingWrap_ = false;
      ++i;
    } else if (c == '\n') {
      // Moves down without touching the column; only a carriage return goes back to column 1.
      LineFeed();
      ++i;
    } else if (c == '\b') {
      if (cursorCol > 1) --cursorCol;
      pendingWrap_ = false;
      ++i;
    } else if (c == 0x0E || c == 0x0F) {  // SO, SI: the G1 set in and out
      shifted_ = c == 0x0E;
      lineDrawingOn = shifted_ ? g1Graphics_ : g0Graphics_;
      ++i;
    } else if (c < 0x20 || c == 0x7F) {
      Fail("control character " + Printable(b.substr(i, 1)));
    } else if (c < 0x80) {
      // Codes 0x5F to 0x7E in the line-drawing set are stored with the kLineDrawing mark, so that
      // a drawn line does not pass for the letter with the same code. Differs builds its expected
      // glyph the same way.
      Put(lineDrawingOn && c >= 0x5F && c <= 0x7E ? (kLineDrawing | c) : c);
      ++i;
    } else if (eightBit) {
      const char32_t ch = eightBit->upper[c - 0x80];
      if (ch < 0xA0) {
        Fail("a byte that is no character of the set: " + Printable(b.substr(i, 1)));
        break;
      }
      if (lineDrawingOn) Fail("a character of the 8-bit set inside the line-drawing set");
      Put(ch);
      ++i;
    } else {
      // UTF-8: the lead byte tells the length; every byte after is 10xxxxxx,
      // and the shortest form only.
      const int len = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
      // The length rule above gives 3 for bytes from 0xF5 up as well, so they need a test of their
      // own.
      if (len == 0 || (c >= 0xF5)) {
        Fail("a byte that starts no UTF-8 character: " + Printable(b.substr(i, 1)));
        break;
      }
      // The character is cut off at the end of the bytes; it stays in pending_ until the rest
      // arrives.
      if (i + static_cast<std::size_t>(len) > b.size()) break;
      // The mask keeps the payload bits of the lead byte, and each following byte adds six: E2 94
      // 80 gives 0x2, then 0x94, then 0x2500.
      char32_t cp = c & (0xFF >> (len + 1));
      bool ok = true;
      for (int k = 1; k < len; ++k) {
        const auto t = static_cast<std::uint8_t>(b[i + static_cast<std::size_t>(k)]);
        ok = ok && (t & 0xC0) == 0x80;
        cp = (cp << 6) | (t & 0x3F);
      }
      // Refuses forms longer than needed (E0 80 80), values beyond 0x10FFFF and the surrogates,
      // which UTF-8 may not carry.
      if (!ok || (len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
          (cp >= 0xD800 && cp <= 0xDFFF)) {
        Fail("malformed UTF-8: " + Printable(b.substr(i, static_cast<std::size_t>(len))));
        break;
      }
      if (lineDrawingOn) Fail("a UTF-8 character inside the line-drawing set");
      Put(cp);
      i += static_cast<std::size_t>(len);
    }
  }
  fed_ += i;
  pending_.erase(0, i);
  return error_.empty();
}

// Handles the escape that starts at i and returns its length, or 0 when its end has not arrived.
// Feed then starts again from the ESC next time, so no state may change before the sequence is
// known to be complete.
std::size_t TerminalModel::Sequence(std::string_view b, std::size_t i) {
  if (i + 1 >= b.size()) return 0;
  const char kind = b[i + 1];
  if (kind == 'M') {
    ReverseIndex();
    return 2;
  }
  if (kind == '(' || kind == ')') {
    if (i + 2 >= b.size()) return 0;
    bool& set = kind == '(' ? g0Graphics_ : g1Graphics_;
    if (b[i + 2] == '0') {
      set = true;
    } else if (b[i + 2] == 'B') {
      set = false;
    } else {
      Fail("unknown character set " + Printable(b.substr(i, 3)));
    }
    // Naming a new set takes effect at once when it is the one in use; otherwise it waits for SO
    // or SI.
    lineDrawingOn = shifted_ ? g1Graphics_ : g0Graphics_;
    return 3;
  }
  if (kind != '[') {
    Fail("unknown escape " + Printable(b.substr(i, 2)));
    return 2;
  }
  // Parameter bytes come first, then intermediate bytes, then one final byte. In ESC[?25h the
  // parameters are "?25", there is no intermediate, the final is h and the length returned is 6.
  std::size_t j = i + 2;
  while (j < b.size() && b[j] >= 0x30 && b[j] <= 0x3F) ++j;
  const std::size_t interStart = j;
  while (j < b.size() && b[j] >= 0x20 && b[j] <= 0x2F) ++j;
  if (j >= b.size()) return 0;
  if (b[j] < 0x40 || b[j] > 0x7E) {
    Fail("malformed control sequence " + Printable(b.substr(i, j - i + 1)));
    return j - i + 1;
  }
  Csi(b.substr(i + 2, interStart - i - 2), b.substr(interStart, j - interStart), b[j]);
  // Csi sees only the pieces, so the whole sequence is added to its message here.
  if (!error_.empty()) error_ += " in " + Printable(b.substr(i, j - i + 1));
  return j - i + 1;
}

void TerminalModel::Csi(std::string_view params, std::string_view inter, char final) {
  std::vector<int> p;
  const bool privateMode = !params.empty() && params[0] == '?';
  if (!Numbers(privateMode ? params.substr(1) : params, p)) {
    Fail("malformed parameters");
    return;
  }
  if (!inter.empty()) {
    // The cursor shape request, the one sequence taken with an intermediate byte: styles 0 to 6,
    // with 0 when none is given.
    if (inter == " " && final == 'q' && !privateMode && p.size() <= 1 && Arg(p, 0, 0) <= 6) {
      cursorStyle = p.empty() || p[0] < 0 ? 0 : p[0];
      return;
    }
    Fail("unknown sequence");
    return;
  }
  if (privateMode) {
    if (p.empty()) {
      Fail("a private mode without a number");
      return;
    }
    // One sequence may switch several modes: ?7;25l turns off both autowrap and the cursor.
    for (const int mode : p) {
      const bool set = final == 'h';
      // Saving and restoring this mode is only noted in altModeSaved; altSendsEsc changes with h
      // and l alone.
      if (mode == 1036 && (final == 's' || final == 'r')) {
        altModeSaved = final == 's';
        continue;
      }
      if (final != 'h' && final != 'l') {
        Fail("unknown private sequence");
        return;
      }
      switch (mode) {
        case 1049:
          if (set != alternateScreen) Forget();  // the other screen's cells are not ours
          alternateScreen = set;
          break;
        case 7: autowrap = set; break;
        case 25: cursorVisible = set; break;
        case 2004: bracketedPaste = set; break;
        case 1036: altSendsEsc = set; break;
        default: Fail("unknown private mode " + std::to_string(mode)); return;
      }
    }
    return;
  }
  const int n = Arg(p, 0, 1);
  // Moves stop at the edges of the screen, and any move cancels a wrap that was still due.
  auto clampCursor = [&] {
    cursorCol = std::clamp(cursorCol, 1, columns);
    cursorRow = std::clamp(cursorRow, 1, rows);
    pendingWrap_ = false;
  };
  // Only positions, colours and scroll regions may carry more than one number.
  if (p.size() > 1 && final != 'H' && final != 'f' && final != 'm' && final != 'r') {
    Fail("too many parameters");
    return;
  }
  switch (final) {
    // clang-format off
    case 'A': cursorRow -= n; clampCursor(); break;
    case 'B': cursorRow += n; clampCursor(); break;
    case 'C': cursorCol += n; clampCursor(); break;
    case 'D': cursorCol -= n; clampCursor(); break;
    case 'G': cursorCol = n; clampCursor(); break;
    case 'd': cursorRow = n; clampCursor(); break;
    // clang-format on
    case 'H':
    case 'f':
      if (p.size() > 2) {
        Fail("too many parameters");
        return;
      }
      cursorRow = Arg(p, 0, 1);
      cursorCol = Arg(p, 1, 1);
      clampCursor();
      break;
    case 'b':
      // last_ is 0 until Put has stored a first character. The repeats go through Put too, so they
      // move the cursor and wrap like typed text.
      if (last_ == 0) {
        Fail("REP with no character before it");
        return;
      }
      for (int k = 0; k < n; ++k) Put(last_);
      break;
    // Erases n cells from the cursor on without moving it, cut at the right edge: 10 cells from
    // column 78 of 80 clear 78 to 80.
    case 'X': EraseCells(cursorRow, cursorCol, std::min(columns, cursorCol + n - 1)); break;
    case 'K': {
      const int what = p.empty() || p[0] < 0 ? 0 : p[0];
      if (what > 2) {
        Fail("unknown erase");
        return;
      }
      // 0 erases from the cursor to the end of the row, 1 from the start up to and including the
      // cursor, 2 the whole row.
      EraseCells(cursorRow, what == 0 ? cursorCol : 1, what == 1 ? cursorCol : columns);
      break;
    }
    case 'J': {
      const int what = p.empty() || p[0] < 0 ? 0 : p[0];
      if (what != 2) {
        Fail("only the whole screen is ever erased");
        return;
      }
      for (int r = 1; r <= rows; ++r) EraseCells(r, 1, columns);
      break;
    }
    case 'm':
      if (p.empty()) p.push_back(0);
      for (const int v0 : p) {
        const int v = v0 < 0 ? 0 : v0;
        // The attribute is split and stored again for each number, so that they build on one
        // another: 0;93;44 goes from 0x07 to 0x0E to 0x1E.
        int fg = attr_ & 0x0F, bg = (attr_ >> 4) & 0x0F;
        if (v == 0) {
          fg = 7, bg = 0;
        } else if (v == 10) {
          // The primary font: what an ansi entry's rmacs sends.
        } else if (v == 1 || v == 22) {
          // Monochrome: bold as the intensity bit, underline as background 1,
          // reverse as background 7 (the cells MonochromeCell makes).
          fg = v == 1 ? fg | 8 : fg & 7;
        } else if (v == 4 || v == 7) {
          // Underline and reverse share the background bits, so the later of the two replaces the
          // earlier.
          bg = v == 4 ? 1 : 7;
        } else if (v == 24 || v == 27) {
          // Each off code clears only the background its own on code set; any other background
          // stays.
          if (bg == (v == 24 ? 1 : 7)) bg = 0;
        } else if (v >= 30 && v <= 37) {
          fg = kDosColour[v - 30];
        } else if (v >= 90 && v <= 97) {
          fg = 8 + kDosColour[v - 90];
        } else if (v >= 40 && v <= 47) {
          bg = kDosColour[v - 40];
        } else if (v >= 100 && v <= 107) {
          bg = 8 + kDosColour[v - 100];
        } else {
          Fail("unknown SGR " + std::to_string(v));
          return;
        }
        attr_ = static_cast<std::uint8_t>(fg | (bg << 4));
      }
      break;
    case 'r': {
      if (p.size() > 2) {
        Fail("too many parameters");
        return;
      }
      const int top = Arg(p, 0, 1), bottom = Arg(p, 1, rows);
      // A region needs at least two rows and must end on the screen.
      if (top >= bottom || bottom > rows) {
        Fail("a scroll region that is not one");
        return;
      }
      top_ = top;
      // 0 stands for the last row of the screen. Setting a region also sends the cursor home, as
      // on a real terminal.
      bottom_ = bottom == rows ? 0 : bottom;
      cursorCol = cursorRow = 1;
      pendingWrap_ = false;
      break;
    }
    case 'n':
      if (n != 6) {
        Fail("unknown report request");
        return;
      }
      // The request for the cursor position is only counted; no answer is made here.
      ++cursorReports;
      break;
    default: Fail("unknown sequence"); return;
  }
}

// Stores one character at the cursor in the current colours. In the last column the cursor stays
// put: with autowrap on, the next character first goes to a new row, so filling the bottom row
// does not scroll by itself; with it off, the next one overwrites the last cell.
void TerminalModel::Put(char32_t ch) {
  if (!alternateScreen && !noAlternateScreen) {
    Fail("drawn outside the alternate screen");
    return;
  }
  if (pendingWrap_) {
    pendingWrap_ = false;
    cursorCol = 1;
    LineFeed();
  }
  CellAt(cursorCol, cursorRow) = Cell{ch, attr_};
  last_ = ch;
  if (cursorCol < columns) {
    ++cursorCol;
  } else if (autowrap) {
    pendingWrap_ = true;
  }
}

// Scrolls only when the cursor is on the bottom row of the region. Below the region the cursor
// moves down to the last row of the screen and stops there without scrolling.
void TerminalModel::LineFeed() {
  pendingWrap_ = false;
  const int bottom = bottom_ ? bottom_ : rows;
  if (cursorRow == bottom) {
    ScrollUp(top_, bottom);
  } else if (cursorRow < rows) {
    ++cursorRow;
  }
}

// The mirror of LineFeed: scrolls down on the region's top row, and otherwise moves up as far as
// row 1.
void TerminalModel::ReverseIndex() {
  pendingWrap_ = false;
  const int bottom = bottom_ ? bottom_ : rows;
  if (cursorRow == top_) {
    ScrollDown(top_, bottom);
  } else if (cursorRow > 1) {
    --cursorRow;
  }
}

void TerminalModel::ScrollUp(int top, int bottom) {
  // Runs from the top so that each row is read before it is overwritten; ScrollDown must run from
  // the bottom for the same reason.
  for (int r = top; r < bottom; ++r)
    for (int c = 1; c <= columns; ++c) CellAt(c, r) = CellAt(c, r + 1);
  EraseCells(bottom, 1, columns);
}

void TerminalModel::ScrollDown(int top, int bottom) {
  for (int r = bottom; r > top; --r)
    for (int c = 1; c <= columns; ++c) CellAt(c, r) = CellAt(c, r - 1);
  EraseCells(top, 1, columns);
}

// Blanks take the current attribute, so an erase paints the background colour now set. The range
// is cut to the row, and a wrap still due is dropped.
void TerminalModel::EraseCells(int row, int from, int to) {
  for (int c = std::max(from, 1); c <= std::min(to, columns); ++c)
    CellAt(c, row) = Cell{' ', attr_};
  pendingWrap_ = false;
}

// Returns an empty string when the terminal shows what the program holds, otherwise the first
// difference in words. Stream errors and wrong modes come before the cells, and the cursor comes
// last.
std::string TerminalModel::Differs(const TextScreen& screen,
                                   const TerminalFeatures& features) const {
  std::ostringstream os;
  if (!error_.empty()) return "the output holds what no terminal takes: " + error_;
  if (!pending_.empty()) return "the output ends inside a sequence: " + Printable(pending_);
  if (features.alternateScreen && !alternateScreen) return "not on the alternate screen";
  if (autowrap) return "autowrap is on";
  if (!bracketedPaste) return "bracketed paste is off";
  // Only the part that both the terminal and the program's screen have is compared.
  const int shownRows = std::min(screen.Rows(), rows);
  const int shownCols = std::min(TextScreen::kColumns, columns);
  for (int r = 1; r <= shownRows; ++r) {
    for (int c = 1; c <= shownCols; ++c) {
      // The program's cell type needs its full name here, as plain Cell means the model's own.
      const drx::Cell want =
          features.monochrome ? MonochromeCell(screen.At(c, r)) : screen.At(c, r);
      const Cell& got = At(c, r);
      bool same;
      char32_t glyph = ' ';
      if (want.ch == ' ' || want.ch == 0) {
        // Bytes 0 and space both show as a blank, where the foreground cannot be seen, so only the
        // background has to match.
        same = got.ch == ' ' && (got.attr >> 4) == (want.attr >> 4);
      } else {
        if (features.utf8) {
          glyph = Cp437ToUnicode(want.ch);
        } else {
          const char vt = LineDrawingFor(want.ch);
          const char drawn = features.lineDrawing.Usable() && vt ? features.lineDrawing.Map(vt) : 0;
          const char32_t local = Cp437ToUnicode(want.ch);
          const bool inSet =
              features.eightBit && local >= 0xA0 && features.eightBit->ByteFor(local);
          glyph = drawn > 0x20 && drawn < 0x7F ? (kLineDrawing | static_cast<char32_t>(drawn))
                  : inSet                      ? local
                                               : static_cast<char32_t>(AsciiStandIn(want.ch));
        }
        same = got.ch == glyph && got.attr == want.attr;
      }
      if (!same) {
        // The position is printed in decimal; everything after it, the attributes included, in
        // hex.
        os << "cell " << c << "," << r << " shows U+" << std::hex
           << static_cast<unsigned long>(got.ch) << " in " << int(got.attr)
           << ", the program holds byte " << int(want.ch) << " (U+"
           << static_cast<unsigned long>(glyph) << ") in " << int(want.attr);
        return os.str();
      }
    }
  }
  // Where a hidden cursor stands does not matter, so its position and style are not compared.
  if (screen.cursorShape == CursorShape::Hidden) {
    if (cursorVisible) return "the cursor shows, the program hides it";
    return "";
  }
  if (!cursorVisible) return "the cursor is hidden, the program shows it";
  // The program's cursor may lie outside the part shown; it is then expected at the nearest edge.
  const int wantCol = std::clamp(screen.cursorCol, 1, shownCols);
  const int wantRow = std::clamp(screen.cursorRow, 1, shownRows);
  if (cursorCol != wantCol || cursorRow != wantRow) {
    os << "the cursor is at " << cursorCol << "," << cursorRow << ", the program's at " << wantCol
       << "," << wantRow;
    return os.str();
  }
  if (features.cursorShapes) {
    // The style numbers of the cursor shape request: 2 is a steady block, 3 a blinking underline
    // and 4 a steady one.
    const int style = screen.cursorShape == CursorShape::Block   ? 2
                      : screen.cursorShape == CursorShape::Thick ? 3
                                                                 : 4;
    if (cursorStyle != style)
      return "cursor style " + std::to_string(cursorStyle) + ", the program's wants " +
             std::to_string(style);
  }
  return "";
}

}  // namespace drx
