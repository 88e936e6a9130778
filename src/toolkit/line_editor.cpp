/*
 * Runs a one-line edit in a field of the text screen, blocking until the text is accepted or
 * cancelled. EditLine writes the label and starts an Editor, whose loop draws the field, reads a
 * raw key, maps it to an Action and applies that to the text, the cursor or the insert mode.
 * Scrolling is settled only while drawing. Field width and starting mode are taken from the shared
 * settings once; trimming, upper-casing and the fill character are looked up when needed. Each
 * byte of text takes one column.
 */
#include "toolkit/line_editor.h"

#include <algorithm>

#include "base/cp437.h"
#include "terminal/key_reader.h"
#include "terminal/keycodes.h"
#include "toolkit/help_upcall.h"
#include "toolkit/toolkit_state.h"

namespace drx {

namespace {

// Keeping the low five bits gives the control code: 'S' is 0x53, so Ctrl('S') is 0x13.
constexpr std::uint8_t Ctrl(char letter) { return static_cast<std::uint8_t>(letter & 0x1F); }

enum class Action {
  None,
  Accept,
  Cancel,
  Restore,
  Left,
  Right,
  Home,
  End,
  WordLeft,
  WordRight,
  DeleteLeft,
  DeleteHere,
  DeleteToEnd,
  DeleteToStart,
  DeleteWord,
  DeleteAll,
  ToggleInsert,
  Literal,
  QuickPrefix,
  Help,
};

// A key that carries a character is judged by that alone; the full key code is compared only when
// the character is 0.
Action ActionFor(KeyCode k) {
  const std::uint8_t ch = KeyChar(k);
  if (ch != 0) {
    switch (ch) {
      case 13: return Action::Accept;
      case 27: return Action::Cancel;  // also stands in for Ctrl-Break
      case Ctrl('R'): return Action::Restore;
      case Ctrl('S'): return Action::Left;
      case Ctrl('D'): return Action::Right;
      case Ctrl('A'): return Action::WordLeft;
      case Ctrl('F'): return Action::WordRight;
      case 8: return Action::DeleteLeft;
      case 0x7F: return Action::DeleteLeft;  // Ctrl-Backspace
      case Ctrl('G'): return Action::DeleteHere;
      case Ctrl('T'): return Action::DeleteWord;
      case Ctrl('X'):
      case Ctrl('Y'): return Action::DeleteAll;
      case Ctrl('P'): return Action::Literal;
      case Ctrl('Q'): return Action::QuickPrefix;
      default: return Action::None;
    }
  }
  switch (k) {
    case key::Left: return Action::Left;
    case key::Right: return Action::Right;
    case key::Home: return Action::Home;
    case key::End: return Action::End;
    case key::CtrlLeft: return Action::WordLeft;
    case key::CtrlRight: return Action::WordRight;
    case key::Del: return Action::DeleteHere;
    case key::CtrlEnd: return Action::DeleteToEnd;
    case key::CtrlHome: return Action::DeleteToStart;
    case key::Ins: return Action::ToggleInsert;
    case key::F1: return Action::Help;
    default: return Action::None;
  }
}

// The second key of ^Q: the letter, in either case, or its control form.
Action QuickAction(KeyCode k) {
  switch (KeyChar(k)) {
    // clang-format off
    case 'L': case 'l': case Ctrl('L'): return Action::Restore;
    case 'S': case 's': case Ctrl('S'): return Action::Home;
    case 'D': case 'd': case Ctrl('D'): return Action::End;
    case 'Y': case 'y': case Ctrl('Y'): return Action::DeleteToEnd;
    // clang-format on
    default: return Action::None;
  }
}

// Between keys, 0 <= pos_ <= Len() <= maxLength_ holds; the erase and index calls rely on it.
class Editor {
 public:
  Editor(ToolkitState& s, HelpUpcall& up, int col, int row, int maxLength, std::uint8_t textAttr,
         std::uint8_t ctrlAttr, std::string_view initial)
      : s_(s),
        up_(up),
        col_(col),
        row_(row),
        maxLength_(std::max(0, maxLength)),
        textAttr_(textAttr),
        ctrlAttr_(ctrlAttr),
        initial_(initial) {
    // The extra column gives the cursor a cell after a full text: with a maximum of 8, position 8
    // falls in the ninth column and nothing scrolls.
    width_ = s.lineEditor.fieldWidth > 0 ? s.lineEditor.fieldWidth : maxLength_ + 1;
    insert_ = s.lineEditor.startInsert;
    Restore();
  }

