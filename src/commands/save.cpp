#include "commands/save.h"

#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "base/control.h"
#include "base/dos_names.h"
#include "directory/directory.h"
#include "editor/undo.h"
#include "files/guarded_files.h"
#include "screen/prompts.h"

namespace drx {

namespace {

constexpr std::int64_t kRequiredSpace = kFonFileSize;

struct SaveNames {
  std::string fon, baq, drx;
};

// A drive that gives no figure counts as full.
bool EnoughSpace(CommandsContext& s, const SaveNames& n) {
  std::int64_t bytes = 0;
  return s.files.dos.FreeSpace(n.fon, &bytes) == 0 && bytes >= kRequiredSpace;
}

// Whether the directory holds the name at all, readable or not.
bool Holds(CommandsContext& s, const std::string& name, FileInfo* info = nullptr) {
  return s.files.dos.Probe(name, info) == 0;
}

char AskErase(CommandsContext& s, std::string_view ext, bool readOnly) {
  ErasePrompt(s.ui, ext, true, readOnly);
  const char answer = ReadYesNoEsc(s.ui);
  ErasePrompt(s.ui, ext, false, readOnly);
  return answer;
}

void EraseIgnoringFailure(CommandsContext& s, const std::string& name) {
  s.files.dos.SetAttr(name, 0);
  s.files.dos.Erase(name);
}

// A message the save owes the user, with the IoErrorCode it shows (none
// for the messages that show no number).
struct Told {
  Message message;
  std::optional<IoStatus> code;
};

void Tell(CommandsContext& s, const std::vector<Told>& told) {
  for (const Told& t : told) {
    if (t.code) s.files.ioErrorCode = *t.code;
    s.up.ShowMessage(t.message);
  }
}

// Writes the image to the .DRX and makes it durable. The file is always made
// anew: a file left at the name, or a link standing there, is removed first,
// so nothing is written through it and no other file's attributes change.
// closeAttr is the attribute word the new file ends up with. A failure adds
// its messages to `told` for the caller to show once the disk is as the
// failed save leaves it.
bool WriteTemporaryFile(CommandsContext& s, const SaveNames& n, const std::uint8_t* image,
                        FileAttr closeAttr, std::vector<Told>& told) {
  if (Holds(s, n.drx)) s.files.dos.Erase(n.drx);  // a failure shows at the create
  GuardedFile file;
  FileAttr oldAttr = 0;
  IoStatus status = 0;
  if (!GuardedOpen(s.files, n.drx, file, kFonFileSize, oldAttr, status, true)) {
    told.push_back({Message::TempCreateFailed, status});
    return false;
  }
  bool ok = true;
  std::size_t done = 0;
  // Contents that may not be on the disk are no better than a failed write.
  if (!GuardedWrite(s.files, file, image, 1, done, status) || !GuardedSync(s.files, file, status)) {
    told.push_back({Message::TempWriteFailed, status});
    ok = false;
  }
  if (!GuardedClose(s.files, file, closeAttr, status)) {
    told.push_back({Message::TempCloseFailed, status});
    ok = false;
  }
  // A temporary file that failed holds part of a directory at best; left
  // standing it would be taken for a whole one, so it goes before the user
  // is told, in case the program ends at the message.
  if (!ok) s.files.dos.Erase(n.drx);
  return ok;
}

// The identity of the file that now holds the directory, for the duplicate
// test; none when it cannot be had, so that no other file is taken for it.
void TakeIdentity(CommandsContext& s, FonBuffer& fon, const std::string& name) {
  FileInfo info;
  const bool known = s.files.dos.Probe(name, &info) == 0;
  fon.fileDevice = known ? info.device : 0;
  fon.fileInode = known ? info.inode : 0;
}

// Whether the save may replace the file at the name: another program
// (Kolter counting its calls, a second DRX) may have written it since DRX
// read it, and replaced without a word its changes would live on only in
// the .BAQ, which the next save erases.
bool MayReplace(CommandsContext& s, const FonBuffer& fon, const FileStamp& now) {
  const DiskChange change = CompareStamps(fon.diskStamp, now);
  if (change == DiskChange::None) return true;
  const bool removed = change == DiskChange::Removed;
  const std::string_view name = fon.fullName.View();
  s.screen.helpTopic = Topic::ChangedOnDisk;
  ChangedFilePrompt(s.ui, name, removed, true);
  const char answer = ReadYesNoEsc(s.ui);
  ChangedFilePrompt(s.ui, name, removed, false);
  s.screen.helpTopic = Topic::Saving;
  return answer == 'Y';
}

// Whatever the save leaves at the name is DRX's own doing: once it differs
// from what was there, the directory takes its stamp, so that the next save
// does not ask about it, and its lock moves to it. A save that changed
// nothing keeps the stamp it had, question and all.
struct FollowTheFile {
  DosFiles& files;
  FonBuffer& fon;
  const std::string& name;
  const FileStamp before;
  ~FollowTheFile() {
    const FileStamp after = StampAt(files, name);
    if (after == before) return;
    fon.diskStamp = after;
    RelockFile(files, fon.fileLock, name);
  }
};

}  // namespace

bool SaveDirectory(CommandsContext& s) {
  s.screen.helpTopic = Topic::Saving;
  FonBuffer& fon = s.dirs.Current();
  SaveNames n;
  n.fon = fon.fullName.Str();

  FileInfo fonInfo;
  bool fonExists = Holds(s, n.fon, &fonInfo);
  if (fonExists && !fonInfo.linkTarget.empty()) {
    // A link stays the link the user made: the file it leads to is the one
    // replaced, with its backup and temporary file beside it.
    n.fon = fonInfo.linkTarget;
    fonInfo = FileInfo{};
    fonExists = Holds(s, n.fon, &fonInfo);
  }
  // Only a file is ever moved aside for the new one: a folder, FIFO or
  // device that has taken the name is left alone.
  if (fonExists && !fonInfo.regular) {
    s.up.ShowMessage(Message::TempSaveFailed);
    return false;
  }
  const FileStamp fonStamp = fonExists ? StampOf(fonInfo) : FileStamp{};
  if (!MayReplace(s, fon, fonStamp)) ReturnToMainLoop();
  const FollowTheFile follow{s.files.dos, fon, n.fon, fonStamp};
  n.baq = ReplaceExtension(n.fon, "BAQ");
  n.drx = ReplaceExtension(n.fon, "DRX");
  const bool baqExists = Holds(s, n.baq);
  const bool drxExists = Holds(s, n.drx);
  const bool replaceBackup = fonExists && baqExists;
  // The new file keeps the permission bits the old one has now, so that a
  // private directory stays private.
  const FileAttr newAttr = fonExists ? fonInfo.attr : fon.fileAttr;

  // Whether the user has already agreed that the file which ends up as the
  // backup may be given up for space.
  bool oldFileGivenUp = false;
  bool proceed = false;
  if (EnoughSpace(s, n) || drxExists || replaceBackup) {
    // Room, or room to be had from a leftover .DRX or the old backup.
    proceed = true;
  } else if (baqExists || fonExists) {
    const char answer = AskErase(s, baqExists ? "BAQ" : "FON", false);
    if (answer == 27) ReturnToMainLoop();
    proceed = oldFileGivenUp = answer == 'Y';
  }

  if (replaceBackup) {
    FileAttr baqAttr = 0;
    if (s.files.dos.GetAttr(n.baq, &baqAttr) == 0 && (baqAttr & kAttrReadOnly)) {
      const char answer = AskErase(s, "BAQ", true);
      if (answer == 'N') {
        s.up.ShowMessage(Message::BackupReadOnly);
        ReturnToMainLoop();
      }
      if (answer == 27) ReturnToMainLoop();
    }
  }

  if (!proceed) {
    s.up.ShowMessage(Message::DiskFull);
    return false;
  }

  // Everything the save needs from the heap is taken before the disk is
  // touched; the image has a buffer of its own, so the entries in memory
  // stay as they are whatever happens.
  HeapBlock fileBlock(s.heap, kFileBlockSize);
  HeapBlock image(s.heap, kFonFileSize);
  if (!fileBlock || !image) {
    s.up.ShowMessage(Message::NotEnoughMemory);
    return false;
  }
  BuildFonImage(fon, s.config.dateFormat.View(), s.config.currentYear,
                std::span<std::uint8_t, kFonFileSize>(image.get(), kFonFileSize));

  std::vector<Told> told;
  bool written = false;
  if (EnoughSpace(s, n) || drxExists) {
    if (!WriteTemporaryFile(s, n, image.get(), newAttr, told)) {
      told.push_back({Message::TempSaveFailed, std::nullopt});
      Tell(s, told);
      return false;
    }
    written = true;
  }

  IoStatus status = 0;
  if (replaceBackup) {
    s.files.dos.SetAttr(n.baq, 0);
    if ((status = s.files.dos.Erase(n.baq)) != 0) {
      s.files.ioErrorCode = status;
      s.up.ShowMessage(Message::BackupEraseFailed);
      return false;
    }
  }
  if (fonExists) {
    if ((status = s.files.dos.Rename(n.fon, n.baq)) != 0) {
      s.files.dos.SyncDir(n.fon);
      s.files.ioErrorCode = status;
      s.up.ShowMessage(Message::BackupRenameFailed);
      return false;
    }
  }
  // From here until the new file has the .FON's name, the old directory is
  // only under the backup's name, while the screen still shows the .FON's.
  // A save that fails in between puts it back first, so that the name the
  // user knows holds the directory it held.
  bool oldFileIsBackup = fonExists;
  auto putBack = [&] {
    if (oldFileIsBackup) s.files.dos.Rename(n.baq, n.fon);
    oldFileIsBackup = false;
    s.files.dos.SyncDir(n.fon);
  };
  auto fail = [&](std::vector<Told> messages) {
    putBack();
    Tell(s, messages);
    return false;
  };
  // A signal that ends DRX at the space question below unwinds through
  // here: the old directory goes back under its own name then too, before
  // the rescue files are written.
  struct PutBackOnUnwind {
    decltype(putBack)& run;
    const int unwinding = std::uncaught_exceptions();
    ~PutBackOnUnwind() {
      if (std::uncaught_exceptions() > unwinding) run();
    }
  } putBackOnUnwind{putBack};

  if (!written) {
    bool enough = EnoughSpace(s, n);
    if (!enough && Holds(s, n.baq)) {
      // The backup now standing is the only copy of the old directory unless
      // the user gave it up already; it goes only with the user's consent.
      if (!oldFileGivenUp && AskErase(s, "BAQ", false) != 'Y')
        return fail({{Message::DiskFull, std::nullopt}});
      EraseIgnoringFailure(s, n.baq);
      oldFileIsBackup = oldFileIsBackup && Holds(s, n.baq);
      enough = EnoughSpace(s, n);
    }
    if (!enough) return fail({{Message::DiskFull, std::nullopt}});
    if (!WriteTemporaryFile(s, n, image.get(), newAttr, told)) {
      told.push_back({Message::TempSaveFailed, std::nullopt});
      return fail(told);
    }
  }

  status = s.files.dos.Rename(n.drx, n.fon);
  oldFileIsBackup = false;     // past the window: message 31 keeps its own files
  s.files.dos.SyncDir(n.fon);  // best effort: the renames are done either way
  if (status != 0) {
    // The new contents are safe under the temporary name; the user is told.
    TakeIdentity(s, fon, n.drx);
    s.files.ioErrorCode = status;
    s.up.ShowMessage(Message::FonRenameFailed);
  } else {
    TakeIdentity(s, fon, n.fon);
  }
  fon.changed = false;
  // Undoing a change made before this save leaves the entries differing
  // from the file again.
  NoteDirectorySaved(fon);
  return true;
}

}  // namespace drx
