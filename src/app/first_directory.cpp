#include "app/first_directory.h"

#include <optional>
#include <string>
#include <string_view>

#include "app/exit_handler.h"
#include "app/rescue.h"
#include "base/control.h"
#include "base/cp437.h"
#include "base/display_escape.h"
#include "base/dos_names.h"
#include "directory/disk_file.h"
#include "directory/fon_names.h"
#include "directory/load.h"
#include "files/guarded_files.h"
#include "screen/prompts.h"

namespace drx {

std::string CompleteFonName(std::string name) {
  const std::string_view rest = std::string_view(name).substr(DirectoryPartLength(name));
  if (rest.empty() || name == "." || name == "..") {
    const char separator = name.find('\\') != std::string::npos ? '\\' : '/';
    if (!name.empty() && !IsSeparator(name.back())) name += separator;
    name += "KOLTER.FON";
  }
  return name;
}

namespace {

// Why an IoStatus failed, in the words of the line on standard error.
std::string IoReason(unsigned code) {
  const unsigned number = code & 0xFFFFu;
  std::string words;
  if (const unsigned critical = (code >> 8) & 0xFFu) {
    switch (critical) {
      case 2: words = "drive not ready"; break;
      case 10: words = "write fault"; break;
      case 11: words = "read fault"; break;
      case 13: words = "write-protected"; break;
      default: words = "critical error"; break;
    }
  } else {
    switch (number) {
      case 2: words = "not found"; break;
      case 3: words = "path not found"; break;
      case 4: words = "too many open files"; break;
      case 5: words = "access denied"; break;
      case 100: words = "read short or failed"; break;
      default: break;
    }
  }
  std::string reason = "error " + std::to_string(number);
  if (!words.empty()) reason += ": " + words;
  return reason;
}

// The places a bare name was looked for, as the host spells them.
std::string PlacesSearched(Program& p) {
  if (!p.files.kolterDir.empty()) {
    std::string dir = p.files.kolterDir;
    if (!IsSeparator(dir.back())) dir += '/';
    return "in . or " + dir;
  }
  const std::string own = p.files.dos.ProgramDir();
  if (own.empty()) return "in . or along PATH";
  return "in ., " + own + "/ or along PATH";
}

// The line on standard error after the first load failed with the message
// given: the file and the reason, so that the shell keeps a trace of why.
// Names are the host's own bytes, as the user typed them, escaped where
// they would act on the terminal.
std::string FirstLoadFailure(Program& p, const CommandLine& line, std::optional<Message> message) {
  std::string name = p.fonFileName;  // the name DRX tried
  std::string found = p.fonFileName;
  std::int32_t size = -1;
  if (message != Message::FonNotFound && LocateFile(p.files, "", found, size))
    name = found;                           // as found
  std::string reason = "cannot be loaded";  // unless the message tells more
  if (message) {
    switch (*message) {
      case Message::FonNotFound:
        if (DirectoryPartLength(CompleteFonName(line.fonFileName)) == 0) {
          // A bare name: say where it was looked for, and name it bare.
          name = p.fonFileName.substr(DirectoryPartLength(p.fonFileName));
          reason = "not found " + PlacesSearched(p);
        } else {
          reason = "not found";
        }
        break;
      case Message::FonWrongSize:
        reason = size >= 0 ? "not a .FON file (" + std::to_string(size) + " bytes, not 23600)"
                           : std::string("not a .FON file (not 23600 bytes)");
        break;
      case Message::NotEnoughMemory: reason = "not enough memory to load it"; break;
      case Message::FonOpenFailed:
        reason = "cannot be opened (" + IoReason(p.files.ioErrorCode) + ")";
        break;
      case Message::FonReadFailed:
        reason = "cannot be read (" + IoReason(p.files.ioErrorCode) + ")";
        break;
      default: break;
    }
  }
  // A name holding control characters must not act on the terminal.
  return "drx: " + EscapeForDisplay(name, OutputIsUtf8()) + ": " + reason + "\n";
}

// What the user can do about a first directory that is nowhere: load the
// rescue of it there is, or, with nothing of it left, start a new one.
std::string WhatToDoInstead(Program& p, std::string_view newName, bool leftovers) {
  for (const std::string_view of : {std::string_view(p.fonFileName), newName}) {
    if (const std::optional<RescueNotice> r = FindRescueNotice(p.files.dos, of, nullptr, false))
      return "drx: its changes rescued last time are in " +
             EscapeForDisplay(r->newest, OutputIsUtf8()) + ": drx " +
             EscapeForDisplay(r->newest, OutputIsUtf8()) + " loads them\n";
  }
  if (leftovers) return {};  // what the save left tells what to do
  return "drx: to start a new directory, run drx with its name and answer Y; or build one "
         "from a text with fontool build\n";
}

// The notice of what a save cut short left, in its window: the lines said
// on standard error, without their "drx: ", as one text.
void TellSaveCutShort(Program& p, std::string_view notice) {
  std::string text;
  for (std::size_t at = 0; at < notice.size();) {
    std::size_t end = notice.find('\n', at);
    if (end == std::string_view::npos) end = notice.size();
    std::string_view line = notice.substr(at, end - at);
    if (line.starts_with("drx: ")) line.remove_prefix(5);
    if (!text.empty()) text += ' ';
    text += line;
    at = end + 1;
  }
  const Topic before = p.screen.helpTopic;
  p.screen.helpTopic = Topic::SaveCutShort;
  SaveCutShortPrompt(p.ui, WrapNotice(Utf8ToCp437Shown(text)), true);
  ReadGoOn(p.ui);
  SaveCutShortPrompt(p.ui, {}, false);
  p.screen.helpTopic = before;
}

// Shows a rescue notice; true when it was offered and taken.
bool ShowRescueNotice(Program& p, const RescueNotice& notice, bool offer) {
  const Topic before = p.screen.helpTopic;
  p.screen.helpTopic = Topic::RescueFound;
  RescuePrompt(p.ui, notice.lines, offer, true);
  char answer = 27;
  if (offer) {
    answer = ReadYesNoEsc(p.ui);
  } else {
    ReadGoOn(p.ui);
  }
  RescuePrompt(p.ui, {}, offer, false);
  p.screen.helpTopic = before;
  return answer == 'Y';
}

// The rescue newer than the directory just loaded, told of; taken, it is
// loaded into the other slot, and the directory loaded stays current.
void TellOfRescue(Program& p, const LoadContext& l, bool mayOffer) {
  FonBuffer* const loaded = p.dirs.currentFon;
  const bool offer = mayOffer && p.dirs.OtherFon() == nullptr;
  // Against the file as it was read, not as it may be by now.
  FileInfo asLoaded;
  asLoaded.modifiedSec = loaded->diskStamp.modifiedSec;
  asLoaded.modifiedNsec = loaded->diskStamp.modifiedNsec;
  const std::optional<RescueNotice> notice = FindRescueNotice(
      p.files.dos, loaded->fullName.View(), loaded->diskStamp.present ? &asLoaded : nullptr, offer);
  if (!notice || !ShowRescueNotice(p, *notice, offer)) return;
  p.dirs.currentFon = nullptr;  // the free slot gets a directory of its own
  LoadDirectory(l, notice->newest, loaded != p.dirs.firstFon);
  p.dirs.currentFon = loaded;
  p.dirs.currentPage = p.dirs.cursorRow = p.dirs.cursorColumn = 1;
}

// The program's message box, noting on the way the message that the load
// it is given to shows.
class LoadMessageNote final : public MessageUpcall {
 public:
  explicit LoadMessageNote(MessageUpcall& up) : up_(up) {}
  std::optional<Message> shown;
  void ShowMessage(Message m) override {
    shown = m;
    up_.ShowMessage(m);
  }

