#include "commands/save.h"

#include <cstring>
#include <string>

#include "directory/directory.h"
#include "editor/undo.h"
#include "platform/control.h"
#include "screen/prompts.h"
#include "startup/guarded_files.h"

namespace drx {

namespace {

constexpr std::int64_t kRequiredSpace = kFonFileSize;
constexpr std::size_t kFileBlockSize = 128;

struct SaveNames {
  std::string fon, baq, drx;
};

// A drive that gives no figure counts as full.
bool EnoughSpace(CommandsState& s, const SaveNames& n) {
  std::int64_t bytes = 0;
  return s.files.FreeSpace(n.fon, &bytes) == 0 && bytes >= kRequiredSpace;
}

// Whether the directory holds the name at all, readable or not.
bool Holds(CommandsState& s, const std::string& name, FileInfo* info = nullptr) {
  return s.files.Probe(name, info) == 0;
}

char AskErase(CommandsState& s, std::string_view ext, bool readOnly) {
  ErasePrompt(s, ext, true, readOnly);
  const char answer = ReadYesNoEsc(s);
  ErasePrompt(s, ext, false, readOnly);
  return answer;
}

void EraseIgnoringFailure(CommandsState& s, const std::string& name) {
  s.files.SetAttr(name, 0);
  s.files.Erase(name);
}

// Writes the image to the .DRX and makes it durable. The file is always made
// anew: a file left at the name, or a link standing there, is removed first,
// so nothing is written through it and no other file's attributes change.
// closeAttr is the attribute word the new file ends up with.
bool WriteTemporaryFile(CommandsState& s, const SaveNames& n, const std::uint8_t* image,
                        FileAttr closeAttr) {
  if (Holds(s, n.drx)) s.files.Erase(n.drx);  // a failure shows at the create
  GuardedFile file;
  FileAttr oldAttr = 0;
  IoStatus status = 0;
  if (!GuardedOpen(s, n.drx, file, kFonFileSize, oldAttr, status, true)) {
    s.ioErrorCode = status;
    Say(s, 4);
    return false;
  }
  bool ok = true;
  std::size_t done = 0;
  // Contents that may not be on the disk are no better than a failed write.
  if (!GuardedWrite(s, file, image, 1, done, status) || !GuardedSync(s, file, status)) {
    s.ioErrorCode = status;
    Say(s, 5);
    ok = false;
  }
  if (!GuardedClose(s, file, closeAttr, status)) {
    s.ioErrorCode = status;
    Say(s, 6);
    ok = false;
  }
  // A temporary file that failed holds part of a directory at best; left
  // standing it would be mistaken for a whole one.
  if (!ok) s.files.Erase(n.drx);
  return ok;
}

}  // namespace

bool SaveDirectory(CommandsState& s) {
  s.helpTopic = 23;
  FonBuffer& fon = s.Current();
  SaveNames n;
  n.fon = fon.fullName.Str();
  n.baq = ReplaceExtension(n.fon, "BAQ");
  n.drx = ReplaceExtension(n.fon, "DRX");

  FileInfo fonInfo;
  const bool fonExists = Holds(s, n.fon, &fonInfo);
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
    if (s.files.GetAttr(n.baq, &baqAttr) == 0 && (baqAttr & kAttrReadOnly)) {
      const char answer = AskErase(s, "BAQ", true);
      if (answer == 'N') {
        Say(s, 3);
        ReturnToMainLoop();
      }
      if (answer == 27) ReturnToMainLoop();
    }
  }

  if (!proceed) {
    Say(s, 2);
    return false;
  }

  // Everything the save needs from the heap is taken before the disk is
  // touched; the image has a buffer of its own, so the entries in memory
  // stay as they are whatever happens.
  HeapBlock fileBlock(s.heap, kFileBlockSize);
  HeapBlock image(s.heap, kFonFileSize);
  if (!fileBlock || !image) {
    Say(s, 8);
    return false;
  }
  const std::string_view picture = s.config.dateFormat.View();
  for (int e = kEntries; e >= 1; --e) {
    const FonRecord record = EntryLineToRecord(fon.Entry(e), picture, s.currentYear);
    std::memcpy(image.get() + (e - 1) * kFonRecordSize, record.bytes.data(), kFonRecordSize);
  }

  bool written = false;
  if (EnoughSpace(s, n) || drxExists) {
    if (!WriteTemporaryFile(s, n, image.get(), newAttr)) {
      Say(s, 32);
      return false;
    }
    written = true;
  }

  IoStatus status = 0;
  if (replaceBackup) {
    s.files.SetAttr(n.baq, 0);
    if ((status = s.files.Erase(n.baq)) != 0) {
      s.ioErrorCode = status;
      Say(s, 34);
      return false;
    }
  }
  if (fonExists) {
    if ((status = s.files.Rename(n.fon, n.baq)) != 0) {
      s.files.SyncDir(n.fon);
      s.ioErrorCode = status;
      Say(s, 30);
      return false;
    }
  }

  if (!written) {
    bool enough = EnoughSpace(s, n);
    if (!enough && Holds(s, n.baq)) {
      // The backup now standing is the only copy of the old directory unless
      // the user gave it up already; it goes only with the user's consent.
      if (!oldFileGivenUp && AskErase(s, "BAQ", false) != 'Y') {
        s.files.SyncDir(n.fon);
        Say(s, 2);
        return false;
      }
      EraseIgnoringFailure(s, n.baq);
      enough = EnoughSpace(s, n);
    }
    if (!enough) {
      s.files.SyncDir(n.fon);
      Say(s, 2);
      return false;
    }
    written = WriteTemporaryFile(s, n, image.get(), newAttr);
  }

  if (!written) {
    s.files.SyncDir(n.fon);
    Say(s, 32);
    return false;
  }
  status = s.files.Rename(n.drx, n.fon);
  s.files.SyncDir(n.fon);  // best effort: the renames are done either way
  if (status != 0) {
    // The new contents are safe under the temporary name; the user is told.
    s.ioErrorCode = status;
    Say(s, 31);
  }
  fon.changed = false;
  // Undoing a change made before this save leaves the entries differing
  // from the file again.
  NoteDirectorySaved(fon);
  return true;
}

}  // namespace drx
