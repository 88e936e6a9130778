#pragma once
// A yardstick for the renderer's output: the fewest bytes that turn what a
// terminal shows into the next screen, found row by row by dynamic
// programming over the row's cells, with only the sequences the terminal's
// description offers and the program has decided it may use. It shares no
// code with the renderer: what it finds is what the renderer could reach,
// not a way of drawing to ship (it never scrolls a region, and it only ever
// moves forward along a row).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "terminal/screen.h"
#include "terminal/terminal.h"

namespace drx::bench {

// What the encoder may send, every string in its shortest standard form. An
// empty string or table: the terminal lacks it.
struct EncoderCaps {
  static constexpr int kMaxRows = 64;
  static constexpr int kColumns = TextScreen::kColumns;

  // One-step motions: cr, home, cuu1, cud1, cub1, cuf1, ri, ind.
  std::string carriageReturn, home, up1, down1, left1, right1, reverseIndex, index;
  // Moves by a count (cuu, cud, cub, cuf), by count; [0] unused.
  std::vector<std::string> up, down, left, right;
  // Absolute column (hpa) and row (vpa), by target; [0] unused.
  std::vector<std::string> column, row;
  // cup, at [(row - 1) * kColumns + col - 1].
  std::vector<std::string> address;

  // Erasing (EL, ECH and clearing the screen) in the current background,
  // on a monochrome terminal to plain blanks only (with neither underline
  // nor reverse in force); REP of the character just written.
  std::string eraseLine, clearScreen;
  bool eraseChars = false;
  TerminalFeatures::Repeat repeat = TerminalFeatures::NoRepeat;

  // 16-colour SGR in ANSI colour order; else the monochrome rendition of
  // each attribute: blank, reverse, underline, normal, with bold.
  bool colour = true;
  // UTF-8 glyphs; else 7-bit bytes, line drawing through the set that
  // enter and exit switch.
  bool utf8 = true;
  LineDrawing lineDrawing;

  // DECTCEM; empty: the cursor cannot be hidden and is not.
  std::string hideCursor, showCursor;
  bool cursorShapes = false;

  // The terminal type's terminfo entry, used as far as `features` (what the
  // program decided for that terminal) allows: erasing, REP, the character
  // set, cursor shapes. Nothing when the type has no entry.
  static std::optional<EncoderCaps> FromTerminfo(const std::string& term,
                                                 const TerminalFeatures& features);
  // A terminal that takes every standard sequence, within `features`.
  static EncoderCaps Standard(const TerminalFeatures& features, bool colour = true);
};

class IdealEncoder {
 public:
  explicit IdealEncoder(EncoderCaps caps);
  ~IdealEncoder();
  IdealEncoder(const IdealEncoder&) = delete;
  IdealEncoder& operator=(const IdealEncoder&) = delete;

  // The bytes that bring the terminal from the screen encoded last (from
  // nothing known, the first time or after Forget) to `screen`, cursor
  // position, visibility and shape included.
  std::string Encode(const TextScreen& screen);
  void Forget();

  const EncoderCaps& caps() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace drx::bench
