/*
 * Runs the entry form on a scripted terminal and checks what it returns, how often it rings the
 * bell and what it shows. An accepted form returns a mask with one bit for each of twelve fields,
 * the first field in the lowest bit; Alt-B flips the current field's bit and moves on. Leaving
 * with Esc gives -1, and either way the window stays open until a second call with false closes
 * it. Screen checks run from hooks called when the typed keys have run out, so they see the form
 * while it waits.
 */
#include "screen/entry_form.h"
#include "screen_rig.h"

namespace drx::test {
namespace {

// Inside (col, row) of the form is screen (16 + col, 12 + row).
int ScreenCol(int insideCol) { return 16 + insideCol; }
// Inside (3, 3), where the name starts, is screen column 19, row 15.
int ScreenRow(int insideRow) { return 12 + insideRow; }

const std::string kName = "SMITH, JOHN" + std::string(16, ' ');  // 27
// Number 19, Baud 6, the line settings, Script 12: 44 characters.
const std::string kLine2 =
    "(555) 123-4567     " + std::string(" ") + "19200 " + " " + "8N1" + "  " + "LOGIN.SCR   ";
// Password 14, Last Call 8, Total 5, P and D: 38 characters.
const std::string kLine3 =
    "SECRET        " + std::string("  ") + "12-24-26" + "    " + "   42" + "  " + "A" + " " + "B";

// The result is the mask of fields kept, or -1 for Esc; bells counts the refused keys.
struct FormCase {
  const char* keys;
  int result;
  int bells;
};

TEST(EntryForm, SelectionByKeys) {
  // Omitting field 1 clears bit 0 (0x0FFE), field 2 bit 1 (0x0FFD) and field 12 bit 11 (0x07FF).
  // Movement wraps both ways: Shift-Tab from the first field reaches the twelfth, and twelve Tabs
  // come back to the first. Twelve Alt-Bs leave no field, and F10 then returns 0. In "x5
  // {Home}{F2}" the space is refused too, which makes five bells.
  const FormCase cases[] = {
      {"{F10}", 0x0FFF, 0},
      {"{Esc}", -1, 0},
      {"{Alt-b}{F10}", 0x0FFE, 0},
      {"{Alt-b}{S-Tab}{Alt-b}{F10}", 0x0FFF, 0},
      {"{S-Tab}{Alt-b}{F10}", 0x07FF, 0},  // field 12, the D flag
      {"{Tab}{Tab}{Tab}{Tab}{Tab}{Tab}{Tab}{Tab}{Tab}{Tab}{Tab}{Tab}{Alt-b}{F10}", 0x0FFE, 0},
      {"{Enter}{Alt-b}{F10}", 0x0FFD, 0},            // Enter moves on
      {"{Right}{Right}{Left}{^B}{F10}", 0x0FFD, 0},  // ^B is Ctrl-PgDn
      {"{C-Left}", 0x0FFF, 0},
      {"{^A}", 0x0FFF, 0},
      {"x5 {Home}{F2}{F10}", 0x0FFF, 5},
      // Modified keys are keys of their own, refused: Shift-F10, Alt-Left, Shift-F12.
      {"\x1b[21;2~\x1b[1;3D\x1b[24;2~{F10}", 0x0FFF, 3},
      {"{Alt-b}{Alt-b}{Alt-b}{Alt-b}{Alt-b}{Alt-b}{Alt-b}{Alt-b}{Alt-b}{Alt-b}{Alt-b}{Alt-b}{F10}",
       0, 0},
  };
  for (const FormCase& c : cases) {
    ScreenRig r;
    r.host.terminal.Type(c.keys);
    EXPECT_EQ(EntryForm(r.s, true, kName, kLine2, kLine3), c.result) << c.keys;
    EXPECT_EQ(r.host.terminal.bells, c.bells) << c.keys;
    EXPECT_TRUE(WindowShown(*r.s.screen.duplicateWindow)) << "the caller closes the form";
  }
}

TEST(EntryForm, LabelsTextsAndTheHighlight) {
  // The checks below read 44 and 38 columns, so a change to the sample lines must keep these
  // widths.
  ASSERT_EQ(kLine2.size(), 44u);
  ASSERT_EQ(kLine3.size(), 38u);
  ScreenRig r;
  DrawMainScreen(r.s);
  // Taken before the form opens, to prove at the end that closing it brings back what it covered.
  const std::vector<Cell> before = r.s.term.screen.Cells();
  int step = 0;
  // Each call checks one state and types the keys that lead to the next; the last types Esc, which
  // ends the form.
  r.host.terminal.onInputEmpty = [&] {
    if (step == 0) {
      EXPECT_EQ(r.Text(ScreenCol(3), ScreenRow(2), 4), "Name");
      EXPECT_EQ(r.Text(ScreenCol(3), ScreenRow(5), 38), "Number                 COM      Script");
      EXPECT_EQ(r.Text(ScreenCol(3), ScreenRow(8), 38), "Password        LastCall    Total  P D");
      EXPECT_TRUE(r.AttrsAre(ScreenCol(3), ScreenRow(8), 38, kPrompt));
      EXPECT_EQ(r.Text(ScreenCol(3), ScreenRow(3), 27), kName);
      EXPECT_TRUE(r.AttrsAre(ScreenCol(3), ScreenRow(3), 27, kBar));
      EXPECT_EQ(r.Text(ScreenCol(3), ScreenRow(6), 44), kLine2);
      EXPECT_TRUE(r.AttrsAre(ScreenCol(3), ScreenRow(6), 44, kNormal));
      EXPECT_EQ(r.Text(ScreenCol(3), ScreenRow(9), 38), kLine3);
      EXPECT_TRUE(r.AttrsAre(ScreenCol(3), ScreenRow(9), 38, kNormal));
      EXPECT_EQ(r.Text(1, 25, 80).substr(2, 76),
                " Tab/ShiftTab     AltB to Omit a Field      F10 to Accept     [ESC] to Exit ");
      r.host.terminal.Type("{Tab}{Tab}");
    } else if (step == 1) {
      // Two Tabs on: the Baud field alone is lit.
      EXPECT_TRUE(r.AttrsAre(ScreenCol(3), ScreenRow(3), 27, kNormal));
      // The three spans of 20, 6 and 18 columns cover the whole 44, so no other field on this line
      // can be lit. Baud starts 20 characters in, at inside column 23.
      EXPECT_TRUE(r.AttrsAre(ScreenCol(3), ScreenRow(6), 20, kNormal));
      EXPECT_TRUE(r.AttrsAre(ScreenCol(23), ScreenRow(6), 6, kBar));
      EXPECT_TRUE(r.AttrsAre(ScreenCol(29), ScreenRow(6), 18, kNormal));
      EXPECT_EQ(r.Text(ScreenCol(23), ScreenRow(6), 6), "19200 ");
      r.host.terminal.Type("{Esc}");
    }
    ++step;
  };
  EXPECT_EQ(EntryForm(r.s, true, kName, kLine2, kLine3), -1);
  // Proves that both steps ran; otherwise their checks could be missed without a failure.
  EXPECT_EQ(step, 2);
  EXPECT_EQ(EntryForm(r.s, true, kName, kLine2, kLine3), 0) << "already open";
  // With command mode off, closing leaves the edit line on row 25, so only the first 24 rows are
  // compared with the snapshot.
  r.s.screen.commandMode = false;
  EXPECT_EQ(EntryForm(r.s, false), 0);
  EXPECT_FALSE(WindowShown(*r.s.screen.duplicateWindow));
  EXPECT_EQ(r.Text(9, 25, 64), kEditBottomLine);
  EXPECT_TRUE(
      std::equal(before.begin(), before.begin() + 24 * 80, r.s.term.screen.Cells().begin()));
  EXPECT_EQ(EntryForm(r.s, false), 0);  // closing a closed form: nothing
}

TEST(EntryForm, OmittedFieldsShowHashesAndComeBack) {
  struct Case {
    const char* keys;  // before the look
    int col, row, width;
    std::string shown;
  };
  // Alt-B moves on after flipping, so Shift-Tab must step back before a second Alt-B can restore
  // the same field. Six Tabs reach Script, the seventh field, because the line settings 8N1 are
  // three fields.
  const Case cases[] = {
      {"{Alt-b}", 3, 3, 27, std::string(27, '#')},
      {"{Alt-b}{S-Tab}{Alt-b}", 3, 3, 27, kName},
      {"{Tab}{Tab}{Alt-b}", 23, 6, 6, "######"},
      {"{Tab}{Tab}{Alt-b}{S-Tab}{Alt-b}", 23, 6, 6, "19200 "},
      {"{Tab}{Tab}{Tab}{Tab}{Tab}{Tab}{Alt-b}{S-Tab}{Alt-b}", 35, 6, 12, "LOGIN.SCR   "},
      {"{S-Tab}{S-Tab}{Alt-b}{S-Tab}{Alt-b}", 38, 9, 1, "A"},
      {"{S-Tab}{S-Tab}{S-Tab}{Alt-b}{S-Tab}{Alt-b}", 31, 9, 5, "   42"},
      {"{S-Tab}{Alt-b}{S-Tab}{Alt-b}", 40, 9, 1, "B"},
  };
  for (const Case& c : cases) {
    ScreenRig r;
    std::string seen;
    std::uint8_t attr = 0;
    r.host.terminal.Type(c.keys);
    r.WhenWaiting([&] {
      seen = r.Text(ScreenCol(c.col), ScreenRow(c.row), c.width);
      attr = r.Attr(ScreenCol(c.col), ScreenRow(c.row));
    });
    EntryForm(r.s, true, kName, kLine2, kLine3);
    EXPECT_EQ(seen, c.shown) << c.keys;
    // The highlight has already moved to the next field, so the one looked at is in the normal
    // colour, omitted or not.
    EXPECT_EQ(attr, kNormal) << c.keys;
  }
}

}  // namespace
}  // namespace drx::test
