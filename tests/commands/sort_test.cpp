/*
 * Runs the marked-block sort command on a small directory and checks the resulting order, the
 * messages, the undo count and the windows left on screen. SortRig writes a directory file, loads
 * it and patches in fields afterwards; a test then marks a range, puts order characters into the
 * choice table and dispatches the command with scripted keys. Marks and choices must be set before
 * Sort, because the command reads both. Other tests call the key builder and the entry comparison
 * directly, and the last one drives RecordSort on a heap of its own.
 */
#include "commands/sort.h"

#include <algorithm>
#include <random>

#include "commands_rig.h"
#include "editor/column_maps.h"
#include "editor/marks.h"

namespace drx::test {
namespace {

// A record with a password and a last call text set afterwards.
struct Item {
  Item(std::string name = "", std::string number = "", std::int32_t baud = 2400,
       std::string script = "", std::string password = "", std::string lastCall = "")
      // clang-format off
      : name(std::move(name)), number(std::move(number)), baud(baud), script(std::move(script)),
        password(std::move(password)), lastCall(std::move(lastCall)) {}
  // clang-format on
  std::string name, number;
  std::int32_t baud;
  std::string script, password, lastCall;
};

// Entry numbers are 1-based, so entries[0] becomes entry 1. The date picture goes into the config
// before LayoutDateColumns, which takes the config as its input, and the file is loaded only after
// that. Passwords and last calls are not part of the records written, so they are copied into the
// lines once these exist.
struct SortRig : CommandsRig {
  explicit SortRig(const std::vector<Item>& entries, int rows = 25,
                   std::string_view picture = "mm-dd-yy")
      : CommandsRig(rows) {
    s.config.dateFormat.Assign(picture);
    LayoutDateColumns(editor, s.config);
    std::vector<FonRecord> records;
    for (const Item& e : entries) records.push_back(Record(e.name, e.number, e.baud, e.script));
    Write("KOLTER.FON", FonBytes(records));
    EXPECT_TRUE(Load("KOLTER.FON"));
    for (std::size_t i = 0; i < entries.size(); ++i) {
      EntryLine& line = Entry(static_cast<int>(i) + 1);
      const Item& e = entries[i];
      // The copy stops at 14 bytes here and at 10 for the last call, so a longer test value is cut
      // instead of running into the next columns. A shorter one leaves the rest of the field as
      // loaded.
      std::memcpy(&line[el::kPassword], e.password.data(),
                  std::min<std::size_t>(e.password.size(), 14));
      std::memcpy(&line[el::kLastCall], e.lastCall.data(),
                  std::min<std::size_t>(e.lastCall.size(), 10));
    }
  }
  // Order characters straight into the table; the dialog is left with F10.
  void Choose(SortRow row, char order, bool descending = false) {
    // The direction only decides which of the row's two cells gets the character; the other cell
    // is left as it was.
    SortChoiceRow& r = s.screen.sortChoices[row];
    (descending ? r.des : r.asc) = static_cast<std::uint8_t>(order);
  }
  // The default keys just leave the dialog. A block that also brings up the page or block question
  // needs its answer appended, as in "{F10}b".
  bool Sort(std::string_view keys = "{F10}") {
    return Command([this] { DispatchCommand(edit, Command::SortMarkedBlock, 0); }, keys);
  }
  std::string Password(int n) {
    std::string p(Entry(n).View(el::kPassword, el::kPasswordLen));
    // For an all-blank field find_last_not_of gives npos, and npos + 1 wraps to 0, so the result
    // is an empty string.
    return p.substr(0, p.find_last_not_of(' ') + 1);
  }
  std::string Trimmed(int n) {
    std::string p = Name(n);
    return p.substr(0, p.find_last_not_of(' ') + 1);
  }
};

// Entries 3 to 9 are sorted while 1, 2 and 10 lie outside the marks and must stay. The two
// nameless entries are told apart by password: E4 stood before E7, and afterwards E7 is at 8 and
// E4 at 9.
TEST(Sort, BlockByNameGathersEmptiesReversedAtTheEnd) {
  // clang-format off
  SortRig r({{"one"}, {"two"}, {"delta"}, {"", "", 2400, "", "E4"}, {"alpha"}, {"Charlie"},
             {"", "", 2400, "", "E7"}, {"bravo"}, {"echo"}, {"ten"}});
  // clang-format on
  r.Mark(3, 9);
  r.Choose(kSortName, '1');
  ASSERT_TRUE(r.Sort());
  std::vector<std::string> names;
  for (int n = 1; n <= 10; ++n) names.push_back(r.Trimmed(n));
  EXPECT_EQ(names, (std::vector<std::string>{"one", "two", "alpha", "bravo", "Charlie", "delta",
                                             "echo", "", "", "ten"}));
  EXPECT_EQ(r.Password(8), "E7");
  EXPECT_EQ(r.Password(9), "E4");
  for (int n = 3; n <= 9; ++n)
    EXPECT_EQ(std::string(r.Entry(n).View(el::kNumberText, 3)),
              std::to_string(n) + (n < 10 ? "  " : " "));
  EXPECT_TRUE(r.s.dirs.Current().changed);
  // The whole sort counts as one undo step, however many lines moved.
  EXPECT_EQ(r.s.dirs.Current().undoCount, 1);
  EXPECT_TRUE(r.messages.empty());
  EXPECT_FALSE(WindowShown(*r.s.screen.statusWindow));
  EXPECT_NE(r.Row(4 + 3).find("alpha"), std::string::npos);  // the page was redrawn
}

// One row of the order table: the entries, the choices per direction, and the passwords expected
// from top to bottom.
struct OrderCase {
  const char* what;
  std::vector<Item> entries;
  std::vector<std::pair<SortRow, char>> ascending, descending;
  std::vector<std::string> passwordsAfter;  // each entry is told by its password
  const char* picture;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in failures instead
// of a dump of the struct's bytes.
void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.what; }

class SortOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(SortOrder, EntriesEndInOrder) {
  const OrderCase& c = GetParam();
  SortRig r(c.entries, 25, c.picture);
  // The blocks hold at most four entries, less than a page of ten, so no page or block question
  // comes up and the default keys are enough.
  r.Mark(1, static_cast<int>(c.entries.size()));
  for (auto [row, order] : c.ascending) r.Choose(row, order);
  for (auto [row, order] : c.descending) r.Choose(row, order, true);
  ASSERT_TRUE(r.Sort());
  std::vector<std::string> passwords;
  for (int n = 1; n <= static_cast<int>(c.entries.size()); ++n) passwords.push_back(r.Password(n));
  EXPECT_EQ(passwords, c.passwordsAfter);
}

// Most rows are picked so that a simpler comparison would fail. Read from its first character,
// "1-800-201-5551" would come before 201, but its area code 800 puts it last. As left-aligned text
// 2400 would precede 300, and 5551212 would precede 911. With two-digit years 1999 would beat 2001
// in descending order. In NineThenColon the script is chosen first, yet the name leads, because
// '9' is less than ':' in ASCII.
const OrderCase kOrderCases[] = {
    {"AreaCode",
     {{"x", "212-555-1212", 2400, "", "B"},
      {"y", "201-555-1212", 2400, "", "A"},
      {"z", "1-800-201-5551", 2400, "", "C"}},
     {{kSortAreaCode, '1'}},
     {},
     {"A", "B", "C"},
     "mm-dd-yy"},
    {"NumberRightAligned",
     {{"x", "5551212", 2400, "", "B"}, {"y", "911", 2400, "", "A"}},
     {{kSortNumber, '1'}},
     {},
     {"A", "B"},
     "mm-dd-yy"},
    {"BaudByValue",
     {{"x", "", 9600, "", "C"}, {"y", "", 300, "", "A"}, {"z", "", 2400, "", "B"}},
     {{kSortBaud, '1'}},
     {},
     {"A", "B", "C"},
     "mm-dd-yy"},
    {"LastCallDescending",
     {{"a", "", 2400, "", "C", "06-15-88"},
      {"b", "", 2400, "", "A", "12-31-89"},
      {"c", "", 2400, "", "B", "01-01-89"}},
     {},
     {{kSortLastCall, '1'}},
     {"A", "B", "C"},
     "mm-dd-yy"},
    {"LastCallFourDigitYear",
     {{"a", "", 2400, "", "B", "01.02.2001"},
      {"b", "", 2400, "", "C", "31.12.1999"},
      {"c", "", 2400, "", "A", "15.03.2001"}},
     {},
     {{kSortLastCall, '1'}},
     {"A", "B", "C"},
     "dd.mm.yyyy"},
    // Order characters need not follow each other.
    {"ThreeThenSeven",
     {{"bob", "", 9600, "", "D"},
      {"al", "", 9600, "", "B"},
      {"bob", "", 300, "", "C"},
      {"al", "", 300, "", "A"}},
     {{kSortName, '3'}, {kSortBaud, '7'}},
     {},
     {"A", "B", "C", "D"},
     "mm-dd-yy"},
    {"NineThenColon",
     // clang-format off
     {{"bob", "", 2400, "Z.SCR", "D"}, {"al", "", 2400, "B.SCR", "B"},
      {"bob", "", 2400, "A.SCR", "C"}, {"al", "", 2400, "A.SCR", "A"}},
     {{kSortScript, ':'}, {kSortName, '9'}}, {}, {"A", "B", "C", "D"}, "mm-dd-yy"},
    // clang-format on
    {"ShorterNameFirstBlanksBeforeLetters",
     {{"ABC", "", 2400, "", "C"}, {"AB", "", 2400, "", "B"}, {"A B", "", 2400, "", "A"}},
     {{kSortName, '1'}},
     {},
     {"A", "B", "C"},
     "mm-dd-yy"},
};

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Sort, SortOrder, ::testing::ValuesIn(kOrderCases),
                         [](const auto& info) { return std::string(info.param.what); });

// Keys come out by ascending order character, here '2', '5', '9', ':', not in the order of the
// Choose calls. Each is a first and last column, both inclusive, with its own direction. Last Call
// alone yields three keys, so the key count can exceed the number of chosen rows.
TEST(Sort, KeysFollowTheOrderCharacters) {
  SortRig r({{"a"}});
  r.Choose(kSortScript, ':');
  r.Choose(kSortName, '9', true);
  r.Choose(kSortLastCall, '2');
  r.Choose(kSortExchange, '5', true);
  ASSERT_TRUE(r.Command([&] { EXPECT_TRUE(BuildSortKeys(r.s)); }, "{F10}"));
  std::vector<std::tuple<int, int, bool>> keys;
  for (int k = 0; k < r.s.commands.sortKeyCount; ++k)
    keys.emplace_back(r.s.commands.sortKeys[k].first, r.s.commands.sortKeys[k].last,
                      r.s.commands.sortKeys[k].descending);
  // Last Call under mm-dd-yy: year 97-98, month 91-92, day 94-95.
  EXPECT_EQ(keys, (std::vector<std::tuple<int, int, bool>>{{97, 98, false},
                                                           {91, 92, false},
                                                           {94, 95, false},
                                                           {41, 43, true},
                                                           {1, 27, true},
                                                           {62, 73, false}}));
  EXPECT_FALSE(WindowShown(*r.s.screen.sortFieldsWindow));
}

TEST(Sort, CaseOfLettersDoesNotCount) {
  SortRig r({{"bob"}, {"Bob"}, {"BOB"}, {"bobby"}});
  r.Choose(kSortName, '1');
  ASSERT_TRUE(r.Command([&] { BuildSortKeys(r.s); }, "{F10}"));
  // Pairs with x equal to y are included: an entry must not be less than itself, nor may equal
  // entries be less in either direction, as a strict ordering demands. The keys are still in the
  // state from the BuildSortKeys call above.
  for (int x = 1; x <= 3; ++x)
    for (int y = 1; y <= 3; ++y) EXPECT_FALSE(EntryLess(r.s, x, y)) << x << " " << y;
  EXPECT_TRUE(EntryLess(r.s, 2, 4));
  EXPECT_FALSE(EntryLess(r.s, 4, 2));
}

// With 25 rows a page holds ten entries. 11..30 is exactly two pages and is asked about; 11..20 is
// a single page, so both answers would mean the same; 12..30 does not start on a page boundary.
// With 50 rows, dropping the last line of 21..60 is enough to make the question go away.
TEST(Sort, PageOrBlockQuestionOnlyForWholePages) {
  struct Row {
    int rows, first, last;
    bool asked;
  } rows[] = {{50, 21, 60, true},
              {50, 21, 59, false},
              {25, 11, 20, false},
              {25, 11, 30, true},
              {25, 12, 30, false}};
  for (const Row& row : rows) {
    SortRig r({{"a"}}, row.rows);
    r.Mark(row.first, row.last);
    r.Choose(kSortName, '1');
    r.Sort(row.asked ? "{F10}b" : "{F10}");
    EXPECT_EQ(r.asked == std::vector<std::string>{"page or block"}, row.asked)
        << row.rows << " rows, " << row.first << ".." << row.last;
    // No key may be left over, which shows that the "b" was really taken by the question.
    EXPECT_TRUE(r.terminal.input.empty());
  }
}

TEST(Sort, PageByPageSortsEachPageOnItsOwn) {
  std::vector<Item> entries;
  // Names run downwards from 'y' at n = 1 to 'f' at n = 20, so each page starts out in reverse.
  // Sorting the block as a whole would put "f" first, which tells the two answers apart.
  for (int n = 1; n <= 20; ++n) entries.push_back({std::string(1, static_cast<char>('z' - n))});
  SortRig r(entries);
  r.Mark(1, 20);
  r.Choose(kSortName, '1');
  ASSERT_TRUE(r.Sort("{F10}p"));
  EXPECT_EQ(r.Trimmed(1), "p");  // the least of page 1 (entries 1..10 hold y..p)
  EXPECT_EQ(r.Trimmed(10), "y");
  EXPECT_EQ(r.Trimmed(11), "f");  // page 2 holds o..f
  EXPECT_EQ(r.Trimmed(20), "o");
}

// The marks cover two whole pages so that the question appears; F10 leaves the dialog and Esc then
// answers the question. Sort must still return true, with no undo step recorded.
TEST(Sort, EscAtThePageOrBlockQuestionChangesNothing) {
  SortRig r({{"b"}, {"a"}});
  r.Mark(1, 20);
  r.Choose(kSortName, '1');
  const auto before = r.s.dirs.Current().lines;
  EXPECT_TRUE(r.Sort("{F10}{Esc}"));
  EXPECT_TRUE(SameLines(r.s.dirs.Current().lines, before));
  EXPECT_FALSE(r.s.dirs.Current().changed);
  EXPECT_EQ(r.s.dirs.Current().undoCount, 0);
}

// The first two rows supply no keys, because those refusals come before the dialog waits for
// input. The other two get as far as the dialog: F10 with no field chosen gives a message, while
// Esc leaves silently.
TEST(Sort, RefusalsChangeNothing) {
  struct Row {
    const char* what;
    int first, last;  // 0: no marks
    bool choose;
    const char* keys;
    std::vector<Message> messages;
  } rows[] = {
      {"marks off", 0, 0, true, "", {Message::NoMarks}},
      {"one line", 4, 4, true, "", {Message::NoMarkedBlock}},
      {"no field", 1, 5, false, "{F10}", {Message::NothingToDo}},
      {"Esc in the dialog", 1, 5, true, "{Esc}", {}},
  };
  for (const Row& row : rows) {
    SortRig r({{"b"}, {"a"}});
    if (row.first) r.Mark(row.first, row.last);
    if (row.choose) r.Choose(kSortName, '1');
    const auto before = r.s.dirs.Current().lines;
    r.Sort(row.keys);
    EXPECT_EQ(r.messages, row.messages) << row.what;
    EXPECT_TRUE(SameLines(r.s.dirs.Current().lines, before)) << row.what;
    EXPECT_FALSE(r.s.dirs.Current().changed) << row.what;
    EXPECT_EQ(r.s.dirs.Current().undoCount, 0) << row.what;
    EXPECT_TRUE(r.terminal.input.empty()) << row.what;
    EXPECT_FALSE(WindowShown(*r.s.screen.sortFieldsWindow)) << row.what;
  }
}

// With no named entry to order, the reversal of the empties still takes place and still counts as
// a change.
TEST(Sort, AllEmptyBlockIsReversedAndChanged) {
  SortRig r({{"", "", 2400, "", "P1"}, {"", "", 2400, "", "P2"}, {"", "", 2400, "", "P3"}});
  r.Mark(1, 3);
  r.Choose(kSortName, '1');
  ASSERT_TRUE(r.Sort());
  EXPECT_EQ(r.Password(1), "P3");
  EXPECT_EQ(r.Password(3), "P1");
  EXPECT_TRUE(r.s.dirs.Current().changed);
}

TEST(Sort, RandomDirectoryMatchesAReferenceOrder) {
  // The fixed seed gives the same directory on every run, since the output of mt19937 is laid down
  // by the standard.
  std::mt19937 random(20260101);
  auto pick = [&](std::string_view chars, int length) {
    std::string out;
    for (int i = 0; i < length; ++i) out += chars[random() % chars.size()];
    return out;
  };
  const std::int32_t rates[] = {300, 1200, 2400, 9600, 19200};
  std::vector<Item> entries;
  // The braces matter: a braced list is evaluated left to right, so the random draws happen in a
  // fixed order. Numbers all have seven digits, so comparing them as text agrees with comparing
  // them right-aligned.
  for (int n = 0; n < 200; ++n)
    entries.push_back({pick("abAB ", 1 + static_cast<int>(random() % 3)), pick("0123456789", 7),
                       rates[random() % 5], "", "", ""});
  SortRig r(entries);
  r.Mark(1, 200);
  r.Choose(kSortName, '1');
  r.Choose(kSortBaud, '2', true);
  r.Choose(kSortNumber, '3');
  // 200 entries fill whole pages, so the question comes up and "b" asks for one sort over the
  // block.
  ASSERT_TRUE(r.Sort("{F10}b"));

  // What each entry is compared by: the name upper-cased and padded, the
  // rate (larger first), the number. None of the names is empty.
  using Key = std::tuple<std::string, std::int32_t, std::string>;
  auto keyOf = [](const Item& e) {
    std::string name = e.name;
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    name.resize(27, ' ');
    // Negating the rate turns larger first into ascending order: -19200 comes before -300, and the
    // tuple can be compared as it stands.
    return Key{name, -e.baud, e.number};
  };
  std::vector<Key> expected;
  for (const Item& e : entries) expected.push_back(keyOf(e));
  std::sort(expected.begin(), expected.end());
  // Keys are compared rather than lines, so entries that tie, such as "ab" and "AB" with the same
  // rate and number, may end in either order.
  std::vector<Key> actual;
  for (int n = 1; n <= 200; ++n) {
    const EntryLine& line = r.Entry(n);
    Item e;
    e.name = std::string(line.View(el::kName, el::kNameLen));
    e.baud = std::stoi(std::string(line.View(el::kBaud, el::kBaudLen)));
    std::string number(line.View(el::kNumber, el::kNumberLen));
    // The number is right-aligned in its field, so the leading blanks are dropped. An all-blank
    // field would make substr throw, but every number here has digits.
    e.number = number.substr(number.find_first_not_of(' '));
    actual.push_back(keyOf(e));
  }
  EXPECT_EQ(actual, expected);
}

TEST(Sort, NoHeapForTheTableGivesNotEnoughMemory) {
  SortRig r({{"b"}, {"a"}, {"c"}});
  r.Mark(1, 3);
  r.Choose(kSortName, '1');
  // Takes all but about 8 KB of the largest free block, too little for the sort's table. The
  // filler must be released before the heap is checked at the end.
  void* filler = r.s.heap.Allocate(r.s.heap.MaxAvail() - 8 * 1024);
  ASSERT_NE(filler, nullptr);
  ASSERT_TRUE(r.Sort());
  EXPECT_EQ(r.messages, std::vector<Message>{Message::NotEnoughMemory});
  EXPECT_EQ(r.Trimmed(1), "b");
  EXPECT_FALSE(WindowShown(*r.s.screen.statusWindow));
  r.s.heap.Release(filler);
  EXPECT_TRUE(r.s.heap.CheckConsistent());
}

TEST(Sort, UndoBringsTheBlockBack) {
  SortRig r({{"c"}, {"a"}, {"b"}});
  r.Mark(1, 3);
  r.Choose(kSortName, '1');
  const auto before = r.s.dirs.Current().lines;
  ASSERT_TRUE(r.Sort());
  // The command is finished before the undo, so that UndoLast acts on a completed step.
  FinishCommand(r.s.edit);
  ASSERT_EQ(r.Trimmed(1), "a");
  UndoLast(r.s.edit);
  EXPECT_TRUE(SameLines(r.s.dirs.Current().lines, before));
  EXPECT_FALSE(r.s.dirs.Current().changed);
}

// Status 0 is success, 1 is too little heap and 2 is a count of items that differs from the one
// announced. On a mismatch no item is handed out, whether there was one too many or one too few.
TEST(RecordSort, StatusAndItems) {
  Heap heap(64 * 1024);
  const std::size_t free = heap.MemAvail();
  std::vector<std::uint16_t> taken;
  auto run = [&](int announced, int handed) {
    taken.clear();
    int next = 0;
    return RecordSort(
        heap, announced,
        [&](std::uint16_t& item) {
          if (next >= handed) return false;
          // Items come in falling order, 100, 99, 98 and so on, so a correct result is the exact
          // reverse of the input.
          item = static_cast<std::uint16_t>(100 - next++);
          return true;
        },
        [](std::uint16_t a, std::uint16_t b) { return a < b; },
        [&](std::uint16_t item) { taken.push_back(item); });
  };
  EXPECT_EQ(run(5, 5), 0);
  EXPECT_EQ(taken, (std::vector<std::uint16_t>{96, 97, 98, 99, 100}));
  EXPECT_EQ(run(5, 6), 2);
  EXPECT_TRUE(taken.empty());
  EXPECT_EQ(run(5, 4), 2);
  EXPECT_TRUE(taken.empty());
  // Checked after one good and two failed runs, so the failing paths must give their memory back
  // too.
  EXPECT_EQ(heap.MemAvail(), free);

  Heap small(8 * 1024);
  // The source has no items although two are announced, which would otherwise be status 2. Getting
  // 1 shows that the heap is checked before the count.
  EXPECT_EQ(RecordSort(
                small, 2, [](std::uint16_t&) { return false; },
                [](std::uint16_t, std::uint16_t) { return false; }, [](std::uint16_t) {}),
            1);
}

}  // namespace
}  // namespace drx::test