  LineEditResult Run() {
    const CursorShape shapeBefore = s_.terminal.screen.cursorShape;
    LineEditResult result;
    for (;;) {
      Draw();
      const KeyCode k = ReadRawKey(s_.terminal);
      Action a = ActionFor(k);
      // An unknown second key gives None while k is still ^Q, a control code, so the pair is
      // ignored below.
      if (a == Action::QuickPrefix) a = QuickAction(ReadRawKey(s_.terminal));
      if (a == Action::Accept) {
        result.text = s_.lineEditor.trim ? Trimmed() : text_;
        break;
      }
      if (a == Action::Cancel) {
        // Cancelling returns the initial text whole, even where Restore had cut the working copy
        // to maxLength_.
        result.text = initial_;
        result.escaped = true;
        break;
      }
      if (a == Action::Help) {
        // Help changes nothing, so the next key still counts as the first.
        up_.ShowHelp();
        continue;
      }
      if (a == Action::Literal) {
        // The next key is taken as it is, control codes included and without upper-casing; a key
        // without a character types nothing.
        const std::uint8_t ch = KeyChar(ReadRawKey(s_.terminal));
        if (ch != 0) Type(ch);
      } else if (a == Action::None) {
        const std::uint8_t ch = KeyChar(k);
        // Unlisted control keys and extended keys do nothing.
        if (ch >= 0x20 && ch != 0x7F)
          Type(s_.lineEditor.upperCase ? UpCase437(ch) : ch);
        else
          continue;
      } else {
        Edit(a);
      }
      // Even a cursor movement ends the first-key state, so characters typed later join the
      // initial text instead of replacing it.
      first_ = false;
    }
    // The last drawing shows what is returned, with the cursor after its end. From offset 0, Draw
    // scrolls only as far as that needs: 8 characters in 5 columns give offset 4.
    text_ = result.text;
    pos_ = static_cast<int>(text_.size());
    offset_ = 0;
    Draw();
    s_.terminal.screen.cursorShape = shapeBefore;
    return result;
  }

 private:
  int Len() const { return static_cast<int>(text_.size()); }
  bool IsSpace(int i) const { return text_[static_cast<std::size_t>(i)] == ' '; }

  void Restore() {
    text_ = initial_.substr(0, static_cast<std::size_t>(maxLength_));
    pos_ = Len();
  }

  std::string Trimmed() const {
    const auto first = text_.find_first_not_of(' ');
    // Without this, a text of blanks alone would reach substr with npos.
    if (first == std::string::npos) return {};
    const auto last = text_.find_last_not_of(' ');
    return text_.substr(first, last - first + 1);
  }

  // A character typed as the first key replaces the whole initial text.
  void Type(std::uint8_t ch) {
    if (first_) {
      text_.clear();
      pos_ = 0;
    }
    const char c = static_cast<char>(ch);
    // Overwriting at the end of the text appends, so it meets the length limit too; overwriting
    // inside keeps the length and works in a full field.
    if (insert_ || pos_ >= Len()) {
      if (Len() >= maxLength_) return;
      text_.insert(static_cast<std::size_t>(pos_), 1, c);
    } else {
      text_[static_cast<std::size_t>(pos_)] = c;
    }
    ++pos_;
  }

