/*
 * Drives two loaded directories through the main loop: loading a second file, keeping or
 * abandoning the first, switching, quitting and exiting. The tests type command letters as key
 * scripts against a fake host and then compare what is left: which file sits in which slot, the
 * questions asked, the messages shown and the files on disk. A script is split into steps so that
 * a check can look at the state between keys, and the lists of questions and messages grow across
 * steps. Slots matter as well as names: the first slot must be filled whenever a single directory
 * is left.
 */
#include "commands/directories.h"

#include <filesystem>

#include "commands/save.h"

#include "commands_rig.h"

namespace drx::test {
namespace {

// Thirty records fill three pages of ten. The number in each name tells which page is on screen:
// entry 11 is the first of page 2.
std::vector<FonRecord> Named(const std::string& prefix) {
  std::vector<FonRecord> records;
  for (int n = 1; n <= 30; ++n) records.push_back(Record(prefix + std::to_string(n), "555-0000"));
  return records;
}

// Starts with KOLTER.FON in the first slot, the second slot empty and two more files on disk. The
// load is checked with EXPECT because an ASSERT cannot return out of a constructor.
struct TwoRig : CommandsRig {
  explicit TwoRig(std::size_t heapBytes = Heap::kDefaultCapacity) : CommandsRig(25, heapBytes) {
    Write("KOLTER.FON", FonBytes(Named("ALPHA ")));
    Write("SECOND.FON", FonBytes(Named("BRAVO ")));
    Write("THIRD.FON", FonBytes(Named("CHARLIE ")));
    EXPECT_TRUE(Load("KOLTER.FON"));
  }
  // Needs a current directory; the two slots may be empty and go through Slot, which gives "-" for
  // null.
  std::string Current() const { return s.dirs.currentFon->fullName.Str(); }
  std::string Slot(const FonBuffer* fon) const { return fon ? fon->fullName.Str() : "-"; }
  std::string First() const { return Slot(s.dirs.firstFon); }
  std::string Second() const { return Slot(s.dirs.secondFon); }
  // Searches the whole screen, so callers end a numbered name with a space: "ALPHA 1 " does not
  // match "ALPHA 10" or "ALPHA 11".
  bool Shows(const std::string& text) const {
    for (int row = 1; row <= s.ui.term.screen.Rows(); ++row)
      if (Row(row).find(text) != std::string::npos) return true;
    return false;
  }
};

// Everything a switch has to bring back for a directory, compared as one value.
struct Place {
  int page, row, column, view;
  bool marksOn;
  int markStart, markEnd, undoCount;
  bool operator==(const Place&) const = default;
};
// Lets a failed comparison print the fields instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Place& p) {
  return os << "page " << p.page << " row " << p.row << " column " << p.column << " view " << p.view
            << " marks " << p.marksOn << " " << p.markStart << ".." << p.markEnd << " undo "
            << p.undoCount;
}
// Page, cursor and column view exist once in the directory state, shared by both slots, while
// marks and undo count belong to the buffer. The first four therefore come back after a switch
// only if they were put away for the directory being left.
Place Here(const CommandsContext& s) {
  const FonBuffer& f = *s.dirs.currentFon;
  return {s.dirs.currentPage, s.dirs.cursorRow, s.dirs.cursorColumn, s.dirs.columnView,
          f.marksOn,          f.markStart,      f.markEnd,           f.undoCount};
}

TEST(TwoDirectories, EachComesBackWhereItWasAfterSwitch) {
  TwoRig r;
  Place first{}, second{};
  r.Script({
      // Page 2, row 4, a column of the other view, marks 13..14 cleared.
      {"{PgDn}{Down}{Down}{Tab}O{F3}{Down}{F4}C", [&] { first = Here(r.s); }},
      {"LSECOND{Enter}y",
       [&] {
         EXPECT_EQ(r.Current(), "SECOND.FON");
         EXPECT_EQ(r.Second(), "SECOND.FON");
         EXPECT_EQ(r.First(), "KOLTER.FON");
         EXPECT_EQ(r.asked, std::vector<std::string>{"keep"});
         EXPECT_TRUE(r.Shows("BRAVO 1 "));
       }},
      {"{Down}{Down}{Down}{Down}O{Right}{F6}", [&] { second = Here(r.s); }},
      {"W",
       [&] {
         EXPECT_EQ(r.Current(), "KOLTER.FON");
         EXPECT_EQ(Here(r.s), first);
         // ALPHA 11 is on page 2 only, so finding it shows the page was redrawn, not just its
         // number restored.
         EXPECT_TRUE(r.Shows("ALPHA 11 "));
       }},
      {"W",
       [&] {
         EXPECT_EQ(r.Current(), "SECOND.FON");
         EXPECT_EQ(Here(r.s), second);
       }},
  });
  // {PgDn} and two {Down} reach page 2, row 3, which is entry 13; {F3} starts the marks there. One
  // more {Down} gives row 4, entry 14, where {F4} ends them, and C leaves one undo step. The
  // column is compared with itself here; its return is covered by the comparison after the first
  // W.
  EXPECT_EQ(first, (Place{2, 4, first.column, 1, true, 13, 14, 1}));
  // The second directory ends in the other column view than the first, so a view carried over by a
  // switch would fail the comparisons above.
  EXPECT_EQ(second.view, 0);
  // The end mark goes to 200 although the file has only 30 named records.
  EXPECT_EQ(second.markEnd, 200);
  EXPECT_TRUE(r.messages.empty());
}

TEST(TwoDirectories, AbandonReplacesTheCurrentOneSavingOnlyWhenChanged) {
  struct Row {
    bool change;
    const char* answers;  // after the Keep question's N
    std::vector<std::string> asked;
    bool saved;
  } rows[] = {
      {false, "", {"keep"}, false},
      {true, "n", {"keep", "save"}, false},
      {true, "y", {"keep", "save"}, true},
  };
  for (const Row& row : rows) {
    TwoRig r;
    const std::string before = r.Read("KOLTER.FON");
    // The n after {Enter} answers Keep. With a change, row.answers then goes to the save question:
    // "CLSECOND{Enter}ny" abandons KOLTER but saves it first.
    r.Script({{std::string(row.change ? "C" : "") + "LSECOND{Enter}n" + row.answers, nullptr}});
    EXPECT_EQ(r.asked, row.asked);
    // The new file takes over the abandoned one's slot, so the second slot stays empty.
    EXPECT_EQ(r.First(), "SECOND.FON");
    EXPECT_EQ(r.Second(), "-");
    EXPECT_EQ(r.Current(), "SECOND.FON");
    EXPECT_EQ(r.Read("KOLTER.FON") != before, row.saved);
    // The backup appears only when a save replaced the file, so it must agree with the change in
    // KOLTER.FON.
    EXPECT_EQ(r.Exists("KOLTER.BAQ"), row.saved);
    EXPECT_TRUE(r.Shows("BRAVO 1 "));
  }
}

TEST(TwoDirectories, ThirdFileWithBothKeptGivesBothKept) {
  TwoRig r;
  // The first y keeps KOLTER while SECOND loads, and W goes back to KOLTER. The last two keep
  // KOLTER and then SECOND, which leaves THIRD no slot.
  r.Script({{"LSECOND{Enter}yWLTHIRD{Enter}yy", nullptr}});
  EXPECT_EQ(r.messages, std::vector<Message>{Message::BothKept});
  EXPECT_EQ(r.asked, (std::vector<std::string>{"keep", "keep", "keep"}));
  EXPECT_EQ(r.Current(), "SECOND.FON");  // the other one, shown and asked about
  EXPECT_EQ(r.First(), "KOLTER.FON");
  EXPECT_EQ(r.Second(), "SECOND.FON");
}

TEST(TwoDirectories, KeepingTheCurrentOneReplacesTheOther) {
  TwoRig r;
  // Change SECOND, go back to KOLTER, load THIRD keeping KOLTER: SECOND is
  // shown, abandoned and saved first.
  r.Script({{"LSECOND{Enter}yCWLTHIRD{Enter}yny", nullptr}});
  // The first "keep" comes from loading SECOND; the next two are for KOLTER (y) and SECOND (n),
  // and the final y saves SECOND's change.
  EXPECT_EQ(r.asked, (std::vector<std::string>{"keep", "keep", "keep", "save"}));
  EXPECT_TRUE(r.messages.empty());
  EXPECT_EQ(r.First(), "KOLTER.FON");
  EXPECT_EQ(r.Second(), "THIRD.FON");
  EXPECT_EQ(r.Current(), "THIRD.FON");
  EXPECT_TRUE(r.Exists("SECOND.BAQ"));
}

TEST(TwoDirectories, FileLoadedInTheOtherSlotGivesAlreadyLoaded) {
  TwoRig r;
  r.Script({{"LSECOND{Enter}yLKOLTER{Enter}n",
             [&] {
               EXPECT_EQ(r.messages, std::vector<Message>{Message::AlreadyLoaded});
               EXPECT_EQ(r.Current(), "SECOND.FON");
               EXPECT_EQ(r.First(), "KOLTER.FON");
             }},
            // A file can be loaded again over itself.
            {"LSECOND{Enter}n", [&] {
               // The list still holds just the message from the step before: loading SECOND over
               // itself added none.
               EXPECT_EQ(r.messages, std::vector<Message>{Message::AlreadyLoaded});
               EXPECT_EQ(r.Second(), "SECOND.FON");
             }}});
}

// Two names of one file are one directory, after a save as before it: the
// save puts a new file in place of the old one, and the duplicate test must
// know the new one.
TEST(TwoDirectories, TheOtherSlotsFileGivesAlreadyLoadedAfterItWasSaved) {
  struct Row {
    const char* what;
    std::string loaded, again;  // "@" stands for the folder's absolute name
  } rows[] = {
      {"relative, then absolute", "A.FON", "@/A"},
      {"absolute, then relative", "@/A.FON", "A"},
      {"through a link, then its file", "LINK.FON", "A"},
      {"its file, then through a link", "A.FON", "LINK"},
      {"through a link, then another", "LINK.FON", "@/OTHER"},
  };
  for (const Row& row : rows) {
    // The file with several names is saved once from each slot, with B.FON in the other, because
    // the duplicate test must work in both directions.
    for (const bool savedFirst : {true, false}) {
      SCOPED_TRACE(std::string(row.what) +
                   (savedFirst ? ", first slot saved" : ", second slot saved"));
      CommandsRig r;
      auto name = [&](const std::string& n) {
        // "@/A" becomes the folder's path followed by "/A"; a name without "@" stays relative.
        return n[0] == '@' ? r.host.dir.str() + n.substr(1) : n;
      };
      r.Write("A.FON", FonBytes(Named("ALPHA ")));
      r.Write("B.FON", FonBytes(Named("BRAVO ")));
      std::filesystem::create_symlink("A.FON", r.host.dir.path() / "LINK.FON");
      // OTHER leads to LINK and LINK to A, so the last row needs two links followed to reach the
      // same file.
      std::filesystem::create_symlink("LINK.FON", r.host.dir.path() / "OTHER.FON");
      ASSERT_TRUE(r.Load(name(savedFirst ? row.loaded : "B.FON")));
      ASSERT_TRUE(r.LoadSecond(name(savedFirst ? "B.FON" : row.loaded)));
      FonBuffer* saved = savedFirst ? r.s.dirs.firstFon : r.s.dirs.secondFon;
      FonBuffer* other = savedFirst ? r.s.dirs.secondFon : r.s.dirs.firstFon;
      // SaveDirectory and Entry work on the current directory, so the slot to be saved is made
      // current first.
      r.s.dirs.currentFon = saved;
      r.Entry(1)[el::kName] = 'Z';
      SetChanged(*saved);
      ASSERT_TRUE(SaveDirectory(r.s));
      // In the file the name's text begins one byte into its field, unlike in the entry in memory;
      // hence the + 1.
      ASSERT_EQ(r.Read("LINK.FON").substr(rec::kName + 1, 1), "Z");

      r.s.dirs.currentFon = other;
      // The load is aimed at the slot holding B.FON. It must be refused with B.FON still loaded
      // there and current, which the checks below confirm.
      EXPECT_FALSE(LoadDirectory(r.s.load, name(row.again), !savedFirst));
      EXPECT_EQ(r.messages, std::vector<Message>{Message::AlreadyLoaded});
      EXPECT_EQ(r.s.dirs.currentFon, other);
      EXPECT_EQ(std::string(r.Name(1).substr(0, 6)), "BRAVO ");
    }
  }
}

// The file-name prompt shows a folder that code page 437 cannot spell with
// "?" for what it lacks, and means that folder as long as it is kept.
TEST(TwoDirectories, TheFileNamePromptKeepsAFolderItCannotSpell) {
  // Eight letters in sixteen UTF-8 bytes. The prompt is expected to show eight question marks, one
  // for a letter and not one for a byte.
  const std::string cyr =
      "\xD0\x97\xD0\xB0\xD0\xB3\xD1\x80\xD1\x83\xD0\xB7\xD0\xBA\xD0\xB8";  // Загрузки
  struct Row {
    const char* keys;    // after L
    const char* loaded;  // entry 1's name then; the current directory's own when unchanged
    std::vector<Message> messages;
  } rows[] = {
      {"{Enter}n", "ALPHA 1", {}},                                      // loaded again over itself
      {"{End}{Bksp}{Bksp}{Bksp}{Bksp}{Bksp}B{Enter}y", "BRAVO 1", {}},  // its folder kept
      {"{End}{Bksp}{Bksp}{Bksp}{Bksp}{Bksp}b.fon{Enter}y", "BRAVO 1", {}},  // typed in either case
      {"{Enter}y", "ALPHA 1", {Message::AlreadyLoaded}},  // the same file beside itself
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.keys);
    CommandsRig r;
    r.Write(cyr + "/A.FON", FonBytes(Named("ALPHA ")));
    r.Write(cyr + "/B.FON", FonBytes(Named("BRAVO ")));
    ASSERT_TRUE(r.Load(r.host.dir.str() + "/" + cyr + "/A.FON"));
    const std::string shown = r.host.dir.str() + "/" + std::string(8, '?') + "/A.FON";
    // L stands alone in its step so that the check runs while the prompt is still open.
    r.Script({{"L",
               [&] {
                 bool found = false;
                 for (int n = 1; n <= r.s.ui.term.screen.Rows(); ++n)
                   found |= r.Row(n).find(shown) != std::string::npos;
                 EXPECT_TRUE(found) << "the prompt does not show " << shown;
               }},
              {row.keys, nullptr}});
    EXPECT_EQ(r.messages, row.messages);
    EXPECT_EQ(r.Name(1).substr(0, 7), row.loaded);
  }
}

