#pragma once
// DOS file services, as the program asks for them. The program works on
// DOS-style names ("\" or "/" between directories, an optional drive "X:")
// spelt in the host's own bytes, so that any folder the host has can be
// named; only what is shown is code page 437. The host's file layer maps
// them onto the host: each part of a name is the entry spelt so, else the
// single entry that matches it without regard to case, and comes back in
// its real spelling; permission bits stand in for attributes; errno is
// folded into the 16-bit IoStatus the program reports.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace drx {

// 0 success; DOS error numbers for ordinary failures; 100 (read) and 101
// (write) for failed or short transfers; a critical error in the high byte.
using IoStatus = std::uint16_t;

// The attribute word kept between opening and closing a file. The low byte
// holds the DOS bits; with kAttrHostMode set, bits 16-27 hold the file's exact
// permission bits, which giving the word back restores.
using FileAttr = std::uint32_t;
constexpr FileAttr kAttrReadOnly = 0x01;
constexpr FileAttr kAttrHidden = 0x02;
constexpr FileAttr kAttrSystem = 0x04;
constexpr FileAttr kAttrArchive = 0x20;
constexpr FileAttr kAttrHostMode = 0x80000000u;
constexpr FileAttr AttrFromMode(unsigned mode) {
  return kAttrHostMode | ((mode & 07777u) << 16) | ((mode & 0200u) ? 0u : kAttrReadOnly) |
         kAttrArchive;
}
constexpr unsigned ModeFromAttr(FileAttr attr) { return (attr >> 16) & 07777u; }

// The low byte that goes with a critical error: the number DOS gives a call
// failed from its critical-error handler.
constexpr IoStatus kCriticalFailLowByte = 83;
constexpr IoStatus kReadFailed = 100;
constexpr IoStatus kWriteFailed = 101;

enum class FileMode { ReadOnly, ReadWrite };

struct FileInfo {
  // The name as found: each component in its real spelling, "/" between
  // them, a drive prefix dropped; relative names stay relative.
  std::string realName;
  bool regular = false;  // a regular file (not a directory, FIFO, device)
  // For a symbolic link (or a chain of them): the host path of the file at
  // its end, which need not exist; empty for anything else, and for a chain
  // that does not end.
  std::string linkTarget;
  std::int64_t size = 0;
  FileAttr attr = 0;
  std::uint64_t device = 0, inode = 0;  // identity, for telling two names of one file apart
  std::uint32_t owner = 0, group = 0;   // the host's user and group ids
  // Last modification, to the nanosecond the file system keeps.
  std::int64_t modifiedSec = 0;
  std::int32_t modifiedNsec = 0;
};

// Handle of an open file; -1 when not open.
using FileHandle = int;

class DosFiles {
 public:
  virtual ~DosFiles() = default;

  // Does the directory hold this name (lstat semantics: readable or not, any
  // kind of file)? Fills info when given (for a symbolic link, about the file
  // it points to). 2 (not found) or 3 (path) otherwise.
  virtual IoStatus Probe(std::string_view name, FileInfo* info) = 0;
  // Opens an existing regular file without blocking (a FIFO or device is
  // refused with 5). Never creates.
  virtual IoStatus Open(std::string_view name, FileMode mode, FileHandle* handle) = 0;
  // Creates a new empty file for writing, mode 0600, with O_EXCL: whatever
  // stands at the name (file, symlink, hard link) is removed first, never
  // written through. The name takes the letter case the caller gives.
  virtual IoStatus Create(std::string_view name, FileHandle* handle) = 0;
  // Creates a file where nothing stands, mode 0600: 5 when the directory
  // holds the name already in any letter case (file, link, folder), so that
  // nothing there is ever removed or written through.
  virtual IoStatus CreateNew(std::string_view name, FileHandle* handle) = 0;
  virtual IoStatus Read(FileHandle h, void* dest, std::size_t bytes, std::size_t* done) = 0;
  virtual IoStatus Write(FileHandle h, const void* src, std::size_t bytes, std::size_t* done) = 0;
  virtual IoStatus Seek(FileHandle h, std::int64_t offset) = 0;
  virtual IoStatus Sync(FileHandle h) = 0;
  virtual IoStatus Close(FileHandle h) = 0;

  virtual IoStatus GetAttr(std::string_view name, FileAttr* attr) = 0;
  // A word with kAttrHostMode restores those permission bits exactly;
  // otherwise the read-only bit clears or sets the owner's write bit.
  virtual IoStatus SetAttr(std::string_view name, FileAttr attr) = 0;
  virtual IoStatus Erase(std::string_view name) = 0;
  // Never replaces an existing file (fails with 5, as on DOS).
  virtual IoStatus Rename(std::string_view from, std::string_view to) = 0;
  // The one rename that replaces: in a single step the file at `to` (found
  // in any letter case, else made in the caller's) becomes `from`, so that
  // a whole file stands at `to` at every instant. A folder there is kept (5).
  virtual IoStatus Replace(std::string_view from, std::string_view to) = 0;
  // A second name for the file at `existing` (a hard link); never replaces
  // anything at `newName` (5). Fails on a file system without hard links or
  // where the host forbids them, which the caller answers with a copy.
  virtual IoStatus Link(std::string_view existing, std::string_view newName) = 0;
  // Gives an open file an owner and a group (the host's ids; -1 leaves one
  // as it is), and permission bits exactly as given.
  virtual IoStatus SetOwner(FileHandle h, std::int64_t owner, std::int64_t group) = 0;
  virtual IoStatus SetMode(FileHandle h, unsigned mode) = 0;
  // Free bytes of the file system holding the name's directory.
  virtual IoStatus FreeSpace(std::string_view name, std::int64_t* bytes) = 0;
  // fsync of the directory holding the name.
  virtual IoStatus SyncDir(std::string_view name) = 0;

  // An advisory shared lock on the whole file, held through a handle of its
  // own until Unlock (or the end of the file layer): it tells another
  // program that the file is in use and stops nobody. Never waits. 0 with
  // *handle set when the lock is held; *heldElsewhere tells whether another
  // program holds a lock on the file (a shared one, as another DRX does, or
  // one that kept this one from being taken, *handle then -1).
  virtual IoStatus Lock(std::string_view name, FileHandle* handle, bool* heldElsewhere) = 0;
  // Gives the lock up; -1 is nothing.
  virtual void Unlock(FileHandle handle) = 0;

  // A folder of this user's alone, at a host path: made, with any missing
  // folder above it, mode 0700 when not there. 0 only when it is a folder
  // (not a link to one) owned by this user with no access for group or
  // others; 5 otherwise.
  virtual IoStatus PrivateFolder(std::string_view path) = 0;
  // The names in a folder (a name's directory part, "" for the current
  // folder), "." and ".." left out, in no particular order.
  virtual IoStatus ListFolder(std::string_view folder, std::vector<std::string>* names) = 0;
  // The absolute host path the name stands for, found as every call finds
  // it (the last part as given when nothing is there yet); empty when its
  // folder cannot be found.
  virtual std::string HostPathOf(std::string_view name) = 0;

  // Process services, in the host's bytes, as names are.
  virtual std::optional<std::string> GetEnv(std::string_view name) = 0;
  virtual std::string ProgramDir() = 0;  // directory of the running binary, no trailing "/"
  virtual std::uint32_t UserId() = 0;    // the user the process acts as
};

}  // namespace drx
