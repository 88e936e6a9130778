/*
 * Puts text straight into the bytes of directory lines, searches for it and checks which entry the
 * cursor lands on, which column view shows and which message appears. The table cases call the
 * search directly, while the later tests go through the prompt and Find Again. Both ways share the
 * stored search text and the cursor entry: a search starts after that entry, and a match moves the
 * cursor, so a repeat goes on from there.
 */
#include "commands/find.h"

#include "commands_rig.h"

namespace drx::test {
namespace {

// Overwrites just the text's own bytes, with no length or terminator, so the rest of the field
// stays. The text must fit between the byte and the line's end.
void Put(EntryLine& line, int byte, std::string_view text) {
  std::memcpy(&line[byte], text.data(), text.size());
}

struct FindRig : CommandsRig {
  FindRig() {
    Write("KOLTER.FON", FonBytes({Record("FIRST")}));
    EXPECT_TRUE(Load("KOLTER.FON"));
  }
  void Search(std::string_view text) {
    s.commands.searchText.Assign(text);
    SearchFrom(s, s.dirs.CursorEntry());
  }
};

struct FindCase {
  const char* what;
  int entry, byte;  // where the text is put
  const char* stored;
  const char* wanted;
  int cursorFrom;
  int viewBefore;
  int foundEntry;  // 0: no match (NoMatch)
  int viewAfter;
};

// GoogleTest finds this by the argument's namespace and prints a failing case by its name instead
// of its raw bytes.
void PrintTo(const FindCase& c, std::ostream* os) { *os << c.what; }

class FindTable : public ::testing::TestWithParam<FindCase> {};

TEST_P(FindTable, CursorAndView) {
  const FindCase& c = GetParam();
  FindRig r;
  Put(r.Entry(c.entry), c.byte, c.stored);
  r.CursorOn(c.cursorFrom);
  if (c.viewBefore != r.s.dirs.columnView) SwitchView(r.s.edit);
  // Set after the view switch, so that the check at the end sees what the search alone did to the
  // column.
  r.s.dirs.cursorColumn = 5;
  r.Search(c.wanted);
  if (c.foundEntry == 0) {
    EXPECT_EQ(r.messages, std::vector<Message>{Message::NoMatch});
    EXPECT_EQ(r.s.dirs.CursorEntry(), c.cursorFrom);
  } else {
    EXPECT_TRUE(r.messages.empty());
    EXPECT_EQ(r.s.dirs.CursorEntry(), c.foundEntry);
  }
  EXPECT_EQ(r.s.dirs.columnView, c.viewAfter);
  EXPECT_EQ(r.s.dirs.cursorColumn, 5);  // the column stays (a Name column in both views)
}

// The byte where a match starts decides the view. QX at 77 brings up the main view although it
// runs on into 78; at 78 it keeps either view although it reaches 79; Q at 79 brings up the other.
// A match across two lines belongs to the line it starts in, so the last case lands on entry 3.
const FindCase kFindCases[] = {
    {"LowerFindsUpper", 5, el::kName, "SMITH", "smith", 1, 0, 5, 0},
    {"AccentFoldsToCapital", 6, el::kName, "\x90T\x90", "\x82t\x82", 1, 0, 6, 0},
    {"CursorEntryItselfIsSkipped", 3, el::kName, "HERE", "here", 3, 0, 0, 0},
    {"From199OnlyEntry200", 200, el::kName, "LAST", "last", 199, 0, 200, 0},
    {"NumberShowsMainView", 9, el::kNumber + 10, "4242", "4242", 1, 1, 9, 0},
    {"ScriptByte77ShowsMainView", 9, 77, "QX", "qx", 1, 1, 9, 0},
    {"ScriptByte78KeepsOtherView", 9, 78, "QX", "qx", 1, 1, 9, 1},
    {"ScriptByte78KeepsMainView", 9, 78, "QX", "qx", 1, 0, 9, 0},
    {"ScriptByte79ShowsOtherView", 9, 79, "Q", "q", 1, 0, 9, 1},
    {"PasswordShowsOtherView", 12, el::kPassword, "SECRET", "secret", 1, 0, 12, 1},
    {"NameKeepsOtherView", 12, el::kName + 3, "ZORRO", "zorro", 1, 1, 12, 1},
    {"NextPage", 37, el::kName, "FAR", "far", 2, 0, 37, 0},
    // The stored date number is no text: it compares as blanks.
    {"StoredDayIsBlank", 4, el::kStoredDay, "QQ", "qq", 1, 0, 0, 0},
    // The search runs over the lines end to end: blanks at the end of entry
    // 3 and the length byte and number of entry 4.
    {"MatchAcrossLines", 1, 0, "", "  \"4", 1, 0, 3, 1},
};

INSTANTIATE_TEST_SUITE_P(Find, FindTable, ::testing::ValuesIn(kFindCases),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(Find, NewPageIsDrawnAndCursorPlaced) {
  FindRig r;
  Put(r.Entry(57), el::kName, "FARAWAY");
  r.Search("faraway");
  // Ten entries to a page: five full pages make 50, which leaves entry 57 on row 7 of page 6.
  EXPECT_EQ(r.s.dirs.currentPage, 6);
  EXPECT_EQ(r.s.dirs.cursorRow, 7);
  EXPECT_NE(r.Row(4 + 7).find("FARAWAY"), std::string::npos);
  EXPECT_EQ(r.s.ui.term.screen.cursorRow, 4 + 7);
}

TEST(Find, PromptSetsTheTextAndFindAgainMovesOn) {
  FindRig r;
  Put(r.Entry(4), el::kName, "SMITH");
  Put(r.Entry(8), el::kPassword, "SMITHY");
  EXPECT_TRUE(
      r.Command([&] { DispatchCommand(r.edit, Command::FindText, 0); }, "  smith  {Enter}"));
  // The blanks around the typed word are trimmed; with them kept, SMITHY in entry 8 could not
  // match later.
  EXPECT_EQ(r.s.commands.searchText.Str(), "smith");
  EXPECT_EQ(r.s.dirs.CursorEntry(), 4);
  EXPECT_EQ(r.s.screen.helpTopic, Topic::FindText);
  EXPECT_FALSE(WindowShown(*r.s.screen.findTextWindow));
  DispatchCommand(r.edit, Command::FindAgain, 0);
  EXPECT_EQ(r.s.dirs.CursorEntry(), 8);
  EXPECT_EQ(r.s.screen.helpTopic, Topic::FindAgain);
  // Entry 4 still matches, but the search does not wrap round past the last entry, and a failed
  // one leaves the cursor alone.
  DispatchCommand(r.edit, Command::FindAgain, 0);
  EXPECT_EQ(r.messages, std::vector<Message>{Message::NoMatch});
  EXPECT_EQ(r.s.dirs.CursorEntry(), 8);
}

// A paste replaces the previous text as typing does; its controls are
// dropped, so only the Enter typed after it searches.
TEST(Find, APasteIsTypedIntoThePrompt) {
  FindRig r;
  Put(r.Entry(4), el::kName, "SMITH");
  r.s.commands.searchText.Assign("jones");
  EXPECT_TRUE(r.Command([&] { FindText(r.s); }, "{Paste}smi\r\n\tth\x1b{/Paste}{Enter}"));
  // Had the pasted line break counted as Enter, the text would be smi; had the escape byte counted
  // as Esc, it would still be jones.
  EXPECT_EQ(r.s.commands.searchText.Str(), "smith");
  EXPECT_EQ(r.s.dirs.CursorEntry(), 4);
  EXPECT_EQ(r.terminal.bells, 0);
}

TEST(Find, EscKeepsThePreviousTextAndSearchesNothing) {
  FindRig r;
  Put(r.Entry(4), el::kName, "SMITH");
  r.s.commands.searchText.Assign("smith");
  EXPECT_TRUE(r.Command([&] { FindText(r.s); }, "jones{Esc}"));
  EXPECT_EQ(r.s.commands.searchText.Str(), "smith");
  EXPECT_EQ(r.s.dirs.CursorEntry(), 1);
  EXPECT_FALSE(WindowShown(*r.s.screen.findTextWindow));
  FindAgain(r.s);
  EXPECT_EQ(r.s.dirs.CursorEntry(), 4);
}

TEST(Find, EmptyTextEndsFindAndFindAgainRefuses) {
  FindRig r;
  r.s.commands.searchText.Assign("smith");
  // Ctrl-Y clears the offered text and the three blanks are trimmed to nothing. Unlike Esc, Enter
  // then stores the empty text over smith.
  EXPECT_TRUE(r.Command([&] { FindText(r.s); }, "{^Y}   {Enter}"));
  EXPECT_TRUE(r.s.commands.searchText.Empty());
  EXPECT_TRUE(r.messages.empty());
  FindAgain(r.s);
  EXPECT_EQ(r.messages, std::vector<Message>{Message::NoSearchText});
}

TEST(Find, LastEntryRefusesBothWithoutAPrompt) {
  FindRig r;
  // A search text is set so that Find Again cannot refuse for lack of one, leaving the cursor on
  // the last entry as the reason.
  r.s.commands.searchText.Assign("x");
  r.CursorOn(200);
  FindText(r.s);
  FindAgain(r.s);
  EXPECT_EQ(r.messages,
            (std::vector<Message>{Message::FindFromLastLine, Message::FindFromLastLine}));
  EXPECT_TRUE(r.terminal.input.empty());
  EXPECT_FALSE(WindowShown(*r.s.screen.findTextWindow));
}

}  // namespace
}  // namespace drx::test