TEST(TwoDirectories, FailedLoadIntoTheEmptySlotKeepsTheFirstWhereItWas) {
  TwoRig r;
  Place before{};
  r.Script({{"{PgDn}{Down}", [&] { before = Here(r.s); }},
            {"LNOSUCH{Enter}y",
             [&] {
               EXPECT_EQ(r.messages, std::vector<Message>{Message::FonNotFound});
               EXPECT_EQ(r.Current(), "KOLTER.FON");
               EXPECT_EQ(r.Second(), "-");
               EXPECT_EQ(Here(r.s), before);
             }},
            {"W", nullptr}});
  EXPECT_EQ(r.messages, (std::vector<Message>{Message::FonNotFound, Message::OnlyOneFon}));
}

// The first directory's backups fill a small heap; loading a second one
// beside it gives up as many of the oldest as the new directory needs. The
// Undo row shows what is left when the first is current again: after a
// sWitch, or at once when the load failed after all (a read error).
TEST(TwoDirectories, ASecondLoadTakesRoomFromTheKeptDirectorysBackups) {
  for (const bool readFails : {false, true}) {
    SCOPED_TRACE(readFails ? "read error" : "loaded");
    // Room for two directory buffers and about 60000 bytes. KOLTER takes one buffer, so once its
    // backups outgrow the extra bytes they eat into the room SECOND needs.
    TwoRig r(2 * sizeof(FonBuffer) + 60000);
    FonBuffer* first = r.s.dirs.firstFon;
    // Five columns fit a count of two digits: 12 reads "(12) ". The comparison relies on the count
    // being between 10 and 99.
    const auto undoShown = [&r] { return r.Row(21).substr(69, 5); };
    const auto undoCount = [&] { return "(" + std::to_string(first->undoCount) + ") "; };
    std::string clears;
    for (int i = 0; i < 60; ++i) clears += "C{Down}";
    int before = 0;
    r.Script({{clears,
               [&] {
                 before = first->undoCount;
                 // Proves the heap is really short; otherwise the load would need no backups and
                 // the test would show nothing. A failure here leaves only this check, not the
                 // whole test.
                 ASSERT_LT(r.host.heap.MaxAvail(), sizeof(FonBuffer));
                 // Set after KOLTER was read, so the error hits the load of SECOND.
                 if (readFails) r.disk.FailCall(FileOp::Read, EIO);
               }},
              {"LSECOND{Enter}y",
               [&] {
                 EXPECT_EQ(r.messages, readFails ? std::vector<Message>{Message::FonReadFailed}
                                                 : std::vector<Message>{});
                 EXPECT_GT(first->undoCount, 0);
                 // Some backups went and some stayed: the load takes what it needs and does not
                 // empty the history.
                 EXPECT_LT(first->undoCount, before);
                 if (readFails) {
                   EXPECT_EQ(r.Current(), "KOLTER.FON");
                   EXPECT_EQ(r.Second(), "-");
                   EXPECT_EQ(undoShown(), undoCount());
                 } else {
                   EXPECT_EQ(r.Current(), "SECOND.FON");
                   EXPECT_EQ(r.Second(), "SECOND.FON");
                   EXPECT_TRUE(r.Shows("BRAVO 1"));
                   // SECOND has nothing to undo yet, so KOLTER's count must be gone from the row.
                   EXPECT_EQ(undoShown(), "     ");
                 }
               }},
              {readFails ? "" : "W",
               [&] {
                 EXPECT_EQ(r.Current(), "KOLTER.FON");
                 EXPECT_EQ(undoShown(), undoCount());
               }},
              {"{^U}", [&] { EXPECT_EQ(undoShown(), undoCount()); }}});
    EXPECT_TRUE(r.host.heap.CheckConsistent());
  }
}

