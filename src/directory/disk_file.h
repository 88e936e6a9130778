#pragma once
// What a loaded directory knows of the file on disk: how the file looked
// when DRX last read or wrote it, so that a save can tell whether another
// program has written it since, and the advisory lock that tells other
// programs the file is in use.
#include <cstdint>
#include <string_view>

#include "base/dos_files.h"

namespace drx {

// The file at a directory's name as DRX last saw it; none at all when the
// directory's own save left nothing there (its contents went to the .DRX).
struct FileStamp {
  bool present = false;
  std::uint64_t device = 0, inode = 0;
  std::int64_t size = 0;
  std::int64_t modifiedSec = 0;
  std::int32_t modifiedNsec = 0;
  bool operator==(const FileStamp&) const = default;
};

FileStamp StampOf(const FileInfo& info);
// The stamp of whatever the name holds now (none when it holds nothing).
FileStamp StampAt(DosFiles& files, std::string_view name);

enum class DiskChange {
  None,     // the file is the one DRX saw
  Changed,  // written in place, replaced by another file, or only touched
  Removed,  // gone from the name
};
DiskChange CompareStamps(const FileStamp& seen, const FileStamp& now);

// Takes the lock on the file now at the name in place of the one `lock`
// held (released first: a lock of DRX's own on the same file would count as
// another's); true when another program holds one on it too.
bool RelockFile(DosFiles& files, FileHandle& lock, std::string_view name);
void ReleaseFileLock(DosFiles& files, FileHandle& lock);

}  // namespace drx
