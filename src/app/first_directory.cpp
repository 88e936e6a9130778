#include "app/first_directory.h"

#include <optional>
#include <string>
#include <string_view>

#include "app/exit_handler.h"
#include "base/control.h"
#include "base/display_escape.h"
#include "base/dos_names.h"
#include "directory/disk_file.h"
#include "directory/fon_names.h"
#include "directory/load.h"
#include "files/guarded_files.h"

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

bool LoadFirstDirectory(Program& p, const CommandLine& line) {
  // Only the load's own message is noted: one asked for while its box is up
  // (help asked for in it) goes to the program directly.
  LoadMessageNote note(p);
  const LoadContext& l = p.load;
  // What a save cut short left beside the file, looked at before anything
  // can save over it.
  const std::string leftovers = LeftoverNoticeFor(p.files, p.fonFileName);
  if (LoadDirectory({l.files, l.heap, l.config, l.colours, l.dirs, l.helpTopic, note},
                    p.fonFileName, true)) {
    if (!leftovers.empty()) PrintError(p, leftovers);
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
  PrintError(p, FirstLoadFailure(p, line, shown) + leftovers);
  return false;
}

}  // namespace drx
