// What a load tells before and after it reads the file: a new, empty
// directory offered where none exists, a rescue file newer than the
// directory, a second name on the command line loaded beside the first.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "app/rescue.h"
#include "directory/blank_line.h"
#include "directory/fon_image.h"
#include "support/program_harness.h"

namespace drx {
namespace {

namespace fs = std::filesystem;
using test::ProgramHarness;
using test::Record;

// Each screen the program showed while it waited for a key, row after row.
struct ScreenLog {
  std::string seen;
  explicit ScreenLog(ProgramHarness& h) {
    const std::function<void()> before = h.terminal.beforeRead;
    h.terminal.beforeRead = [this, &h, before] {
      before();
      for (int row = 1; row <= 25; ++row) seen += h.Row(row) + "\n";
    };
  }
  bool Showed(std::string_view text) const { return seen.find(text) != std::string::npos; }
};

// A harness whose fallback rescue folders lie inside its own folder.
struct Harness : ProgramHarness {
  Harness() {
    SetEnv("XDG_STATE_HOME", (dir().path() / "state").string());
    SetEnv("TMPDIR", (dir().path() / "tmp").string());
  }
  fs::path Path(const std::string& relative) const { return dir().path() / relative; }
  // Makes a file's time `ago` before the newest file here.
  void Age(const std::string& relative, std::chrono::seconds ago) {
    fs::last_write_time(Path(relative), fs::file_time_type::clock::now() - ago);
  }
  std::string Entry1(const FonBuffer* fon) const {
    if (!fon) return "";
    std::string name(fon->Entry(1).View(el::kName, el::kNameLen));
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name;
  }
};

unsigned ModeOf(const fs::path& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777u : 0u;
}

// Runs `check` once the keys are used up: the main loop waits for more.
void AtEnd(ProgramHarness& h, std::function<void(Program&)> check) {
  h.terminal.onInputEmpty = [&h, check] {
    h.terminal.onInputEmpty = nullptr;
    check(h.program);
  };
}

// A file of 200 empty entries, as fontool build writes one for an empty
// text: a new directory must be the same as that file loaded.
std::string EmptyFile() {
  const FonRecord empty = EmptyFonRecord();
  std::string bytes;
  for (int n = 0; n < kEntries; ++n) bytes.append(empty.bytes.begin(), empty.bytes.end());
  return bytes;
}

// Whether the directory shown holds, entry for entry, what EMPTY.FON
// loaded into the other slot holds.
bool SameAsTheEmptyFile(const Program& p) {
  const FonBuffer* other =
      p.dirs.currentFon == p.dirs.firstFon ? p.dirs.secondFon : p.dirs.firstFon;
  if (!other || other->fullName.View() != "EMPTY.FON") {
    ADD_FAILURE() << "EMPTY.FON is not loaded";
    return false;
  }
  for (int n = 1; n <= kEntries; ++n)
    if (p.dirs.currentFon->Entry(n).bytes != other->Entry(n).bytes) {
      ADD_FAILURE() << "entry " << n;
      return false;
    }
  return true;
}

TEST(NewDirectory, AtStartUpEachAnswer) {
  struct Case {
    const char* keys;
    bool made;
  };
  const Case cases[] = {
      {"y", true}, {"Y", true}, {"n{Esc}{Esc}", false}, {"{Esc}{Esc}{Esc}", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    Harness h;
    ScreenLog log(h);
    bool checked = false;
    h.atMainLoop = [&](Program& p) {
      checked = true;
      EXPECT_EQ(p.dirs.Current().fullName.View(), "NEW.FON");
      EXPECT_FALSE(p.dirs.Current().changed);
      EXPECT_EQ(p.dirs.currentFon, p.dirs.firstFon);
      EXPECT_TRUE(SameAsTheEmptyFile(p));
      EXPECT_EQ(h.Row(2, 3, 21), "Page  1 of NEW.FON   ");
    };
    h.WriteFile("EMPTY.FON", EmptyFile());
    const auto before = h.Files();
    const int code = h.Run({"NEW", "EMPTY"}, c.keys);
    EXPECT_TRUE(log.Showed("NEW.FON does not exist. Create a new, empty directory?"));
    EXPECT_EQ(checked, c.made);
    if (c.made) {
      EXPECT_EQ(code, 129);  // the script ran out in the main loop
      EXPECT_TRUE(h.messages.empty());
    } else {
      EXPECT_EQ(code, kExitNoFirstDirectory);
      EXPECT_EQ(h.messages,
                (std::vector<Message>{Message::FonNotFound, Message::FirstFonNotLoaded}));
      EXPECT_NE(h.errors().find("run drx with its name and answer Y"), std::string::npos);
    }
    // Nothing is written until the directory is saved.
    EXPECT_EQ(h.Files(), before);
  }
}

// The first save makes the file, readable by its owner alone, with no
// backup; left unchanged, no file is ever made.
TEST(NewDirectory, TheFirstSaveMakesTheFileMode0600AndNoBackup) {
  {
    Harness h;
    EXPECT_EQ(h.Run({"NEW"}, "yRZZZ{Esc}XYY"), 0);
    ASSERT_TRUE(h.Exists("NEW.FON"));
    EXPECT_EQ(ModeOf(h.Path("NEW.FON")), 0600u);
    EXPECT_FALSE(h.Exists("NEW.BAQ"));
    EXPECT_FALSE(h.Exists("NEW.DRX"));
    const std::string saved = h.ReadFile("NEW.FON");
    ASSERT_EQ(saved.size(), kFonFileSize);
    EXPECT_EQ(test::StoredString(test::RecordAt(saved, 1), rec::kName, rec::kNameCap), "ZZZ");
  }
  {
    Harness h;
    EXPECT_EQ(h.Run({"NEW"}, "yXY"), 0);  // no save question: nothing changed
    EXPECT_FALSE(h.Exists("NEW.FON"));
  }
}

// What an earlier run left of the directory is told instead: no new
// directory is offered over it.
TEST(NewDirectory, NotOfferedWhereARunLeftSomething) {
  struct Case {
    const char* what;
    const char* file;
    const char* window;
    const char* said;  // on standard error, after the line that says why
  };
  const Case cases[] = {
      {"a whole .DRX", "NEW.DRX", " Save Cut Short ", "mv NEW.DRX NEW.FON"},
      {"a backup", "NEW.BAQ", " Save Cut Short ", "cp NEW.BAQ NEW.FON"},
      {"a rescue beside it", "NEW-SAVE.FON", " Rescue File Found ",
       "drx: its changes rescued last time are in NEW-SAVE.FON: drx NEW-SAVE.FON loads them\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Harness h;
    h.WriteFon(c.file, {Record("LEFT")});
    ScreenLog log(h);
    EXPECT_EQ(h.Run({"NEW"}, "{Esc}{Esc}{Esc}"), kExitNoFirstDirectory);
    EXPECT_TRUE(log.Showed(c.window));
    EXPECT_FALSE(log.Showed(" New Directory "));
    EXPECT_EQ(h.messages, (std::vector<Message>{Message::FonNotFound, Message::FirstFonNotLoaded}));
    EXPECT_NE(h.errors().find(c.said), std::string::npos) << h.errors();
    EXPECT_EQ(h.errors().find("to start a new directory"), std::string::npos) << h.errors();
  }
}

TEST(NewDirectory, InLoadNewFonEachAnswer) {
  for (const bool yes : {true, false}) {
    SCOPED_TRACE(yes);
    Harness h;
    h.WriteFile("KOLTER.FON", EmptyFile());
    ScreenLog log(h);
    bool checked = false;
    // L, the name, Yes to keep the first, then the answer.
    h.terminal.Type(yes ? "Lnew{Enter}yy" : "Lnew{Enter}yn{Esc}");
    h.terminal.onInputEmpty = [&] {
      h.terminal.onInputEmpty = nullptr;
      checked = true;
      const Program& p = h.program;
      if (yes) {
        ASSERT_NE(p.dirs.secondFon, nullptr);
        EXPECT_EQ(p.dirs.currentFon, p.dirs.secondFon);
        EXPECT_EQ(p.dirs.secondFon->fullName.View(), "NEW.FON");
        for (int n = 1; n <= kEntries; ++n)
          EXPECT_EQ(p.dirs.secondFon->Entry(n).bytes, p.dirs.firstFon->Entry(n).bytes) << n;
        EXPECT_FALSE(p.dirs.secondFon->changed);
        EXPECT_EQ(h.Row(2, 3, 21), "Page  1 of NEW.FON   ");
      } else {
        EXPECT_EQ(p.dirs.secondFon, nullptr);
        EXPECT_EQ(p.dirs.currentFon, p.dirs.firstFon);
        EXPECT_EQ(p.dirs.currentFon->fullName.View(), "KOLTER.FON");
      }
    };
    EXPECT_EQ(RunProgram(h.program, {}), 129);
    EXPECT_TRUE(checked);
    EXPECT_TRUE(log.Showed("NEW.FON does not exist. Create a new, empty directory?"));
    EXPECT_EQ(h.messages,
              yes ? std::vector<Message>{} : std::vector<Message>{Message::FonNotFound});
    EXPECT_FALSE(h.Exists("NEW.FON"));
  }
}

TEST(TwoNames, TheSecondIsLoadedBesideTheFirst) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    const char* keys;
    const char* second;  // entry 1 of the second slot; nullptr: empty
    std::vector<Message> messages;
  };
  const Case cases[] = {
      {"both there", {"a", "b"}, "", "BEE", {}},
      {"the second missing", {"a", "nob"}, "n{Esc}", nullptr, {Message::FonNotFound}},
      {"the second made new", {"a", "nob"}, "y", "", {}},
      {"the same file twice", {"a", "A.FON"}, "{Esc}", nullptr, {Message::AlreadyLoaded}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Harness h;
    h.WriteFon("A.FON", {Record("AY")});
    h.WriteFon("B.FON", {Record("BEE")});
    bool checked = false;
    AtEnd(h, [&](Program& p) {
      checked = true;
      EXPECT_EQ(p.dirs.currentFon, p.dirs.firstFon);
      EXPECT_EQ(h.Entry1(p.dirs.firstFon), "AY");
      EXPECT_EQ(h.Row(2, 3, 16), "Page  1 of A.FON");
      if (c.second) {
        ASSERT_NE(p.dirs.secondFon, nullptr);
        EXPECT_EQ(h.Entry1(p.dirs.secondFon), c.second);
      } else {
        EXPECT_EQ(p.dirs.secondFon, nullptr);
      }
    });
    EXPECT_EQ(h.Run(c.args, c.keys), 129);
    EXPECT_TRUE(checked);
    EXPECT_EQ(h.messages, c.messages);
  }
}

// A rescue beside KOLTER.FON, newer than it.
struct RescueHarness : Harness {
  RescueHarness() { WriteFon("KOLTER.FON", {Record("FIRST")}); }
  void Rescue(const std::string& relative, const char* name, int secondsAfter) {
    WriteFon(relative, {Record(name)});
    fs::last_write_time(Path(relative), fs::last_write_time(Path("KOLTER.FON")) +
                                            std::chrono::seconds(secondsAfter));
  }
  std::string Fallback(int n) {
    const std::string folder = (dir().path() / "state" / "drx").string();
    fs::create_directories(folder);
    return FallbackRescueName(folder, "KOLTER.FON", host.files.HostPathOf("KOLTER.FON"), n);
  }
};

TEST(RescueNotice, OneNewerRescueIsOfferedAsTheSecondDirectory) {
  for (const bool yes : {true, false}) {
    RescueHarness h;
    h.Rescue("KOLTER-SAVE.FON", "RESCUED", 60);
    ScreenLog log(h);
    bool checked = false;
    AtEnd(h, [&](Program& p) {
      checked = true;
      EXPECT_EQ(p.dirs.currentFon, p.dirs.firstFon);
      EXPECT_EQ(h.Entry1(p.dirs.firstFon), "FIRST");
      if (yes) {
        ASSERT_NE(p.dirs.secondFon, nullptr);
        EXPECT_EQ(p.dirs.secondFon->fullName.View(), "KOLTER-SAVE.FON");
        EXPECT_EQ(h.Entry1(p.dirs.secondFon), "RESCUED");
      } else {
        EXPECT_EQ(p.dirs.secondFon, nullptr);
      }
    });
    EXPECT_EQ(h.Run({}, yes ? "y" : "n"), 129);
    EXPECT_TRUE(checked);
    EXPECT_TRUE(log.Showed(" Rescue File Found "));
    EXPECT_TRUE(log.Showed("KOLTER-SAVE.FON"));
    EXPECT_TRUE(log.Showed("is a rescue of KOLTER.FON"));
    EXPECT_TRUE(log.Showed("Load it as the second directory? [Y/N/Esc]"));
    EXPECT_FALSE(log.Showed("other rescue file"));
  }
}

// The newest is named, the others counted by where they lie: beside the
// .FON and in the fallback folder; one written before the .FON's last
// save counts among the others but is never the one named.
TEST(RescueNotice, SeveralRescuesNameTheNewestAndWhereTheOthersLie) {
  RescueHarness h;
  h.Rescue("KOLTER-SAVE.FON", "OLDEST", -60);
  h.Rescue("KOLTER-SAVE1.FON", "NEWEST", 90);
  const std::string fallback = h.Fallback(0);
  h.WriteFon(fs::relative(fallback, h.dir().path()).string(), {Record("MIDDLE")});
  fs::last_write_time(fallback,
                      fs::last_write_time(h.Path("KOLTER.FON")) + std::chrono::seconds(30));

  FileInfo fon;
  ASSERT_EQ(h.host.files.Probe("KOLTER.FON", &fon), 0);
  const std::optional<RescueNotice> notice =
      FindRescueNotice(h.host.files, "KOLTER.FON", &fon, FallbackPlaces(h.host.files), true);
  ASSERT_TRUE(notice.has_value());
  EXPECT_EQ(notice->newest, "KOLTER-SAVE1.FON");
  std::string text;
  for (const std::string& line : notice->lines) text += line + " ";
  EXPECT_EQ(text.rfind("KOLTER-SAVE1.FON is a rescue of KOLTER.FON", 0), 0u) << text;
  const std::string folder = fs::path(fallback).parent_path().string() + "/";
  EXPECT_NE(text.find("2 other rescue files lie 1 beside it, 1 in " + folder + "."),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("Load it as the second directory? [Y/N/Esc] "), std::string::npos);

  ScreenLog log(h);
  bool checked = false;
  AtEnd(h, [&](Program& p) {
    checked = true;
    ASSERT_NE(p.dirs.secondFon, nullptr);
    EXPECT_EQ(h.Entry1(p.dirs.secondFon), "NEWEST");
  });
  EXPECT_EQ(h.Run({}, "y"), 129);
  EXPECT_TRUE(checked);
  EXPECT_TRUE(log.Showed(" Rescue File Found "));
}

TEST(RescueNotice, OnlyInTheFallbackFolder) {
  RescueHarness h;
  const std::string fallback = h.Fallback(0);
  h.WriteFon(fs::relative(fallback, h.dir().path()).string(), {Record("AWAY")});
  fs::last_write_time(fallback,
                      fs::last_write_time(h.Path("KOLTER.FON")) + std::chrono::seconds(5));
  ScreenLog log(h);
  bool checked = false;
  AtEnd(h, [&](Program& p) {
    checked = true;
    ASSERT_NE(p.dirs.secondFon, nullptr);
    EXPECT_EQ(h.Entry1(p.dirs.secondFon), "AWAY");
  });
  EXPECT_EQ(h.Run({}, "y"), 129);
  EXPECT_TRUE(checked);
  EXPECT_TRUE(log.Showed(" Rescue File Found "));
}

TEST(RescueNotice, NoneForARescueOlderThanTheFon) {
  RescueHarness h;
  h.Rescue("KOLTER-SAVE.FON", "OLD", -60);
  ScreenLog log(h);
  bool checked = false;
  AtEnd(h, [&](Program& p) {
    checked = true;
    EXPECT_EQ(p.dirs.secondFon, nullptr);
  });
  EXPECT_EQ(h.Run({}, ""), 129);
  EXPECT_TRUE(checked);
  EXPECT_FALSE(log.Showed(" Rescue File Found "));
}

// With the second slot taken the notice only names the rescue; Esc goes on.
TEST(RescueNotice, OnlyNamedWhenTheSecondSlotIsTaken) {
  RescueHarness h;
  h.WriteFon("B.FON", {Record("BEE")});
  h.Rescue("KOLTER-SAVE.FON", "RESCUED", 60);
  ScreenLog log(h);
  bool checked = false;
  AtEnd(h, [&](Program& p) {
    checked = true;
    ASSERT_NE(p.dirs.secondFon, nullptr);
    EXPECT_EQ(h.Entry1(p.dirs.secondFon), "BEE");
  });
  EXPECT_EQ(h.Run({"kolter", "b"}, "{Esc}"), 129);
  EXPECT_TRUE(checked);
  EXPECT_TRUE(log.Showed("is a rescue of KOLTER.FON"));
  EXPECT_FALSE(log.Showed("Load it as the second directory?"));
  EXPECT_TRUE(log.Showed("[ESC] to Go On"));
}

// Load new .FON gives the same notice for the directory it loads.
TEST(RescueNotice, LoadNewFonTellsOfItToo) {
  RescueHarness h;
  h.WriteFon("B.FON", {Record("BEE")});
  h.WriteFon("B-SAVE.FON", {Record("BEE RESCUED")});
  fs::last_write_time(h.Path("B-SAVE.FON"),
                      fs::last_write_time(h.Path("B.FON")) + std::chrono::seconds(60));
  ScreenLog log(h);
  bool checked = false;
  // L, B, No to keep KOLTER.FON (it is replaced), Yes to the rescue.
  h.terminal.Type("Lb{Enter}ny");
  h.terminal.onInputEmpty = [&] {
    h.terminal.onInputEmpty = nullptr;
    checked = true;
    const Program& p = h.program;
    EXPECT_EQ(p.dirs.currentFon, p.dirs.firstFon);
    EXPECT_EQ(h.Entry1(p.dirs.firstFon), "BEE");
    EXPECT_EQ(h.Entry1(p.dirs.secondFon), "BEE RESCUED");
  };
  EXPECT_EQ(RunProgram(h.program, {}), 129);
  EXPECT_TRUE(checked);
  EXPECT_TRUE(log.Showed("is a rescue of B.FON"));
}

}  // namespace
}  // namespace drx