  void Edit(Action a) {
    switch (a) {
      case Action::Restore: Restore(); break;
      case Action::Left: pos_ = std::max(0, pos_ - 1); break;
      case Action::Right: pos_ = std::min(Len(), pos_ + 1); break;
      case Action::Home: pos_ = 0; break;
      case Action::End: pos_ = Len(); break;
      // Skips blanks, then the word before them: in "ab cd" with the cursor at 5 it stops at 3,
      // and next at 0.
      case Action::WordLeft:
        while (pos_ > 0 && IsSpace(pos_ - 1)) --pos_;
        while (pos_ > 0 && !IsSpace(pos_ - 1)) --pos_;
        break;
      case Action::WordRight:
        while (pos_ < Len() && !IsSpace(pos_)) ++pos_;
        while (pos_ < Len() && IsSpace(pos_)) ++pos_;
        break;
      case Action::DeleteLeft:
        if (pos_ > 0) text_.erase(static_cast<std::size_t>(--pos_), 1);
        break;
      case Action::DeleteHere:
        if (pos_ < Len()) text_.erase(static_cast<std::size_t>(pos_), 1);
        break;
      // The cursor may stand at Len(), where erase is valid and removes nothing.
      case Action::DeleteToEnd: text_.erase(static_cast<std::size_t>(pos_)); break;
      case Action::DeleteToStart:
        text_.erase(0, static_cast<std::size_t>(pos_));
        pos_ = 0;
        break;
      case Action::DeleteWord: {
        // The word under the cursor and the blanks after it, or only the
        // blanks when the cursor is on one.
        int end = pos_;
        while (end < Len() && !IsSpace(end)) ++end;
        while (end < Len() && IsSpace(end)) ++end;
        // In "ab cd" with the cursor at 1, end becomes 3 and "acd" remains.
        text_.erase(static_cast<std::size_t>(pos_), static_cast<std::size_t>(end - pos_));
        break;
      }
      case Action::DeleteAll:
        text_.clear();
        pos_ = 0;
        break;
      case Action::ToggleInsert: insert_ = !insert_; break;
      default: break;
    }
  }

  void Draw() {
    TextScreen& screen = s_.terminal.screen;
    if (pos_ < offset_) offset_ = pos_;
    // Scrolls just enough to put the cursor in the last column: width 5 and position 7 give offset
    // 3.
    if (pos_ >= offset_ + width_) offset_ = pos_ - width_ + 1;
    for (int i = 0; i < width_; ++i) {
      const int at = offset_ + i;
      if (at < Len()) {
        const std::uint8_t ch = static_cast<std::uint8_t>(text_[static_cast<std::size_t>(at)]);
        screen.Put(col_ + i, row_, ch, ch < 0x20 ? ctrlAttr_ : textAttr_);
      } else {
        screen.Put(col_ + i, row_, s_.lineEditor.fieldFill, textAttr_);
      }
    }
    screen.cursorCol = col_ + (pos_ - offset_);
    screen.cursorRow = row_;
    screen.cursorShape = insert_ ? CursorShape::Thick : CursorShape::Normal;
  }

  ToolkitState& s_;
  HelpUpcall& up_;
  int col_, row_;
  int maxLength_;
  std::uint8_t textAttr_, ctrlAttr_;
  // An owned copy, kept unchanged for Restore and for cancelling.
  std::string initial_;
  std::string text_;
  int pos_ = 0;
  // Index in text_ of the character shown in the field's leftmost column.
  int offset_ = 0;
  int width_ = 1;
  bool insert_ = true;
  bool first_ = true;
};

}  // namespace

LineEditResult EditLine(ToolkitState& s, HelpUpcall& up, int col, int row, std::string_view label,
                        int maxLength, std::uint8_t labelAttr, std::uint8_t textAttr,
                        std::uint8_t ctrlAttr, std::string_view initial) {
  if (!label.empty()) s.terminal.screen.WriteText(col, row, label, labelAttr);
  // The field begins right after the label: column 10 and a label of 6 characters put it at 16.
  Editor editor(s, up, col + static_cast<int>(label.size()), row, maxLength, textAttr, ctrlAttr,
                initial);
  return editor.Run();
}

}  // namespace drx