TEST(TwoDirectories, EscAtTheFileNameOrTheKeepQuestionChangesNothing) {
  for (const char* keys : {"L{Esc}", "L{^Y}{Enter}", "LSECOND{Enter}{Esc}"}) {
    TwoRig r;
    r.Script({{keys, nullptr}});
    EXPECT_EQ(r.Current(), "KOLTER.FON") << keys;
    EXPECT_EQ(r.Second(), "-") << keys;
    EXPECT_TRUE(r.messages.empty()) << keys;
    // The prompt shares one line editor with the rest of the program, so its own width and
    // upper-case rule must be undone however it is left.
    EXPECT_EQ(r.s.ui.toolkit.lineEditor.fieldWidth, LineEditorSettings{}.fieldWidth) << keys;
    EXPECT_FALSE(r.s.ui.toolkit.lineEditor.upperCase) << keys;
  }
}

// A paste into the file-name prompt is typed under its rules (upper case,
// controls dropped, so its Enter accepts nothing); a paste at the keep
// question answers nothing: one beep, and the question waits on.
TEST(TwoDirectories, APasteIsTypedAtTheFileNameAndRefusedAtTheQuestion) {
  {
    TwoRig r;
    // The return, the whole escape sequence and the line feed are dropped and the letters raised,
    // leaving SECOND. The {Enter} typed after the paste is what accepts it.
    r.Keys("L{Paste}sec\r\x1b[Aond\n{/Paste}{Enter}y");
    EXPECT_EQ(r.Current(), "SECOND.FON");
    EXPECT_EQ(r.First(), "KOLTER.FON");
    EXPECT_EQ(r.terminal.bells, 0);
  }
  {
    TwoRig r;
    // The pasted text starts with y, which typed by hand would have answered Keep.
    r.Script({{"LSECOND{Enter}{Paste}yes{/Paste}",
               [&] {
                 EXPECT_TRUE(WindowShown(*r.s.screen.keepWindow));  // still asking
                 EXPECT_EQ(r.terminal.bells, 1);
                 EXPECT_EQ(r.Current(), "KOLTER.FON");
               }},
              {"y", nullptr}});
    EXPECT_EQ(r.Current(), "SECOND.FON");
    EXPECT_EQ(r.terminal.bells, 1);
  }
}

