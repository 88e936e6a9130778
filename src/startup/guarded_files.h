#pragma once
// File operations that never stop the program: each reports success as a
// flag and a failure as an IoStatus, which the caller turns into a message.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "startup/files_state.h"

namespace drx {

// How a guarded open treats the file. Readers (the loader, the configuration,
// the help file) open for reading only and leave the attributes alone; the
// save clears attributes before writing and gives them back at the close.
enum class Access { ReadOnly, ReadWrite };

struct GuardedFile {
  FileHandle handle = -1;
  std::string name;         // as opened (real spelling when found)
  std::size_t recordSize = 1;
  Access access = Access::ReadOnly;
  bool IsOpen() const { return handle >= 0; }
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
// (real spelling) and size its size (or -IoStatus if the size query failed).
bool LocateFile(FilesState& s, std::string_view directory, std::string& name,
                std::int32_t& size);

// Opens (or with create, creates anew) a file. attr receives the attribute
// word the file had (0 for a new file). A missing file is created only with
// create; without it the open fails with IoStatus 2 and nothing is left
// behind. ReadWrite access clears the attributes first (a failure to clear
// is reported). Result: status == 0.
bool GuardedOpen(FilesState& s, std::string_view name, GuardedFile& file,
                 std::size_t recordSize, FileAttr& attr, IoStatus& status, bool create,
                 Access access = Access::ReadWrite);
// The same for a text file read by lines and positioned by byte offset.
bool GuardedOpenText(FilesState& s, std::string_view name, GuardedFile& file,
                     FileAttr& attr, IoStatus& status);
// Transfers whole records; done receives how many. A short transfer that
// leaves a record incomplete is a failure (100 read, 101 write).
bool GuardedRead(FilesState& s, GuardedFile& file, void* dest, std::size_t records,
                 std::size_t& done, IoStatus& status);
bool GuardedWrite(FilesState& s, GuardedFile& file, const void* src, std::size_t records,
                  std::size_t& done, IoStatus& status);
// Closes, then (ReadWrite access) gives the file the attribute word, whether
// or not the close succeeded. Result: whether the close succeeded.
bool GuardedClose(FilesState& s, GuardedFile& file, FileAttr attr, IoStatus& status);

// Text files: position at a byte offset; read the next line (CR LF or LF
// ended, terminator removed). False at the end of the file or on error.
bool GuardedSeek(FilesState& s, GuardedFile& file, std::int64_t offset, IoStatus& status);
bool GuardedReadLine(FilesState& s, GuardedFile& file, std::string& line);

}  // namespace drx
