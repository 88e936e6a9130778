/*
 * Feeds scripted keys to EditLine and checks the text it returns and the field it paints. A test
 * queues keys on a fake terminal, written in braces where they are not plain characters, and the
 * keys or a hook supply the {Enter} or {Esc} that ends the edit. To look at the screen in
 * mid-edit, a test sets a hook that runs when the queue is empty, checks, and types the rest.
 * Editor options sit in the shared toolkit state, so one set in a test holds for its later edits
 * too.
 */
#include "toolkit/line_editor.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/fake_host.h"
#include "support/upcalls.h"
#include "toolkit/toolkit_state.h"

namespace drx {
namespace {

constexpr int kCol = 10, kRow = 5;
constexpr std::uint8_t kLabelAttr = 0x0F, kTextAttr = 0x07, kCtrlAttr = 0x70;

class LineEditorTest : public ::testing::Test {
 protected:
  LineEditorTest() : term(host.terminal, host.clock), s(term, host.heap) {}

  // Queues the keys before the editor starts, so it finds them waiting. The label is empty, which
  // puts the field's first cell at kCol.
  LineEditResult Edit(std::string_view keys, std::string_view initial, int maxLength = 27) {
    host.terminal.Type(keys);
    return EditLine(s, up, kCol, kRow, "", maxLength, kLabelAttr, kTextAttr, kCtrlAttr, initial);
  }

  // Runs `look` when the editor has read every key typed so far and waits
  // for the next one, then lets it go on with `then`.
  void WhenWaiting(std::function<void()> look, std::string then) {
    // Both arguments are captured by value, because WhenWaiting has returned long before the
    // editor drains the queue.
    host.terminal.onInputEmpty = [this, look, then] {
      // Clearing the hook destroys this closure: keep what it needs first.
      auto* terminal = &host.terminal;
      auto lookNow = look;
      auto typeNext = then;
      terminal->onInputEmpty = nullptr;
      // The hook is already cleared here, so the check may call WhenWaiting again to arm the next
      // stop. The scrolling and Ins tests nest their checks this way.
      lookNow();
      terminal->Type(typeNext);
    };
  }

  std::string Field(int width) const { return term.screen.RowText(kRow, kCol, width); }

