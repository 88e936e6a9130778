/*
 * Checks the screen layer from start-up to exit: the geometry taken from the row count, the
 * windows made at start, the sign-on, running out of heap, and the screen handed back to DOS. Each
 * test works on a ScreenRig of its own, which has already run the set-up when the test begins.
 * Tests that must change a colour, type a key or watch a delay first build the rig with
 * openWindows false and then call OpenWindows themselves.
 */
#include <cstring>

#include "base/control.h"
#include "screen/sign_on.h"
#include "screen_rig.h"
#include "terminal/key_reader.h"

namespace drx::test {
namespace {

TEST(ScreenSetup, GeometryFromTheTerminalRows) {
  struct Case {
    int rows, extra;
    bool smallFont, tooShort;
  };
  // The rows sit on both sides of each limit: 23 is too short and 24 is not, 34 gives no extra
  // rows and 35 gives ten. The extra rows stay at ten for 43 and 50, where the small font is
  // reported as well.
  const Case cases[] = {
      {23, 0, false, true},   {24, 0, false, false}, {25, 0, false, false}, {34, 0, false, false},
      {35, 10, false, false}, {43, 10, true, false}, {50, 10, true, false},
  };
  for (const Case& c : cases) {
    ScreenRig r(c.rows);
    EXPECT_EQ(r.s.screen.screenRows, c.rows);
    EXPECT_EQ(r.s.term.screen.Rows(), c.rows);
    EXPECT_EQ(r.s.screen.extraRows, c.extra) << c.rows;
    EXPECT_EQ(r.s.screen.smallFont, c.smallFont) << c.rows;
    EXPECT_EQ(r.s.screen.screenTooShortDue, c.tooShort) << c.rows;
    EXPECT_EQ(r.s.screen.startupAttr, 0x07);
  }
}

TEST(OpenWindows, FifteenWindowsInOrderWithTheirPlacesAndColours) {
  // Two heights show which frames follow the screen: the help window ends one row above the bottom
  // (24 or 49), while the others keep their places.
  for (int rows : {25, 50}) {
    ScreenRig r(rows);
    struct Expected {
      Window* w;
      Rect frame;
      const char* title;
      bool help;
    };
    const Expected expected[] = {
        {r.s.screen.pageOrBlockWindow, {16, 14, 65, 18}, " Page or Block ", false},
        {r.s.screen.findTextWindow, {16, 14, 64, 18}, " Find Text ", false},
        {r.s.screen.duplicateWindow, {16, 12, 65, 23}, " Duplicate an Entry ", false},
        {r.s.screen.fileAllocationWindow, {4, 14, 76, 18}, " FON File Allocation ", false},
        {r.s.screen.exitWindow, {24, 14, 57, 18}, " Exit DRX ", false},
        {r.s.screen.keepWindow, {23, 14, 58, 18}, " Keep File ", false},
        {r.s.screen.saveWindow, {23, 14, 58, 18}, " Save File ", false},
        {r.s.screen.sortFieldsWindow, {25, 10, 57, 23}, " Select Sort Fields ", false},
        {r.s.screen.helpWindow, {1, 1, 80, rows - 1}, " DRX Help ", true},
        {r.s.screen.eraseWindow, {17, 14, 65, 20}, " Erase File ", false},
        {r.s.screen.changedWindow, {15, 14, 66, 20}, " File Changed ", false},
        {r.s.screen.statusWindow, {33, 14, 48, 18}, " Status ", false},
        {r.s.screen.newDirectoryWindow, {4, 14, 77, 19}, " New Directory ", false},
        {r.s.screen.rescueWindow, {4, 11, 77, 22}, " Rescue File Found ", false},
        {r.s.screen.saveCutShortWindow, {4, 11, 77, 22}, " Save Cut Short ", false},
    };
    // The message window first, then the fifteen in their order.
    ASSERT_EQ(r.s.toolkit.windowPool.size(), 16u);
    // The window fields point into the pool, so comparing addresses proves the order of creation
    // as well as the identity.
    EXPECT_EQ(&r.s.toolkit.windowPool[0], r.s.screen.messageWindow);
    for (std::size_t i = 0; i < 15; ++i) {
      const Expected& e = expected[i];
      // Stops here on a null pointer, because the checks below read through it.
      ASSERT_NE(e.w, nullptr) << e.title;
      EXPECT_EQ(&r.s.toolkit.windowPool[i + 1], e.w) << e.title;
      EXPECT_EQ(e.w->frame, e.frame) << e.title;
      EXPECT_EQ(e.w->title, e.title);
      // The help window has one colour for body, frame and title; the others take the prompt
      // colour inside and the frame colour for border and title.
      EXPECT_EQ(e.w->bodyAttr, e.help ? kHelp : kPrompt) << e.title;
      EXPECT_EQ(e.w->frameAttr, e.help ? kHelp : kFrame) << e.title;
      EXPECT_EQ(e.w->titleAttr, e.help ? kHelp : kFrame) << e.title;
      EXPECT_TRUE(e.w->shadow) << e.title;
      EXPECT_FALSE(WindowShown(*e.w));
    }
    EXPECT_EQ(r.s.term.screen.cursorShape, CursorShape::Hidden);
  }
}

TEST(OpenWindows, HelpBarColourIsTheReverseOfTheHelpColour) {
  // The two hex digits change places and the top bit is dropped: 0x1F becomes 0xF1, then 0x71.
  const std::pair<std::uint8_t, std::uint8_t> cases[] = {{0x1F, 0x71}, {0x70, 0x07}, {0x3E, 0x63}};
  for (auto [help, bar] : cases) {
    ScreenRig r(25, Heap::kDefaultCapacity, false);
    // Must come before OpenWindows, which works out the bar colour from it.
    r.s.colours[HelpColour] = help;
    OpenWindows(r.s);
    EXPECT_EQ(r.s.colours[HelpBarColour], bar) << int(help);
  }
}

TEST(OpenWindows, SignOnShownForOneSecondOverTheBackdrop) {
  const char* image = SignOnImage();
  // 25 rows of 80 cells with no line breaks; the views below rely on this length.
  ASSERT_EQ(std::strlen(image), 2000u);
  const std::string_view all(image, 2000);
  EXPECT_NE(all.find("DRX 4.2"), std::string_view::npos);
  EXPECT_NE(all.find("The Directory Processor for Kolter MAX"), std::string_view::npos);
  EXPECT_EQ(all.substr(0, 80), std::string(80, '\xB1'));

  ScreenRig r(50, Heap::kDefaultCapacity, false);
  int seen = 0;
  // The sign-on can be seen only during its delay, so the checks run inside the sleep; delays of
  // other lengths are passed over.
  r.clock.onSleep = [&](int ms) {
    if (ms != 1000) return;
    ++seen;
    for (int row = 1; row <= 25; ++row) {
      EXPECT_EQ(r.Text(1, row, 80), all.substr((row - 1) * 80, 80)) << row;
      EXPECT_TRUE(r.AttrsAre(1, row, 80, kPrompt)) << row;
    }
    for (int row = 26; row <= 50; ++row) EXPECT_EQ(r.Text(1, row, 80), std::string(80, ' '));
  };
  OpenWindows(r.s);
  // Without this count the test would pass even if the checks above had not run.
  EXPECT_EQ(seen, 1);
}

// A key pressed during the sign-on ends its wait; the windows are made all
// the same, and the key is left for the next read.
TEST(OpenWindows, AKeyCutsTheSignOnShort) {
  ScreenRig r(25, Heap::kDefaultCapacity, false);
  r.host.terminal.Type("x");
  bool signOnShown = false;
  // Once set it stays set, so a later, shorter delay can't hide a full-second one.
  r.clock.onSleep = [&](int ms) { signOnShown = signOnShown || ms == 1000; };
  OpenWindows(r.s);
  EXPECT_FALSE(signOnShown);
  EXPECT_NE(r.s.screen.helpWindow, nullptr);
  EXPECT_NE(r.s.screen.statusWindow, nullptr);
  EXPECT_EQ(r.s.term.screen.cursorShape, CursorShape::Hidden);
  // The low byte 0x78 is the "x" itself, still waiting in the input.
  EXPECT_EQ(ReadRawKey(r.s.term), 0x2D78);
}

TEST(OpenWindows, AWindowThatCannotBeMadeEndsTheProgramWithNoMemoryToOperate) {
  // Room for the message box and nothing more.
  ScreenRig r(25, 2400, false);
  ASSERT_NE(r.s.screen.messageWindow, nullptr);
  std::string shown;
  // Has to be in place before OpenWindows: it copies the text while the box waits for a key, then
  // types Esc so that the wait ends.
  r.WhenWaiting([&] { shown = r.Text(15, 8, 44); });
  try {
    OpenWindows(r.s);
    FAIL() << "the program went on";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.exitCode, 0);
  }
  EXPECT_EQ(shown, "There is not enough RAM available for DRX to");
}

TEST(RestoreDosScreen, ClearsInTheStartColoursAndPutsTheCursorBack) {
  ScreenRig r(50);
  // Differs from the Hidden set below, so the final check passes only if the stored shape is put
  // back.
  r.s.screen.startupCursorShape = CursorShape::Block;
  DrawMainScreen(r.s);
  r.s.term.screen.cursorShape = CursorShape::Hidden;
  RestoreDosScreen(r.s);
  for (int row = 1; row <= 50; ++row) {
    EXPECT_EQ(r.Text(1, row, 80), std::string(80, ' '));
    EXPECT_TRUE(r.AttrsAre(1, row, 80, 0x07)) << row;
  }
  EXPECT_EQ(r.s.term.screen.cursorShape, CursorShape::Block);
  EXPECT_EQ(r.s.term.screen.cursorCol, 1);
  EXPECT_EQ(r.s.term.screen.cursorRow, 1);
  EXPECT_EQ(r.s.term.screen.window, (Rect{1, 1, 80, 50}));
}

}  // namespace
}  // namespace drx::test