TEST(TwoDirectories, QuitFromEitherSlot) {
  {
    TwoRig r;
    r.Script({{"LSECOND{Enter}yQy", nullptr}});
    EXPECT_EQ(r.Current(), "KOLTER.FON");
    EXPECT_EQ(r.First(), "KOLTER.FON");
    EXPECT_EQ(r.Second(), "-");
    EXPECT_TRUE(r.Shows("ALPHA 1 "));
  }
  {
    TwoRig r;
    // Taken with one directory loaded and no backups, the same state the script should end in.
    const std::size_t heapBefore = r.s.heap.MemAvail();
    r.Script({{"LSECOND{Enter}yWCQyn", nullptr}});  // KOLTER changed, not saved
    EXPECT_EQ(r.asked, (std::vector<std::string>{"keep", "sure", "save"}));
    EXPECT_EQ(r.Current(), "SECOND.FON");
    // SECOND moves from the second slot to the first when the first slot's directory is quit.
    EXPECT_EQ(r.First(), "SECOND.FON");
    EXPECT_EQ(r.Second(), "-");
    EXPECT_FALSE(r.Exists("KOLTER.BAQ"));
    EXPECT_TRUE(r.Shows("BRAVO 1 "));
    EXPECT_EQ(r.s.heap.MemAvail(), heapBefore);  // the quit directory and its backup went
  }
}

