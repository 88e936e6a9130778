#pragma once
// The one-line text editor of the text prompts, with its own key table
// (WordStar keys, ^P for a literal character, F1 for help).
#include <cstdint>
#include <string>
#include <string_view>

namespace drx {

struct ToolkitState;
class HelpUpcall;

// The editor's settings. They are global to the toolkit, as a caller that
// changes them (the file-name prompt) saves and restores them around its call.
struct LineEditorSettings {
  int fieldWidth = 0;             // visible columns; 0: maximum length + 1
  bool upperCase = false;         // letters upper-cased as typed (code page 437)
  bool startInsert = true;        // the mode the editor starts in
  bool trim = true;               // remove leading and trailing blanks on accept
  std::uint8_t fieldFill = 0xB0;  // fills the field after the text
};

struct LineEditResult {
  std::string text;  // code page 437
  bool escaped = false;
};

// Edits `initial` in a field starting at screen column col, row row
// (absolute), at most maxLength characters. label is written before the
// field in labelAttr (empty: none). Text in textAttr, control characters
// (typed with ^P) in ctrlAttr. F1 asks `up` for help.
LineEditResult EditLine(ToolkitState& s, HelpUpcall& up, int col, int row, std::string_view label,
                        int maxLength, std::uint8_t labelAttr, std::uint8_t textAttr,
                        std::uint8_t ctrlAttr, std::string_view initial);

}  // namespace drx
