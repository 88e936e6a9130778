#pragma once
// Sends the terminal what changed on the TextScreen since the last present:
// the fewest cursor moves and SGR changes, 16-colour SGR in DOS colour order,
// every code page 437 byte as its glyph (never a control character): in
// UTF-8, or in 7 bits through the terminal's line-drawing set and ASCII
// stand-ins.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "terminal/screen.h"
#include "terminal/terminal.h"

namespace drx {

class Renderer {
 public:
  // The bytes that bring a terminal showing `before` (or nothing known, after
  // Invalidate) to `screen`, cursor position and shape included.
  void Present(const TextScreen& screen, Terminal& terminal);
  // Only clears the terminal in the screen's commonest background, so that
  // questions can be asked on it before anything is painted.
  void PresentBlank(const TextScreen& screen, Terminal& terminal);
  std::string Render(const TextScreen& screen);  // the same, returned instead of sent
  // Forget what the terminal shows: the next present repaints everything.
  void Invalidate();
  std::size_t bytesSent = 0;
  // What Render may use; Present takes them from the terminal.
  TerminalFeatures features;

  // Start and end sequences of the terminal session.
  static std::string StartSequence(const TerminalFeatures& features = {});
  static std::string EndSequence(const TerminalFeatures& features = {});

  // A question to the terminal: drawn by writing the first of `length`
  // cells from (col, row) and repeating it (REP), where is the cursor?
  // At col + length when the terminal repeated it, at col + 1 when not.
  struct RepeatQuestion {
    int col = 0, row = 0, length = 0;
    bool operator==(const RepeatQuestion&) const = default;
  };
  // Asks it (the bytes appended to out) on cells that the terminal shows
  // already, all alike, so that the screen stays as it is whatever the
  // terminal does; the cursor is hidden meanwhile. The cells are a run of
  // one plain ASCII glyph (ascii) or of one glyph sent as UTF-8, below the
  // first row (where the answer would read as F3 with a modifier).
  // Nothing when the screen shown has no such run.
  std::optional<RepeatQuestion> AskRepeat(const TextScreen& screen, bool ascii, std::string& out);

  // How a code page 437 byte is sent: its bytes, and whether they are
  // meant for the line-drawing set.
  struct Glyph {
    std::string text;
    bool lineDrawing = false;
  };

 private:
  // One row being drawn: the cells wanted, its number, where its cells
  // start in shown_ and known_.
  struct Row {
    const Cell* cells;
    int r;
    std::size_t base;
  };
  std::string Draw(const TextScreen& screen, Terminal& terminal, bool cells);
  std::string Draw(const TextScreen& screen, int rows, int cols, bool cells);
  // The cells wanted on a row: the screen's own, or as a monochrome
  // terminal shows them.
  const Cell* Want(const TextScreen& screen, int row) const;
  void SetSgr(std::string& out, int& cur, const Cell& want) const;
  std::size_t SgrCostTo(int cur, const Cell& want) const;
  // Whether an erase leaves cells that look like a blank of attr.
  bool ErasesTo(int attr) const;
  // The glyphs for the features' character set (UTF-8, or 7-bit with or
  // without a line-drawing set).
  void BuildGlyphs();
  // Appends a glyph, switching the line-drawing set on or off as it needs
  // (lineDrawingOn: 1 on, 0 off, -1 unknown).
  void PutGlyph(std::string& out, std::uint8_t ch, int& lineDrawingOn) const;
  void Repaint(const TextScreen& screen, std::string& out);
  void DrawRow(const TextScreen& screen, int row, std::string& out);
  bool Same(const Row& row, int c) const;
  void Mark(const Row& row, int c, std::uint8_t ch);
  void ReachColumn(const Row& row, int c, std::string& out);
  int DrawRun(const Row& row, int c, std::string& out);
  void Advance(int r, int c);  // the cursor after writing column c of row r
  // Roughly what drawing the row's cells after column `last` costs, in the
  // SGR of attr, those the terminal shows (or, erased, the blanks an erase
  // from column c to the end of the line leaves) passed over.
  std::size_t RedrawCost(const Row& row, int c, int last, int attr, bool erased) const;
  // The bytes (into out) that take the cursor from where it is to column
  // `to` of row r by writing again the cells in between, which the terminal
  // shows as they are; false when it cannot, or not in fewer than `limit`
  // bytes. attr and lineDrawing follow what is written.
  bool Bridge(const Cell* row, int r, int to, std::size_t limit, int& attr, int& lineDrawing,
              std::string& out) const;
  void PlaceCursor(const TextScreen& screen, std::string& out);
  // A scroll of the rows top..bottom by `rows` (up when positive).
  struct Shift {
    int rows, top, bottom;
  };
  void Scroll(const TextScreen& screen, std::string& out);
  std::optional<Shift> BestShift(const TextScreen& screen) const;
  void Shifted(const Shift& shift);
  std::size_t At(int row, int col) const;  // a cell's index in shown_ and known_

  bool valid_ = false;
  std::vector<Cell> mono_;  // the screen as a monochrome terminal shows it
  std::vector<Cell> shown_;
  std::vector<bool> known_;  // false: the terminal may show anything there
  int rows_ = 0, cols_ = 0;  // the area drawn
  int termCols_ = TextScreen::kColumns;
  int ttyCol_ = 0, ttyRow_ = 0;  // where the tty cursor is (0: unknown)
  int attr_ = -1;                // SGR in force (-1: unknown)
  int shape_ = -1;
  int lineDrawingOn_ = -1;  // the line-drawing set: 1 on, 0 off, -1 unknown
  std::array<Glyph, 256> glyphs_;
  bool glyphsBuilt_ = false;
  bool glyphsUtf8_ = true;
  LineDrawing glyphsFor_;  // the set the glyphs were made for
  std::shared_ptr<const EightBitCharset> glyphsFor8_;
  bool visible_ = true;
  bool visibleKnown_ = false;
};

// The SGR parameters for a PC attribute ("0;37;40" style, without CSI and m).
std::string SgrForAttr(std::uint8_t attr);

// A cell as a monochrome display adapter shows it, one rule for every
// attribute: colours (mask 0x77) 0x00 show blank, 0x70 reverse, any other
// with foreground 1 underlined, the rest normal; the intensity bit adds
// bold; blinking is not shown. In the cell returned, background 7 stands
// for reverse and 1 for underline, foreground 15 for bold and 7 for not.
Cell MonochromeCell(Cell cell);

}  // namespace drx