TEST(TwoDirectories, QuitAnswersOtherThanYesAndFailedSaveKeepIt) {
  // The last row changes SECOND, confirms the quit and presses Esc at the save question, which
  // must cancel the quit as well.
  for (const char* keys : {"Qn", "Q{Esc}", "CQy{Esc}"}) {
    TwoRig r;
    r.Script({{std::string("LSECOND{Enter}y") + keys, nullptr}});
    EXPECT_EQ(r.Second(), "SECOND.FON") << keys;
    EXPECT_EQ(r.Current(), "SECOND.FON") << keys;
  }
  TwoRig r;
  // The first creation of the .DRX file fails, so the save the user asked for cannot be made.
  // Quitting anyway would lose the change.
  r.disk.FailCall(FileOp::Create, EACCES, 1, ".DRX");
  r.Script({{"LSECOND{Enter}yCQyy", nullptr}});
  EXPECT_EQ(r.messages, (std::vector<Message>{Message::TempCreateFailed, Message::TempSaveFailed}));
  EXPECT_EQ(r.Second(), "SECOND.FON");
  EXPECT_EQ(r.Current(), "SECOND.FON");
}

TEST(TwoDirectories, OneDirectoryRefusesSwitchAndQuit) {
  TwoRig r;
  r.Script({{"WQ", nullptr}});
  EXPECT_EQ(r.messages, (std::vector<Message>{Message::OnlyOneFon, Message::OnlyOneFon}));
  EXPECT_TRUE(r.asked.empty());
}

