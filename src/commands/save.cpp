// SaveDirectory: the new contents go to a temporary .DRX, the old file gets
// a second name (.BAQ, a hard link, or a copy where links are refused), and
// one replacing rename puts the .DRX in the .FON's place. A whole directory
// stands under the .FON's name after every single step, until the user
// agrees to give the old one up for space.
#include "commands/save.h"

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "base/control.h"
#include "base/dos_names.h"
#include "directory/fon_image.h"
#include "editor/undo.h"
#include "files/guarded_files.h"
#include "screen/main_screen.h"
#include "screen/prompts.h"

namespace drx {

namespace {

constexpr std::int64_t kRequiredSpace = kFonFileSize;

// A message the save owes the user, with the IoErrorCode it shows (none
// for the messages that show no number).
struct Told {
  Message message;
  std::optional<IoStatus> code;
};

// One save: the names, what stood at them when it started, what the user
// agreed to, and what it has done on the disk since.
struct SaveRun {
  SaveRun(CommandsContext& s_, FonBuffer& fon_) : s(s_), fon(fon_), seen(fon_.diskStamp) {}
  CommandsContext& s;
  FonBuffer& fon;
  // The file the save may replace without asking: the one DRX last read or
  // wrote, or the one the user has since agreed to replace.
  FileStamp seen;
  std::string fonName, baqName, drxName;
  FileInfo fonInfo;  // the .FON as the save found it
  bool fonExists = false, baqExists = false, drxExists = false;
  bool replaceBackup = false;  // both the .FON and an older backup stand
  // The user has agreed that the old directory may go for space.
  bool oldFileGivenUp = false;
  bool waitedForAnAnswer = false;  // a question of the save was up: the disk may have moved on
  FileAttr newAttr = 0;            // what the new file is given
  const std::uint8_t* image = nullptr;
  bool fonReplaced = false;          // the new contents stand under the .FON's name
  bool fonErased = false;            // the old directory went for space
  std::vector<FonBuffer*> unlocked;  // the directories whose locks were given up
  std::vector<Told> told;
  DosFiles& dos() { return s.files.dos; }
};

// A drive that gives no figure counts as full.
bool EnoughSpace(SaveRun& r) {
  std::int64_t bytes = 0;
  return r.dos().FreeSpace(r.fonName, &bytes) == 0 && bytes >= kRequiredSpace;
}

// Whether the directory holds the name at all, readable or not.
bool Holds(SaveRun& r, const std::string& name, FileInfo* info = nullptr) {
  return r.dos().Probe(name, info) == 0;
}

char AskErase(CommandsContext& s, std::string_view ext, bool readOnly) {
  ErasePrompt(s.ui, ext, true, readOnly);
  const char answer = ReadYesNoEsc(s.ui);
  ErasePrompt(s.ui, ext, false, readOnly);
  return answer;
}

void EraseIgnoringFailure(SaveRun& r, const std::string& name) {
  r.dos().SetAttr(name, 0);
  r.dos().Erase(name);
}

void Tell(CommandsContext& s, const std::vector<Told>& told) {
  for (const Told& t : told) {
    if (t.code) s.files.ioErrorCode = *t.code;
    s.up.ShowMessage(t.message);
  }
}

// The three names and what stands at them. A link stays the link the user
// made: the file it leads to is the one replaced, with its backup and
// temporary file beside it. False when something other than a file has
// taken the name: a folder, FIFO or device is never moved aside.
bool FindTheFiles(SaveRun& r) {
  r.fonName = r.fon.fullName.Str();
  r.fonExists = Holds(r, r.fonName, &r.fonInfo);
  if (r.fonExists && !r.fonInfo.linkTarget.empty()) {
    r.fonName = r.fonInfo.linkTarget;
    r.fonInfo = FileInfo{};
    r.fonExists = Holds(r, r.fonName, &r.fonInfo);
  }
  if (r.fonExists && !r.fonInfo.regular) return false;
  r.baqName = ReplaceExtension(r.fonName, "BAQ");
  r.drxName = ReplaceExtension(r.fonName, "DRX");
  return true;
}

// Whether the save may replace the file at the name: another program
// (Kolter counting its calls, a second DRX) may have written it since DRX
// read it, and replaced without a word its changes would live on only in
// the .BAQ, which the next save erases.
bool MayReplace(SaveRun& r) {
  const DiskChange change = ContentsChange(r.dos(), r.fonName, r.seen);
  if (change == DiskChange::None) return true;
  const bool removed = change == DiskChange::Removed;
  const std::string_view name = r.fon.fullName.View();
  r.s.screen.helpTopic = Topic::ChangedOnDisk;
  ChangedFilePrompt(r.s.ui, name, removed, true);
  const char answer = ReadYesNoEsc(r.s.ui);
  ChangedFilePrompt(r.s.ui, name, removed, false);
  r.s.screen.helpTopic = Topic::Saving;
  if (answer == 'Y') r.seen = StampWithContentsAt(r.dos(), r.fonName);
  return answer == 'Y';
}

// Whether there is room, or room to be had, and the user's leave to erase
// a read-only backup; Esc, and No at the read-only question, abandon the
// command before anything on disk has changed.
bool DecideToProceed(SaveRun& r) {
  r.baqExists = Holds(r, r.baqName);
  r.drxExists = Holds(r, r.drxName);
  r.replaceBackup = r.fonExists && r.baqExists;
  bool proceed = false;
  if (EnoughSpace(r) || r.drxExists || r.replaceBackup) {
    // Room, or room to be had from a leftover .DRX or the old backup.
    proceed = true;
  } else if (r.baqExists || r.fonExists) {
    const char answer = AskErase(r.s, r.baqExists ? "BAQ" : "FON", false);
    r.waitedForAnAnswer = true;
    if (answer == 27) ReturnToMainLoop();
    proceed = r.oldFileGivenUp = answer == 'Y';
  }
  if (r.replaceBackup) {
    FileAttr baqAttr = 0;
    if (r.dos().GetAttr(r.baqName, &baqAttr) == 0 && (baqAttr & kAttrReadOnly)) {
      const char answer = AskErase(r.s, "BAQ", true);
      r.waitedForAnAnswer = true;
      if (answer == 'N') {
        r.s.up.ShowMessage(Message::BackupReadOnly);
        ReturnToMainLoop();
      }
      if (answer == 27) ReturnToMainLoop();
    }
  }
  return proceed;
}

// The new file keeps the permission bits the old one has now, so that a
// private directory stays private, but never setuid, setgid or sticky: a
// directory is no program, and a save as root must not make one.
FileAttr NewFileAttr(const SaveRun& r) {
  const FileAttr attr = r.fonExists ? r.fonInfo.attr : r.fon.fileAttr;
  if (!(attr & kAttrHostMode)) return attr;
  return AttrFromMode(ModeFromAttr(attr) & 0777u) | (attr & 0xFFu);
}

// A file made in the old one's place belongs to whom the old one did: its
// owner and group where the host allows it (as root), else its group alone
// (a member of it), else the one saving; then the old permission bits.
void TakeOwnerAndMode(SaveRun& r, FileHandle h) {
  if (r.fonExists) {
    const std::int64_t owner = r.fonInfo.owner, group = r.fonInfo.group;
    if (r.dos().SetOwner(h, owner, group) != 0) r.dos().SetOwner(h, -1, group);
  }
  if (r.newAttr & kAttrHostMode) r.dos().SetMode(h, ModeFromAttr(r.newAttr));
}

// Writes the image to the .DRX and makes it durable. The file is always made
// anew: a file left at the name, or a link standing there, is removed first,
// so nothing is written through it and no other file's attributes change.
// A failure adds its messages to r.told for the caller to show once the
// disk is as the failed save leaves it.
bool WriteTemporaryFile(SaveRun& r) {
  if (Holds(r, r.drxName)) r.dos().Erase(r.drxName);  // a failure shows at the create
  GuardedFile file;
  FileAttr oldAttr = 0;
  IoStatus status = 0;
  if (!GuardedOpen(r.s.files, r.drxName, file, kFonFileSize, oldAttr, status, true)) {
    r.told.push_back({Message::TempCreateFailed, status});
    return false;
  }
  bool ok = true;
  std::size_t done = 0;
  // Contents that may not be on the disk are no better than a failed write.
  if (!GuardedWrite(r.s.files, file, r.image, 1, done, status) ||
      !GuardedSync(r.s.files, file, status)) {
    r.told.push_back({Message::TempWriteFailed, status});
    ok = false;
  }
  if (ok) TakeOwnerAndMode(r, file.handle);
  if (!GuardedClose(r.s.files, file, r.newAttr, status)) {
    r.told.push_back({Message::TempCloseFailed, status});
    ok = false;
  }
  // A temporary file that failed holds part of a directory at best; left
  // standing it would be taken for a whole one, so it goes before the user
  // is told, in case the program ends at the message.
  if (!ok) r.dos().Erase(r.drxName);
  return ok;
}

// The old file copied to the backup's name, whole and synced, where it
// cannot have a second name; 0, or the failing step's status (the partial
// copy removed again).
IoStatus CopyToBackup(SaveRun& r) {
  FileHandle in = -1, out = -1;
  IoStatus status = r.dos().Open(r.fonName, FileMode::ReadOnly, &in);
  if (status != 0) return status;
  status = r.dos().Create(r.baqName, &out);
  std::uint8_t chunk[4096];
  for (std::size_t got = 1; status == 0 && got > 0;) {
    status = r.dos().Read(in, chunk, sizeof chunk, &got);
    std::size_t put = 0;
    if (status == 0 && got > 0) status = r.dos().Write(out, chunk, got, &put);
    if (status == 0 && put < got) status = kWriteFailed;
  }
  r.dos().Close(in);
  if (out < 0) return status;
  if (status == 0) status = r.dos().Sync(out);
  if (status == 0) TakeOwnerAndMode(r, out);
  const IoStatus closed = r.dos().Close(out);
  if (status == 0) status = closed;
  if (status != 0) r.dos().Erase(r.baqName);
  return status;
}

// The old file under the backup's name as well: a second name for it, which
// takes no room and leaves the .FON as it is.
IoStatus MakeBackup(SaveRun& r) {
  if (r.dos().Link(r.fonName, r.baqName) == 0) return 0;
  return CopyToBackup(r);
}

// Every descriptor DRX holds on the old file goes before the file does:
// the locks keep an erased file's blocks allocated, and the room the user
// agreed to give would never come.
void ReleaseLocks(SaveRun& r) {
  for (FonBuffer* f : {r.s.dirs.firstFon, r.s.dirs.secondFon}) {
    if (!f || f->fileLock < 0) continue;
    const bool same = f == &r.fon || (f->fileDevice == r.fonInfo.device &&
                                      f->fileInode == r.fonInfo.inode && r.fonExists);
    if (!same) continue;
    ReleaseFileLock(r.dos(), f->fileLock);
    r.unlocked.push_back(f);
  }
}

// Short of room with nothing written yet: the backup, and with it the old
// directory, goes only with the user's consent. False when there is still
// no room.
bool MakeRoom(SaveRun& r) {
  if (EnoughSpace(r)) return true;
  if (!Holds(r, r.baqName)) return false;
  if (!r.oldFileGivenUp && AskErase(r.s, "BAQ", false) != 'Y') return false;
  r.oldFileGivenUp = true;
  ReleaseLocks(r);
  EraseIgnoringFailure(r, r.baqName);
  if (EnoughSpace(r)) return true;
  // The backup was a second name of the .FON: its room comes only with both.
  if (r.fonExists && Holds(r, r.fonName)) {
    EraseIgnoringFailure(r, r.fonName);
    r.fonErased = !Holds(r, r.fonName);
  }
  return EnoughSpace(r);
}

// The identity of the file that now holds the directory, for the duplicate
// test; none when it cannot be had, so that no other file is taken for it.
void TakeIdentity(SaveRun& r, const std::string& name) {
  FileInfo info;
  const bool known = r.dos().Probe(name, &info) == 0;
  r.fon.fileDevice = known ? info.device : 0;
  r.fon.fileInode = known ? info.inode : 0;
}

// The one step that changes what the .FON's name holds: the .DRX takes its
// place whole. Failed, the new contents are safe under the temporary name
// and the old ones where they were; the user is told.
void PutInPlace(SaveRun& r) {
  const IoStatus status = r.dos().Replace(r.drxName, r.fonName);
  r.dos().SyncDir(r.fonName);  // best effort: the rename is done either way
  if (status != 0) {
    TakeIdentity(r, r.drxName);
    r.s.files.ioErrorCode = status;
    r.s.up.ShowMessage(Message::FonRenameFailed);
    return;
  }
  r.fonReplaced = true;
  TakeIdentity(r, r.fonName);
  FileInfo info;
  r.fon.diskStamp = Holds(r, r.fonName, &info)
                        ? StampOf(info, std::span<const std::uint8_t>(r.image, kFonFileSize))
                        : FileStamp{};
}

// Whatever the save leaves at the name is DRX's own doing: a file it
// erased is expected no more, and the locks given up, or left on a file
// replaced, are taken on what the names hold now. A save that changed
// nothing there keeps its stamp, question and all. Runs on every way out,
// a signal's unwinding included.
struct AfterTheSave {
  SaveRun& r;
  ~AfterTheSave() {
    if (r.fonErased && !r.fonReplaced) r.fon.diskStamp = FileStamp{};
    if (r.fonReplaced) RelockFile(r.dos(), r.fon.fileLock, r.fonName);
    for (FonBuffer* f : r.unlocked) {
      if (f == &r.fon && r.fonReplaced) continue;
      RelockFile(r.dos(), f->fileLock, f == &r.fon ? r.fonName : f->fullName.Str());
    }
  }
};

// The file steps once the image is built, in the order that keeps a whole
// directory under the .FON's name: with room, the .DRX first; short of it,
// the room made first. False after a failure, its messages shown.
bool WriteAndReplace(SaveRun& r) {
  const AfterTheSave after{r};
  bool written = false;
  if (EnoughSpace(r) || r.drxExists) {
    if (!WriteTemporaryFile(r)) {
      r.told.push_back({Message::TempSaveFailed, std::nullopt});
      Tell(r.s, r.told);
      return false;
    }
    written = true;
  }
  IoStatus status = 0;
  if (r.replaceBackup) {
    r.dos().SetAttr(r.baqName, 0);
    if ((status = r.dos().Erase(r.baqName)) != 0) {
      Tell(r.s, {{Message::BackupEraseFailed, status}});
      return false;
    }
  }
  if (r.fonExists && (status = MakeBackup(r)) != 0) {
    Tell(r.s, {{Message::BackupRenameFailed, status}});
    return false;
  }
  if (!written) {
    if (!MakeRoom(r)) {
      Tell(r.s, {{Message::DiskFull, std::nullopt}});
      return false;
    }
    if (!WriteTemporaryFile(r)) {
      r.told.push_back({Message::TempSaveFailed, std::nullopt});
      Tell(r.s, r.told);
      return false;
    }
  }
  PutInPlace(r);
  return true;
}

}  // namespace

bool SaveDirectory(CommandsContext& s) {
  s.screen.helpTopic = Topic::Saving;
  SaveRun r(s, s.dirs.Current());
  if (!FindTheFiles(r)) {
    s.up.ShowMessage(Message::TempSaveFailed);
    return false;
  }
  if (!MayReplace(r)) ReturnToMainLoop();
  if (!DecideToProceed(r)) {
    s.up.ShowMessage(Message::DiskFull);
    return false;
  }
  // Another program may have written the file while a question was up.
  if (r.waitedForAnAnswer && !MayReplace(r)) ReturnToMainLoop();
  r.newAttr = NewFileAttr(r);

  // Everything the save needs from the heap is taken before the disk is
  // touched; the image has a buffer of its own, so the entries in memory
  // stay as they are whatever happens.
  HeapBlock fileBlock(s.heap, kFileBlockSize);
  HeapBlock image(s.heap, kFonFileSize);
  if (!fileBlock || !image) {
    s.up.ShowMessage(Message::NotEnoughMemory);
    return false;
  }
  BuildFonImage(r.fon, s.config.dateFormat.View(), s.config.currentYear,
                std::span<std::uint8_t, kFonFileSize>(image.get(), kFonFileSize));
  r.image = image.get();
  if (!WriteAndReplace(r)) return false;
  // Left in the .DRX, the new contents are not yet where the next load
  // looks for them: the directory still differs from its file.
  if (r.fonReplaced) r.fon.changed = false;
  // Undoing a change made before this save leaves the entries differing
  // from the file again.
  NoteDirectorySaved(r.fon);
  return true;
}

void SaveAndStay(CommandsContext& s) {
  // Changed or not: a copy on the disk is what the user asked for, and a
  // directory new in memory has no file until its first save.
  SaveDirectory(s);
  PlaceCursor(s.ui);
}

}  // namespace drx
