#include "directory/disk_file.h"

namespace drx {

FileStamp StampOf(const FileInfo& info) {
  return {true, info.device, info.inode, info.size, info.modifiedSec, info.modifiedNsec};
}

FileStamp StampAt(DosFiles& files, std::string_view name) {
  FileInfo info;
  if (files.Probe(name, &info) != 0) return {};
  return StampOf(info);
}

DiskChange CompareStamps(const FileStamp& seen, const FileStamp& now) {
  if (seen == now) return DiskChange::None;
  return now.present ? DiskChange::Changed : DiskChange::Removed;
}

bool RelockFile(DosFiles& files, FileHandle& lock, std::string_view name) {
  ReleaseFileLock(files, lock);
  bool heldElsewhere = false;
  // A file that cannot be locked (gone, not readable, a file system without
  // locks) is loaded and saved all the same: the lock only ever warns.
  files.Lock(name, &lock, &heldElsewhere);
  return heldElsewhere;
}

void ReleaseFileLock(DosFiles& files, FileHandle& lock) {
  if (lock >= 0) files.Unlock(lock);
  lock = -1;
}

}  // namespace drx
