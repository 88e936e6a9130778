// ^K S through the main loop: the save of the leaving commands, with the
// editor left as it was; the second key's rules; ^K in and before a paste.
#include <cerrno>
#include <string>
#include <vector>

#include "commands/save.h"
#include "commands_rig.h"

namespace drx::test {
namespace {

const std::string kLoaded = FonBytes({Record("ALPHA", "555-1111"), Record("BETA", "555-2222")});

struct SaveRig : CommandsRig {
  SaveRig() {
    Write("KOLTER.FON", kLoaded);
    EXPECT_TRUE(Load("KOLTER.FON"));
  }
  // Entry n's name as the file at the name holds it; "-" for no file.
  std::string NameOnDisk(const std::string& file, int n) const {
    if (!Exists(file)) return "-";
    return StoredString(RecordAt(Read(file), n), rec::kName, rec::kNameCap);
  }
  std::string Mark() const { return Row(3).substr(36, 7); }
  bool Changed() const { return s.dirs.Current().changed; }
  int Saves() const { return disk.CountCalls(FileOp::Replace); }
};

// The editor as the save must leave it.
struct Editing {
  int page, row, column;
  bool commandMode, marksOn;
  int markStart, markEnd, undoCount;
  bool operator==(const Editing&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Editing& e) {
  return os << "page " << e.page << " row " << e.row << " column " << e.column << " command "
            << e.commandMode << " marks " << e.marksOn << " " << e.markStart << ".." << e.markEnd
            << " undo " << e.undoCount;
}
Editing Now(const SaveRig& r) {
  const FonBuffer& f = r.s.dirs.Current();
  return {r.s.dirs.currentPage,
          r.s.dirs.cursorRow,
          r.s.dirs.cursorColumn,
          r.s.screen.commandMode,
          f.marksOn,
          f.markStart,
          f.markEnd,
          f.undoCount};
}

// In both modes, with S, s and ^S: the typing goes to the file, the old
// file becomes the .BAQ, the changed mark goes, and the cursor, the marks,
// the mode and the undo steps stay.
TEST(SaveAndStay, SavesAndLeavesTheEditorAsItWas) {
  const struct {
    const char* edit;  // marks set, then a change typed, ending in the mode to save in
    const char* save;
  } cases[] = {
      {"{F3}{Down}{F4}{Up}RXY{Esc}", "{^K}S"},    {"{F3}{Down}{F4}{Up}RXY{Esc}", "{^K}s"},
      {"{F3}{Down}{F4}{Up}RXY{Esc}", "{^K}{^S}"}, {"{F3}{Down}{F4}{Up}RXY", "{^K}S"},
      {"{F3}{Down}{F4}{Up}RXY", "{^K}s"},         {"{F3}{Down}{F4}{Up}RXY", "{^K}{^S}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.edit) + " " + c.save);
    SaveRig r;
    Editing before{};
    r.Script({{c.edit,
               [&] {
                 before = Now(r);
                 EXPECT_EQ(r.Mark(), "Changed");
                 EXPECT_EQ(before.undoCount, 1);
               }},
              {c.save, [&] {
                 EXPECT_EQ(r.NameOnDisk("KOLTER.FON", 1), "XYPHA");
                 EXPECT_EQ(r.Read("KOLTER.BAQ"), kLoaded);
                 EXPECT_FALSE(r.Exists("KOLTER.DRX"));
                 EXPECT_FALSE(r.Changed());
                 EXPECT_EQ(r.Mark(), "       ");
                 EXPECT_EQ(Now(r), before);
                 EXPECT_EQ(r.Name(1).substr(0, 5), "XYPHA");
               }}});
    EXPECT_TRUE(r.messages.empty());
    EXPECT_TRUE(r.asked.empty());
    EXPECT_EQ(r.terminal.bells, 0);
  }
}

// Unchanged, it saves all the same: the file is written anew, the .BAQ
// beside it.
TEST(SaveAndStay, SavesAnUnchangedDirectory) {
  SaveRig r;
  r.Script({{"{^K}S", nullptr}});
  EXPECT_EQ(r.Saves(), 1);
  EXPECT_EQ(r.Read("KOLTER.FON"), kLoaded);
  EXPECT_EQ(r.Read("KOLTER.BAQ"), kLoaded);
  EXPECT_FALSE(r.Changed());
  EXPECT_TRUE(r.messages.empty());
}

// A save that fails says so and leaves the directory changed; one whose
// new file is left as the .DRX (message 31) too: the .FON is not the new
// one, and the next ^K S, the rename no longer failing, puts it in place.
TEST(SaveAndStay, AFailedSaveAndOneLeftInTheDrxKeepTheChangedMark) {
  {
    SaveRig r;
    r.disk.FailCall(FileOp::Create, EACCES, 1, ".DRX");
    r.Script({{"RXY{^K}S", [&] {
                 EXPECT_EQ(r.messages, (std::vector<Message>{Message::TempCreateFailed,
                                                             Message::TempSaveFailed}));
                 EXPECT_EQ(r.Read("KOLTER.FON"), kLoaded);
                 EXPECT_TRUE(r.Changed());
                 EXPECT_EQ(r.Mark(), "Changed");
                 EXPECT_FALSE(r.s.screen.commandMode);
               }}});
  }
  SaveRig r;
  r.disk.FailCall(FileOp::Replace, EACCES, 1, ".DRX");
  r.Script({{"RXY{Esc}{^K}S",
             [&] {
               EXPECT_EQ(r.messages, std::vector<Message>{Message::FonRenameFailed});
               EXPECT_EQ(r.NameOnDisk("KOLTER.DRX", 1), "XYPHA");
               EXPECT_EQ(r.NameOnDisk("KOLTER.FON", 1), "ALPHA");
               EXPECT_TRUE(r.Changed());
               EXPECT_EQ(r.Mark(), "Changed");
             }},
            {"{^K}S", [&] {
               EXPECT_EQ(r.messages.size(), 1u);
               EXPECT_EQ(r.NameOnDisk("KOLTER.FON", 1), "XYPHA");
               EXPECT_FALSE(r.Exists("KOLTER.DRX"));
               EXPECT_FALSE(r.Changed());
               EXPECT_EQ(r.Mark(), "       ");
             }}});
  EXPECT_TRUE(r.asked.empty());
}

// The file written by another program since the load: the save's question.
// No keeps the other program's file and the directory changed; Yes saves.
TEST(SaveAndStay, AsksAboutAFileChangedOnDisk) {
  const std::string theirs = FonBytes({Record("THEIRS", "555-9999")});
  SaveRig r;
  r.Script({{"RXY{Esc}", [&] { r.Write("KOLTER.FON", theirs); }},
            {"{^K}Sn",
             [&] {
               EXPECT_EQ(r.asked, std::vector<std::string>{"changed"});
               EXPECT_EQ(r.Read("KOLTER.FON"), theirs);
               EXPECT_TRUE(r.Changed());
             }},
            {"{^K}Sy", [&] {
               EXPECT_EQ(r.asked, (std::vector<std::string>{"changed", "changed"}));
               EXPECT_EQ(r.NameOnDisk("KOLTER.FON", 1), "XYPHA");
               EXPECT_EQ(r.Read("KOLTER.BAQ"), theirs);
               EXPECT_FALSE(r.Changed());
             }}});
  EXPECT_TRUE(r.messages.empty());
}

// After the save an undo takes the entries back from what the file holds:
// changed again. An eXit with nothing changed since asks only "Are you
// sure?".
TEST(SaveAndStay, UndoAfterwardsIsAChangeAndExitAsksNoSaveQuestion) {
  SaveRig r;
  r.Script({{"RXY{Esc}{^K}S", [&] { EXPECT_FALSE(r.Changed()); }},
            {"{^U}", [&] {
               EXPECT_EQ(r.Name(1).substr(0, 5), "ALPHA");
               EXPECT_TRUE(r.Changed());
               EXPECT_EQ(r.Mark(), "Changed");
               EXPECT_EQ(r.NameOnDisk("KOLTER.FON", 1), "XYPHA");
             }}});
  SaveRig x;
  EXPECT_TRUE(x.Script({{"RXY{^K}S{Esc}Xy", nullptr}}));
  EXPECT_EQ(x.asked, std::vector<std::string>{"sure"});
  EXPECT_EQ(x.Saves(), 1);
  EXPECT_EQ(x.NameOnDisk("KOLTER.FON", 1), "XYPHA");
}

// After ^K: Esc, F1 and Alt-H give it up without a beep (no help opened,
// the mode kept); any other key beeps. Either way nothing is saved, and
// the key after is a key of its own.
TEST(SaveAndStay, TheSecondKeyCancelsOrBeeps) {
  const struct {
    const char* keys;
    int bells;
    bool commandMode;
    const char* name;  // entry 1's, afterwards
  } cases[] = {
      {"{^K}{Esc}", 0, true, "ALPHA"},   {"R{^K}{Esc}", 0, false, "ALPHA"},
      {"{^K}{F1}", 0, true, "ALPHA"},    {"R{^K}{F1}", 0, false, "ALPHA"},
      {"{^K}{Alt-H}", 0, true, "ALPHA"}, {"R{^K}{Esc}x", 0, false, "xLPHA"},
      {"{^K}D", 1, true, "ALPHA"},       {"R{^K}x", 1, false, "ALPHA"},
      {"{^K}{Left}", 1, true, "ALPHA"},  {"R{^K}{^K}", 1, false, "ALPHA"},
      {"{^K}{Alt-S}", 1, true, "ALPHA"}, {"R{^K}{Enter}", 1, false, "ALPHA"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    SaveRig r;
    r.Script({{c.keys, nullptr}});
    EXPECT_EQ(r.terminal.bells, c.bells);
    EXPECT_EQ(r.s.screen.commandMode, c.commandMode);
    EXPECT_EQ(r.Name(1).substr(0, 5), c.name);
    EXPECT_EQ(r.s.dirs.cursorRow, 1);
    EXPECT_EQ(r.Saves(), 0);
    EXPECT_TRUE(r.messages.empty());
    EXPECT_EQ(r.helps, 0);
  }
}

// A change of the terminal's size while ^K waits gives it up and lays the
// screen out again; the S after it is Sort's.
TEST(SaveAndStay, AResizeWhileWaitingCancels) {
  SaveRig r;
  r.Script({{"{^K}",
             [&] {
               r.terminal.rows = 50;
               r.terminal.resized = true;
             }},
            {"S", nullptr}});
  EXPECT_EQ(r.s.screen.screenRows, 50);
  EXPECT_EQ(r.Saves(), 0);
  EXPECT_EQ(r.messages, std::vector<Message>{Message::NoMarks});
  EXPECT_EQ(r.terminal.bells, 0);
}

// A paste types only its printable characters: a ^K in it is dropped, in
// EDIT mode the rest typed, in COMMAND mode the whole refused. A paste
// that comes while ^K waits gives ^K up and is taken as the mode takes one.
TEST(SaveAndStay, NoCommandFromAPaste) {
  const struct {
    const char* keys;
    const char* name;
    int bells;
  } cases[] = {
      {"R{Paste}a{^K}S{/Paste}", "aSPHA", 0},
      {"{Paste}{^K}S{/Paste}", "ALPHA", 1},
      {"R{^K}{Paste}ab{/Paste}", "abPHA", 0},
      {"{^K}{Paste}S{/Paste}", "ALPHA", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    SaveRig r;
    r.Script({{c.keys, nullptr}});
    EXPECT_EQ(r.Name(1).substr(0, 5), c.name);
    EXPECT_EQ(r.Saves(), 0);
    EXPECT_EQ(r.terminal.bells, c.bells);
    EXPECT_TRUE(r.messages.empty());
  }
}

}  // namespace
}  // namespace drx::test
