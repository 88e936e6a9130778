#pragma once
// What a loaded directory knows of the file on disk: what the file held
// and how it looked when DRX last read or wrote it, so that a save can tell
// whether another program has written it since, and the advisory lock that
// tells other programs the file is in use.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/dos_files.h"
#include "files/files_state.h"

namespace drx {

// A file's contents in 32 bytes (SHA-256): two files with the same digest
// hold the same bytes, for any purpose a directory is put to.
struct ContentDigest {
  std::array<std::uint8_t, 32> bytes{};
  bool operator==(const ContentDigest&) const = default;
};
ContentDigest DigestOf(std::span<const std::uint8_t> data);

// The file at a directory's name as DRX last saw it; none at all when the
// directory's own save left nothing there (its contents went to the .DRX,
// or the user gave the file up for space).
struct FileStamp {
  bool present = false;
  std::uint64_t device = 0, inode = 0;
  std::int64_t size = 0;
  std::int64_t modifiedSec = 0;
  std::int32_t modifiedNsec = 0;
  // What the file held, once the load read it or the save wrote it.
  bool contentsKnown = false;
  ContentDigest contents;
};

FileStamp StampOf(const FileInfo& info);
FileStamp StampOf(const FileInfo& info, std::span<const std::uint8_t> contents);
// The stamp of whatever the name holds now (none when it holds nothing),
// without its contents.
FileStamp StampAt(DosFiles& files, std::string_view name);
// The same with what it holds, where it can be read.
FileStamp StampWithContentsAt(DosFiles& files, std::string_view name);

enum class DiskChange {
  None,     // the file is the one DRX saw
  Changed,  // other contents, or something other than a file
  Removed,  // gone from the name
};
// By the file's identity and times alone: whether the name still holds the
// very file DRX saw, untouched (the duplicate-load test asks this).
DiskChange CompareStamps(const FileStamp& seen, const FileStamp& now);
// By the contents: reads the file at the name (a directory's worth and one
// byte more) and compares it with what DRX saw, so that a touch, a change
// of mode, a second name or the same bytes written again is no change, and
// any other bytes are one whatever the file's times say. A file that cannot
// be read is judged by its identity and times.
DiskChange ContentsChange(DosFiles& files, std::string_view name, const FileStamp& seen);

// Takes the lock on the file now at the name in place of the one `lock`
// held (released first: a lock of DRX's own on the same file would count as
// another's); true when another program holds one on it too.
bool RelockFile(DosFiles& files, FileHandle& lock, std::string_view name);
void ReleaseFileLock(DosFiles& files, FileHandle& lock);

// What a save cut short may have left beside a .FON, said so that the user
// finds it before anything erases it: with the .FON gone, a whole .DRX (the
// new contents) or the .BAQ (the ones before), which is newer and how to use
// each; with the .FON there, a whole .DRX newer than it. Empty when there is
// nothing to say. Lines end with "\n"; names are shown escaped.
std::string LeftoverNotice(DosFiles& files, std::string_view fonName);
// The same for the file a load of givenName looks for (LoadDirectory's
// name rules), to be said before the load, and so before any save.
std::string LeftoverNoticeFor(FilesState& files, std::string_view givenName);

}  // namespace drx
