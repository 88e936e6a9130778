/*
 * Draws the sign-on picture once into a character array and shows it on the text screen. The
 * constructor of SignOn paints in layers, backdrop, panel, frame, shadow and lettering, where a
 * later layer overwrites an earlier one, so their order matters. SignOnImage hands out the
 * finished cells, and ShowSignOn copies them row by row in the screen's current attribute before
 * it waits.
 */
#include "screen/sign_on.h"

#include <array>
#include <string_view>

#include "terminal/terminal_probe.h"

namespace drx {

namespace {

constexpr int kImageColumns = 80;
constexpr int kImageRows = 25;

// Big letters for the sign-on, '#' a full block.
constexpr std::string_view kBigLetters[] = {
    "#######    #######    ###   ###", " ##   ##    ##   ##    ##   ## ",
    " ##    ##   ##   ##     ## ##  ", " ##    ##   ######       ###   ",
    " ##    ##   ##  ##      ## ##  ", " ##   ##    ##   ##    ##   ## ",
    "#######    ###   ###  ###   ###",
};

struct SignOn {
  // Row after row without line ends, plus one byte for the closing zero that makes the image a C
  // string.
  std::array<char, kImageColumns * kImageRows + 1> cells{};

  // Columns and rows count from 1: (1, 1) is cell 0 and (80, 25) is cell 24 * 80 + 79 = 1999.
  // Nothing checks the range, so callers must stay inside the picture.
  void Put(int col, int row, unsigned char ch) {
    cells[(row - 1) * kImageColumns + (col - 1)] = static_cast<char>(ch);
  }
  void Text(int col, int row, std::string_view text) {
    for (char c : text) Put(col++, row, static_cast<unsigned char>(c));
  }
  void Centred(int row, std::string_view text) {
    // An odd space left over puts the text one column nearer the left. The 38 characters of the
    // title line start at 1 + 42 / 2 = 22.
    Text(1 + (kImageColumns - static_cast<int>(text.size())) / 2, row, text);
  }

  SignOn() {
    cells.fill(static_cast<char>(0xB1));
    cells.back() = '\0';
    // A double-lined panel with a dark shadow, on the shaded backdrop.
    constexpr int left = 11, right = 70, top = 3, bottom = 21;
    for (int row = top; row <= bottom; ++row)
      for (int col = left; col <= right; ++col) Put(col, row, ' ');
    for (int col = left + 1; col < right; ++col) {
      Put(col, top, 0xCD);
      Put(col, bottom, 0xCD);
    }
    for (int row = top + 1; row < bottom; ++row) {
      Put(left, row, 0xBA);
      Put(right, row, 0xBA);
    }
    Put(left, top, 0xC9);
    Put(right, top, 0xBB);
    Put(left, bottom, 0xC8);
    Put(right, bottom, 0xBC);
    // The shadow lies two columns right of the panel and one row below it, and starts one row
    // down, which makes it look cast from the upper left: columns 71 and 72 on rows 4 to 22, then
    // row 22 from column 13.
    for (int row = top + 1; row <= bottom + 1; ++row) {
      Put(right + 1, row, 0xB2);
      Put(right + 2, row, 0xB2);
    }
    for (int col = left + 2; col <= right + 2; ++col) Put(col, bottom + 1, 0xB2);

    int row = top + 2;
    for (std::string_view line : kBigLetters) {
      // Each line is centred by itself, so the lines must keep one length, 31 here, for the
      // letters to stay aligned; they start at column 25.
      const int col = 1 + (kImageColumns - static_cast<int>(line.size())) / 2;
      for (std::size_t i = 0; i < line.size(); ++i)
        if (line[i] == '#') Put(col + static_cast<int>(i), row, 0xDB);
      ++row;
    }
    Centred(top + 10, "\xC4\xC4\xC4\xC4  DRX 4.2  \xC4\xC4\xC4\xC4");
    Centred(top + 12, "The Directory Processor for Kolter MAX");
    // The junction characters replace the frame's sides on row 17, joining the single rule to the
    // double lines.
    Put(left, top + 14, 0xC7);
    Put(right, top + 14, 0xB6);
    for (int col = left + 1; col < right; ++col) Put(col, top + 14, 0xC4);
    Centred(top + 15, "Edits the 200 entries of a .FON dialing directory");
    Centred(top + 16, "\x10 F1 brings help wherever a key is asked for \x11");
  }
};

}  // namespace

const char* SignOnImage() {
  // Built on the first call and kept for the rest of the run, so the pointer returned stays valid
  // and must not be freed.
  static const SignOn image;
  return image.cells.data();
}

void ShowSignOn(Ui& s) {
  TextScreen& scr = s.term.screen;
  scr.FullScreenWindow();
  for (int row = 1; row <= scr.Rows(); ++row)
    scr.Fill(1, row, TextScreen::kColumns, 0xB1, scr.textAttr);
  // The explicit length leaves out the closing zero, and each substr below takes exactly one row
  // of 80.
  const std::string_view image(SignOnImage(), kImageColumns * kImageRows);
  for (int row = 1; row <= kImageRows; ++row)
    scr.WriteText(1, row, image.substr((row - 1) * kImageColumns, kImageColumns), scr.textAttr);
  // A taller screen has rows the picture does not reach: with 43 rows, rows 26 to 43 are blanked.
  for (int row = kImageRows + 1; row <= scr.Rows(); ++row)
    scr.Fill(1, row, TextScreen::kColumns, ' ', scr.textAttr);
  StartUpWait(s.term, 1000);
}

}  // namespace drx
