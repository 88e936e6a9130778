#pragma once
// File operations that never stop the program: each reports success as a
// flag and a failure as an IoStatus, which the caller turns into a message.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "files/files_state.h"

namespace drx {

// How a guarded open treats the file. Readers (the loader, the configuration,
// the help file) open for reading only and leave the attributes alone; the
// save clears attributes before writing and gives them back at the close.
enum class Access { ReadOnly, ReadWrite };

// The heap block a load or a save takes for its open file, beside the data.
constexpr std::size_t kFileBlockSize = 128;

struct GuardedFile {
  FileHandle handle = -1;
  std::string name;  // the name it was opened under
  std::size_t recordSize = 1;
  Access access = Access::ReadOnly;
  bool written = false;  // written since the last sync: the close syncs it first
  bool IsOpen() const { return handle >= 0; }

  // Text files read through a buffer: the caller's (a heap block given to
  // GuardedOpenText) or, without one, the small one here.
  std::uint8_t* textBuffer = nullptr;
  std::size_t textBufferSize = 0;
  std::size_t bufferPos = 0, bufferEnd = 0;
  std::array<std::uint8_t, 128> ownBuffer{};
};

// The IoStatus of the latest file operation; reading it clears it.
IoStatus ReadIoStatus(FilesState& s);
// Records a step's status for ReadIoStatus (used by the save's direct steps).
void NoteIoStatus(FilesState& s, IoStatus status);

// True when the name is a regular file that can be opened for reading.
// An empty name is false.
bool FileExists(FilesState& s, std::string_view name);
// Size as the directory search gives it; 0 when not found.
std::int32_t FileSizeOf(FilesState& s, std::string_view name);
// Finds a file: directory + name, then the name as it stands, then in the
// program's own directory and along PATH (":"-separated), each only for a
// name without a directory part. On success name becomes the full name found
// (real spelling) and size its size (or -IoStatus if the size query failed);
// found, when given, receives what that query gave.
bool LocateFile(FilesState& s, std::string_view directory, std::string& name, std::int32_t& size,
                FileInfo* found = nullptr);

// Opens (or with create, creates anew) a file. attr receives the attribute
// word the file had (0 for a new file). A missing file is created only with
// create; without it the open fails with IoStatus 2 and nothing is left
// behind. Only regular files open (a directory, FIFO or device gives 5).
// ReadWrite access clears the attributes first (a failure to clear is
// reported) and puts them back when the open then fails. Result: status == 0.
bool GuardedOpen(FilesState& s, std::string_view name, GuardedFile& file, std::size_t recordSize,
                 FileAttr& attr, IoStatus& status, bool create, Access access = Access::ReadWrite);
// The same for a text file read by lines and positioned by byte offset,
// opened for reading only. The read buffer, when given, must outlive the
// file's use; without one the file's own small buffer serves.
bool GuardedOpenText(FilesState& s, std::string_view name, GuardedFile& file, FileAttr& attr,
                     IoStatus& status, std::uint8_t* buffer = nullptr, std::size_t bufferSize = 0);
// Transfers whole records; done receives how many. A short transfer that
// leaves a record incomplete is a failure (100 read, 101 write).
bool GuardedRead(FilesState& s, GuardedFile& file, void* dest, std::size_t records,
                 std::size_t& done, IoStatus& status);
bool GuardedWrite(FilesState& s, GuardedFile& file, const void* src, std::size_t records,
                  std::size_t& done, IoStatus& status);
// Puts what was written on the disk now, so that a failure can be told from
// a failed close; the close then has nothing left to sync. Result: status == 0.
bool GuardedSync(FilesState& s, GuardedFile& file, IoStatus& status);
// Closes (a file written to since its last sync is synced first, and a
// failed sync fails the close), then (ReadWrite access) gives the file the
// attribute word, whether or not the close succeeded. Result: whether the
// close succeeded.
bool GuardedClose(FilesState& s, GuardedFile& file, FileAttr attr, IoStatus& status);

// Text files: position at a byte offset; read the next line (CR LF or LF
// ended, terminator removed). False at the end of the file or on error; an
// error is left for ReadIoStatus, the end of the file leaves 0.
bool GuardedSeek(FilesState& s, GuardedFile& file, std::int64_t offset, IoStatus& status);
bool GuardedReadLine(FilesState& s, GuardedFile& file, std::string& line);

}  // namespace drx
