/*
 * Runs a form in which the user drops single fields from an entry shown as three rows of text.
 * Opening it draws the rows in duplicateWindow and loops on keys, moving a bar and flipping bits
 * in a mask until F10 returns the mask or Esc returns -1. Either way the window stays up, so a
 * second call with open false has to follow to close it.
 */
#include "screen/entry_form.h"

#include <string>

#include "screen/keys.h"
#include "screen/main_screen.h"
#include "screen/prompts.h"

namespace drx {

namespace {

constexpr std::string_view kFormBottomLine =
    " Tab/ShiftTab     AltB to Omit a Field      F10 to Accept     [ESC] to Exit ";

struct FormField {
  int column, row, width, source;  // inside column and row; source text 1..3
};
// The order here is the order the bar moves in. Entry n owns mask bit n - 1, so reordering the
// entries changes what the returned mask means.
constexpr FormField kFields[12] = {
    {3, 3, 27, 1},  {3, 6, 19, 2}, {23, 6, 6, 2}, {30, 6, 1, 2}, {31, 6, 1, 2}, {32, 6, 1, 2},
    {35, 6, 12, 2}, {3, 9, 14, 3}, {19, 9, 8, 3}, {31, 9, 5, 3}, {38, 9, 1, 3}, {40, 9, 1, 3},
};
// Twelve set bits, one for each entry of kFields.
constexpr int kAllFields = 0x0FFF;

// width characters of text from position column - 2 (1-based), blank-padded.
std::string FieldText(std::string_view text, const FormField& f) {
  std::string out(static_cast<std::size_t>(f.width), ' ');
  // Rows begin at window column 3, so the field at column 23 starts at text index 20.
  const std::size_t start = static_cast<std::size_t>(f.column - 3);
  for (std::size_t i = 0; i < out.size() && start + i < text.size(); ++i) out[i] = text[start + i];
  return out;
}

}  // namespace

int EntryForm(Ui& s, bool open, std::string_view text1, std::string_view text2,
              std::string_view text3) {
  Window* w = s.screen.duplicateWindow;
  if (!open) {
    CloseDialogWindow(s, w);
    return 0;
  }
  // With no window, or with it already up, this returns 0 without reading a key.
  if (w == nullptr || WindowShown(*w)) return 0;

  // The limits end each row at its last field's edge: 44 characters from column 3 reach column 46,
  // where the 12-wide field at 35 ends.
  text1 = text1.substr(0, std::min<std::size_t>(text1.size(), 27));
  text2 = text2.substr(0, std::min<std::size_t>(text2.size(), 44));
  text3 = text3.substr(0, std::min<std::size_t>(text3.size(), 38));
  const std::string_view sources[] = {text1, text2, text3};

  TextScreen& scr = s.term.screen;
  const std::uint8_t prompt = s.colours[PromptColour];
  const std::uint8_t normal = s.colours[NormalColour];
  const std::uint8_t bar = s.colours[BarColour];
  ShowBottomLine(s, kFormBottomLine);
  ShowWindow(s.toolkit, *w);
  scr.WriteWin(3, 2, "Name", prompt);
  scr.WriteWin(3, 5, "Number                 COM      Script", prompt);
  scr.WriteWin(3, 8, "Password        LastCall    Total  P D", prompt);
  scr.WriteWin(3, 3, text1, bar);
  scr.WriteWin(3, 6, text2, normal);
  scr.WriteWin(3, 9, text3, normal);

  int mask = kAllFields;
  int current = 1;
  for (;;) {
    const FormField& f = kFields[current - 1];
    scr.SetWinAttrs(f.column, f.row, f.width, bar);
    const KeyCode k = ReadKeyWithHelp(s);
    const std::uint8_t c = KeyChar(k), scan = KeyScan(k);
    if (c == 27) return -1;
    if (c == 0 && (scan == KeyScan(key::F10) || scan == KeyScan(key::CtrlLeft))) return mask;
    const bool back = c == 0 && (scan == KeyScan(key::ShiftTab) || scan == KeyScan(key::Left));
    const bool forward =
        (c == 0 && (scan == KeyScan(kTranslatedTab) || scan == KeyScan(key::Right))) || c == 13;
    if (back || forward) {
      scr.SetWinAttrs(f.column, f.row, f.width, normal);
      current = back ? (current == 1 ? 12 : current - 1) : (current == 12 ? 1 : current + 1);
    } else if (c == 0 && (scan == LetterScanCode('B') || scan == KeyScan(key::CtrlPgDn))) {
      // Alt-B, or ^B, which the translation makes Ctrl-PgDn
      const int bit = 1 << (current - 1);
      // Omitting field 3 turns 0x0FFF into 0x0FFB; a second press sets the bit again and brings
      // the text back from its source.
      mask ^= bit;
      const std::string shown = (mask & bit) ? FieldText(sources[f.source - 1], f)
                                             : std::string(static_cast<std::size_t>(f.width), '#');
      scr.WriteWin(f.column, f.row, shown, normal);
      current = current == 12 ? 1 : current + 1;
    } else {
      Beep(s);
    }
  }
}

}  // namespace drx