  // Members are built in the order they are declared: term takes parts of host, and s takes term
  // and the heap of host. Keep this order.
  test::FakeHost host;
  TerminalState term;
  ToolkitState s;
  test::QuietUpcalls up;
};

// In the row with {C-Left}{Bksp} the cursor starts after the text, goes back to the "t" of
// "three", and the backspace takes the blank before it: "one twothree".
TEST_F(LineEditorTest, KeysOfTheTable) {
  struct Case {
    std::string initial, keys, result;
  } cases[] = {
      // The first key: a character replaces the text, an editing key keeps it.
      {"KOLTER.FON", "x{Enter}", "x"},
      {"KOLTER.FON", "{End}x{Enter}", "KOLTER.FONx"},
      {"KOLTER.FON", "{Left}x{Enter}", "KOLTER.FOxN"},
      {"KOLTER.FON", "{^S}{^S}x{Enter}", "KOLTER.FxON"},
      {"abc", "{Home}{Right}x{Enter}", "axbc"},
      {"abc", "{Home}{^D}{^D}x{Enter}", "abxc"},
      {"abc", "{Right}x{Enter}", "abcx"},
      {"one two three", "{^Q}{^S}X{Enter}", "Xone two three"},
      {"one two three", "{Home}{^Q}{^D}!{Enter}", "one two three!"},
      {"one two three", "{C-Left}{Bksp}{Enter}", "one twothree"},
      {"one two three", "{^A}{^A}{^T}{Enter}", "one three"},
      {"one two three", "{Home}{C-Right}{^T}{Enter}", "one three"},
      {"one two three", "{Home}{^F}{^F}{^Q}{^Y}{Enter}", "one two"},
      {"one two three", "{Home}{^F}{C-End}{Enter}", "one"},
      {"one two three", "{C-Left}{C-Home}{Enter}", "three"},
      {"one two three", "{Home}{Del}{^G}{Enter}", "e two three"},
      {"one two three", "{Bksp}{Bksp}{Enter}", "one two thr"},
      {"one two three", "{^X}{Enter}", ""},
      {"one two three", "{^Y}{Enter}", ""},
      {"one two three", "{^Y}new{^R}{Enter}", "one two three"},
      {"one two three", "{^Y}new{^Q}{^L}{Enter}", "one two three"},
      // An unknown key and a ^Q without a second key of its own change nothing.
      {"abc", "{F5}{^Q}zq{Enter}", "q"},
  };
  for (const Case& c : cases) {
    // A maximum of 127 keeps the length limit out of these cases. Trimming stays on, so a row that
    // deletes "three" from its first letter gives "one two" without the blank left behind.
    const LineEditResult r = Edit(c.keys, c.initial, 127);
    EXPECT_EQ(r.text, c.result) << c.initial << " " << c.keys;
    EXPECT_FALSE(r.escaped) << c.keys;
  }
}

TEST_F(LineEditorTest, EscGivesBackTheInitialTextUnchanged) {
  // Text is changed at both ends before Esc, and the blanks around "smith" show that trimming does
  // not touch an escaped edit.
  const LineEditResult r = Edit("{End}zz{Home}{Del}{Esc}", "  smith ", 27);
  EXPECT_TRUE(r.escaped);
  EXPECT_EQ(r.text, "  smith ");
}

TEST_F(LineEditorTest, AcceptTrimsBlanksUnlessTrimmingIsOff) {
  EXPECT_EQ(Edit("  abc  {Enter}", "").text, "abc");
  EXPECT_EQ(Edit("{Enter}", "   ").text, "");
  s.lineEditor.trim = false;
  EXPECT_EQ(Edit("  abc  {Enter}", "").text, "  abc  ");
}

TEST_F(LineEditorTest, MaximumLengthStopsTyping) {
  EXPECT_EQ(Edit(std::string(30, 'a') + "{Enter}", "", 27).text, std::string(27, 'a'));
  // A field of 64 cells is narrower than the 127 characters allowed, so the two limits are seen to
  // be separate.
  s.lineEditor.fieldWidth = 64;
  EXPECT_EQ(Edit(std::string(130, 'b') + "{Enter}", "", 127).text, std::string(127, 'b'));
  // A full text takes no insertion, but overwriting still works.
  EXPECT_EQ(Edit("{Left}X{Enter}", "abc", 3).text, "abc");
  // Left puts the cursor on "c", Ins turns inserting off, and X takes the place of "c", so the
  // length stays 3.
  EXPECT_EQ(Edit("{Left}{Ins}X{Enter}", "abc", 3).text, "abX");
}

TEST_F(LineEditorTest, UpperCasingWhenAsked) {
  s.lineEditor.upperCase = true;
  EXPECT_EQ(Edit("c:\\dial\\new.fon{Enter}", "").text, "C:\\DIAL\\NEW.FON");
  // Bytes above 0x7F change case too: 0x82 becomes 0x90 and 0x84 becomes 0x8E.
  EXPECT_EQ(Edit("\x82t\x84{Enter}", "").text, "\x90T\x8E");
  s.lineEditor.upperCase = false;
  EXPECT_EQ(Edit("Smith{Enter}", "").text, "Smith");
}

TEST_F(LineEditorTest, OverwriteModeReplacesTheCharacterUnderTheCursor) {
  s.lineEditor.startInsert = false;
  EXPECT_EQ(Edit("{Home}XY{Enter}", "abc").text, "XYc");
  // At the end there is nothing to replace, so overwriting appends.
  EXPECT_EQ(Edit("{End}XY{Enter}", "abc").text, "abcXY");
  EXPECT_EQ(Edit("{Home}{Ins}XY{Enter}", "abc").text, "XYabc");
}

TEST_F(LineEditorTest, FieldShowsTextThenFillWithTheCursorAfterTheText) {
  // A shape other than the editor's own, so that the last check can tell a restored shape from one
  // left behind.
  term.screen.cursorShape = CursorShape::Hidden;
  WhenWaiting(
      [this] {
        EXPECT_EQ(Field(6), "abc\xB0\xB0\xB0");
        EXPECT_EQ(term.screen.At(kCol + 27, kRow).ch, 0xB0);  // width 28: maximum + 1
        EXPECT_NE(term.screen.At(kCol + 28, kRow).ch, 0xB0);
        EXPECT_EQ(term.screen.At(kCol, kRow).attr, kTextAttr);
        EXPECT_EQ(term.screen.At(kCol + 5, kRow).attr, kTextAttr);
        EXPECT_EQ(term.screen.cursorCol, kCol + 3);
        EXPECT_EQ(term.screen.cursorRow, kRow);
        EXPECT_EQ(term.screen.cursorShape, CursorShape::Thick);
      },
      "{Enter}");
  Edit("", "abc", 27);
  // The shape in force before comes back.
  EXPECT_EQ(term.screen.cursorShape, CursorShape::Hidden);
}

TEST_F(LineEditorTest, LabelComesBeforeTheField) {
  host.terminal.Type("{Enter}");
  EditLine(s, up, kCol, kRow, "Name:", 10, kLabelAttr, kTextAttr, kCtrlAttr, "ab");
  // The label takes five cells, so the text begins at kCol + 5.
  EXPECT_EQ(term.screen.RowText(kRow, kCol, 8), "Name:ab\xB0");
  EXPECT_EQ(term.screen.At(kCol, kRow).attr, kLabelAttr);
  EXPECT_EQ(term.screen.At(kCol + 5, kRow).attr, kTextAttr);
}

TEST_F(LineEditorTest, LongTextScrollsSidewaysInANarrowField) {
  s.lineEditor.fieldWidth = 10;
  WhenWaiting(
      [this] {
        // The cursor stands at index 15, after the "O". Ten cells ending there show indexes 6 to
        // 15: "G" to "O" and one fill cell.
        EXPECT_EQ(Field(10), "GHIJKLMNO\xB0");
        EXPECT_EQ(term.screen.cursorCol, kCol + 9);
        WhenWaiting(
            [this] {
              EXPECT_EQ(Field(10), "ABCDEFGHIJ");
              EXPECT_EQ(term.screen.cursorCol, kCol);
            },
            "{Enter}");
      },
      "{Home}");
  const LineEditResult r = Edit("ABCDEFGHIJKLMNO", "", 30);
  EXPECT_EQ(r.text, "ABCDEFGHIJKLMNO");
  EXPECT_EQ(term.screen.At(kCol + 10, kRow).ch, ' ');  // nothing past the field
}

TEST_F(LineEditorTest, InsToggleSetsTheCursor) {
  WhenWaiting(
      [this] {
        EXPECT_EQ(term.screen.cursorShape, CursorShape::Normal);
        WhenWaiting([this] { EXPECT_EQ(term.screen.cursorShape, CursorShape::Thick); }, "{Enter}");
      },
      "{Ins}");
  Edit("{Ins}", "abc");
}

TEST_F(LineEditorTest, CtrlPTakesTheNextKeyLiterally) {
  const LineEditResult r = Edit("{^P}{^A}b{^P}{^M}{Enter}", "old");
  // The literal is split because a hex escape takes every hex digit that follows: "\x01b" would be
  // the single byte 0x1B.
  EXPECT_EQ(r.text,
            "\x01"
            "b\x0D");
  EXPECT_EQ(term.screen.At(kCol, kRow), (Cell{0x01, kCtrlAttr}));
  EXPECT_EQ(term.screen.At(kCol + 1, kRow), (Cell{'b', kTextAttr}));
  EXPECT_EQ(term.screen.At(kCol + 2, kRow), (Cell{0x0D, kCtrlAttr}));
}

TEST_F(LineEditorTest, F1AsksForHelpAndEditingGoesOn) {
  const LineEditResult r = Edit("{F1}x{F1}{Enter}", "abc");
  // The counter runs on over the whole test, which is why it reads 3 after the next edit.
  EXPECT_EQ(up.helps, 2);
  EXPECT_EQ(r.text, "x");
  // Help changes nothing: the key after it is still the first.
  EXPECT_EQ(Edit("{F1}{End}y{Enter}", "abc").text, "abcy");
  EXPECT_EQ(up.helps, 3);
  // F1 with a modifier is another key, which does nothing here.
  EXPECT_EQ(Edit("\x1b[1;5P\x1b[1;2P\x1b[1;3P{End}y{Enter}", "abc").text, "abcy");
  EXPECT_EQ(up.helps, 3);
}

}  // namespace
}  // namespace drx