 private:
  MessageUpcall& up_;
};

}  // namespace

void ResolveFirstFonName(Program& p) {
  // A bare name is joined to KolterDir directly, so it always ends in a
  // separator here; host names begin with "/" and would otherwise run into it.
  // It keeps the spelling it was found in, so that of two folders differing
  // only in case it is the one KOLTER names.
  if (!p.files.kolterDir.empty() && !IsSeparator(p.files.kolterDir.back()))
    p.files.kolterDir += '/';
  p.fonFileName = ForceFonExtension(p.fonFileName);
  if (DirectoryPartLength(p.fonFileName) == 0 && !FileExists(p.files, p.fonFileName))
    p.fonFileName = p.files.kolterDir + p.fonFileName;
}

bool LoadWithNotices(Program& p, const LoadContext& l, std::string_view givenName,
                     std::string_view newName, bool intoFirstSlot, bool mayOfferRescue) {
  const std::string name = NameToLoad(p.files, givenName);
  // What a save cut short left, where the load looks and where a new
  // directory would go.
  std::string leftovers = LeftoverNotice(p.files.dos, name);
  if (newName != name) leftovers += LeftoverNotice(p.files.dos, newName);
  if (!leftovers.empty()) TellSaveCutShort(p, leftovers);

  std::string found = name;
  std::int32_t size = 0;
  if (LocateFile(p.files, "", found, size)) {
    if (!LoadDirectory(l, givenName, intoFirstSlot)) return false;
    TellOfRescue(p, l, mayOfferRescue);
    return true;
  }
  // Nowhere: a rescue of it, or what a save cut short left, is what the
  // user looks for, not a new directory.
  bool rescued = false;
  for (const std::string_view rescueOf : {std::string_view(name), newName}) {
    if (const std::optional<RescueNotice> notice =
            FindRescueNotice(p.files.dos, rescueOf, nullptr, false)) {
      ShowRescueNotice(p, *notice, false);
      rescued = true;
      break;
    }
  }
  // Only where nothing at all stands and a file could be made: a folder or
  // a FIFO of that name is not a directory that is missing, and a name the
  // host refuses (too long) could never be saved.
  constexpr IoStatus kNoSuchFile = 2;
  const bool nameFree = p.files.dos.Probe(name, nullptr) != 0 &&
                        p.files.dos.Probe(newName, nullptr) == kNoSuchFile &&
                        newName.size() <= decltype(FonBuffer::fullName)::Capacity();
  if (leftovers.empty() && !rescued && nameFree) {
    const Topic before = p.screen.helpTopic;
    p.screen.helpTopic = Topic::NewDirectory;
    NewDirectoryPrompt(p.ui, newName, true);
    const char answer = ReadYesNoEsc(p.ui);
    NewDirectoryPrompt(p.ui, newName, false);
    p.screen.helpTopic = before;
    if (answer == 'Y') return LoadEmptyDirectory(l, newName, intoFirstSlot);
  }
  return LoadDirectory(l, givenName, intoFirstSlot);  // with its message
}

bool LoadFirstDirectory(Program& p, const CommandLine& line) {
  // Only the load's own message is noted: one asked for while its box is up
  // (help asked for in it) goes to the program directly.
  LoadMessageNote note(p);
  const LoadContext& l = p.load;
  // What a save cut short left beside the file, looked at before anything
  // can save over it: told in a window at once, and on standard error when
  // the start-up ends here.
  const std::string leftovers = LeftoverNoticeFor(p.files, p.fonFileName);
  const std::string newName = ForceFonExtension(CompleteFonName(line.fonFileName));
  if (LoadWithNotices(p, {l.files, l.heap, l.config, l.colours, l.dirs, l.helpTopic, note},
                      p.fonFileName, newName, true, !line.secondFonFileName)) {
    if (line.secondFonFileName) {
      FonBuffer* const first = p.dirs.currentFon;
      const std::string second = CompleteFonName(*line.secondFonFileName);
      p.dirs.currentFon = nullptr;  // into the empty second slot
      LoadWithNotices(p, l, second, ForceFonExtension(second), false, true);
      p.dirs.currentFon = first;
      p.dirs.currentPage = p.dirs.cursorRow = p.dirs.cursorColumn = 1;
    }
    return true;
  }
  const std::optional<Message> shown = note.shown;
  try {
    p.ShowMessage(Message::FirstFonNotLoaded);
  } catch (const ProgramEnd& end) {
    // FirstFonNotLoaded ends with code 0 after Esc; any other end (a hang-up
    // while it is shown) stays what it is.
    if (end.exitCode != 0) throw;
  }
  std::string said = FirstLoadFailure(p, line, shown);
  if (shown == Message::FonNotFound) said += WhatToDoInstead(p, newName, !leftovers.empty());
  PrintError(p, said + leftovers);
  return false;
}

}  // namespace drx