TEST(Exit, BothChangedAsksTwiceAndEscAtTheSecondCancelsAfterTheFirstIsSaved) {
  TwoRig r;
  const bool exited =
      r.Script({{"CLSECOND{Enter}yCXyy{Esc}",
                 [&] {
                   EXPECT_EQ(r.asked, (std::vector<std::string>{"keep", "sure", "save", "save"}));
                   EXPECT_TRUE(r.Exists("SECOND.BAQ"));   // saved first
                   EXPECT_FALSE(r.Exists("KOLTER.BAQ"));  // not saved
                   EXPECT_EQ(r.Current(), "KOLTER.FON");  // shown for its question
                   // C cleared entry 1, so ALPHA 2 is the first name left to look for.
                   EXPECT_TRUE(r.Shows("ALPHA 2 "));
                 }},
                // Asked again, only the one still changed needs saving.
                {"Xyy", nullptr}});
  EXPECT_TRUE(exited);
  // The second X adds one "sure" but only one "save", since SECOND was already written.
  EXPECT_EQ(r.asked, (std::vector<std::string>{"keep", "sure", "save", "save", "sure", "save"}));
  EXPECT_TRUE(r.Exists("KOLTER.BAQ"));
}

TEST(Exit, AnswersAtTheFirstQuestion) {
  struct Row {
    const char* keys;
    bool exits;
  } rows[] = {{"Xy", true}, {"Xn", false}, {"X{Esc}", false}, {"CXyn", true}, {"CXy{Esc}", false}};
  for (const Row& row : rows) {
    TwoRig r;
    // Script gives true only when the eXit command ended the loop, and false when the keys ran out
    // with the editor still running.
    EXPECT_EQ(r.Script({{row.keys, nullptr}}), row.exits) << row.keys;
    EXPECT_FALSE(r.Exists("KOLTER.BAQ")) << row.keys;
  }
}

}  // namespace
}  // namespace drx::test
