#include "files/guarded_files.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "base/dos_names.h"

namespace drx {

namespace {

// Every guarded step passes its status through the pending one, so that
// ReadIoStatus always tells the latest step and the save's direct steps,
// which note their own, read it the same way.
IoStatus Settle(FilesState& s, IoStatus status) {
  NoteIoStatus(s, status);
  return ReadIoStatus(s);
}

std::int32_t ClampSize(std::int64_t size) {
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(size, 0, std::numeric_limits<std::int32_t>::max()));
}

std::uint8_t* BufferOf(GuardedFile& file) {
  return file.textBuffer ? file.textBuffer : file.ownBuffer.data();
}
std::size_t BufferSizeOf(const GuardedFile& file) {
  return file.textBuffer ? file.textBufferSize : file.ownBuffer.size();
}

// A step on a file that is not open fails with 6 (invalid handle).
bool RefuseUnopened(FilesState& s, const GuardedFile& file, IoStatus& status) {
  if (file.IsOpen()) return false;
  status = Settle(s, 6);
  return true;
}

std::size_t RecordSizeOf(const GuardedFile& file) {
  return file.recordSize == 0 ? 1 : file.recordSize;
}

// The bytes of a transfer of whole records, checked before it starts: the
// file must be open and the count must fit (else `overflow`).
bool StartTransfer(FilesState& s, const GuardedFile& file, std::size_t records, IoStatus overflow,
                   std::size_t& bytes, IoStatus& status) {
  if (RefuseUnopened(s, file, status)) return false;
  if (records > std::numeric_limits<std::size_t>::max() / RecordSizeOf(file)) {
    status = Settle(s, overflow);
    return false;
  }
  bytes = records * RecordSizeOf(file);
  return true;
}

void ForgetFile(GuardedFile& file) {
  file.handle = -1;
  file.written = false;
  file.bufferPos = file.bufferEnd = 0;
}

// Can this name be opened for reading as a regular file?
bool Openable(FilesState& s, std::string_view name) {
  FileHandle h = -1;
  if (s.dos.Open(name, FileMode::ReadOnly, &h) != 0) return false;
  s.dos.Close(h);
  return true;
}

std::string JoinDirectory(std::string_view directory, std::string_view name) {
  std::string out(directory);
  if (!out.empty() && !IsSeparator(out.back())) out += '/';
  out += name;
  return out;
}

}  // namespace

IoStatus ReadIoStatus(FilesState& s) {
  IoStatus status = s.pendingStatus;
  s.pendingStatus = 0;
  return status;
}

void NoteIoStatus(FilesState& s, IoStatus status) { s.pendingStatus = status; }

bool FileExists(FilesState& s, std::string_view name) {
  if (name.empty()) return false;
  bool found = Openable(s, name);
  s.pendingStatus = 0;
  return found;
}

std::int32_t FileSizeOf(FilesState& s, std::string_view name) {
  FileInfo info;
  IoStatus status = s.dos.Probe(name, &info);
  NoteIoStatus(s, status);
  if (status != 0 || !info.regular) return 0;
  return ClampSize(info.size);
}

bool LocateFile(FilesState& s, std::string_view directory, std::string& name, std::int32_t& size,
                FileInfo* found) {
  std::vector<std::string> places;
  places.push_back(directory.empty() ? name : JoinDirectory(directory, name));
  if (!directory.empty()) places.push_back(name);
  // Only a bare name is looked for in other places, as a name with a
  // directory says where it is.
  if (DirectoryPartLength(name) == 0) {
    std::string own = s.dos.ProgramDir();
    if (!own.empty()) places.push_back(JoinDirectory(own, name));
    if (auto path = s.dos.GetEnv("PATH")) {
      std::string_view rest = *path;
      while (!rest.empty()) {
        std::size_t colon = rest.find(':');
        std::string_view entry = rest.substr(0, colon);
        if (!entry.empty()) places.push_back(JoinDirectory(entry, name));
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
      }
    }
  }
  for (const auto& place : places) {
    if (place.empty() || !Openable(s, place)) continue;
    FileInfo info;
    IoStatus status = s.dos.Probe(place, &info);
    if (status == 0) {
      name = info.realName;
      size = ClampSize(info.size);
      if (found) *found = info;
    } else {
      name = place;
      size = -static_cast<std::int32_t>(status);
    }
    s.pendingStatus = 0;
    return true;
  }
  s.pendingStatus = 0;
  size = 0;
  return false;
}

bool GuardedOpen(FilesState& s, std::string_view name, GuardedFile& file, std::size_t recordSize,
                 FileAttr& attr, IoStatus& status, bool create, Access access) {
  file.name = std::string(name);
  file.recordSize = recordSize == 0 ? 1 : recordSize;
  file.access = access;
  file.textBuffer = nullptr;
  file.textBufferSize = 0;
  ForgetFile(file);
  attr = 0;
  if (name.empty()) {
    status = Settle(s, 2);
    return false;
  }

  const bool exists = FileExists(s, name);
  bool cleared = false;
  if (exists) {
    status = Settle(s, s.dos.GetAttr(name, &attr));
    if (status != 0) return false;
    if (access == Access::ReadWrite) {
      status = Settle(s, s.dos.SetAttr(name, 0));
      if (status != 0) return false;
      cleared = true;
    }
  }
  FileHandle h = -1;
  IoStatus result;
  if (create) {
    result = s.dos.Create(name, &h);
  } else {
    // A missing file is not made here: the open reports it (2), and a
    // directory, FIFO or device (5).
    result =
        s.dos.Open(name, access == Access::ReadOnly ? FileMode::ReadOnly : FileMode::ReadWrite, &h);
  }
  status = Settle(s, result);
  if (status != 0) {
    // The caller does not close a file that did not open, so the
    // attributes cleared for it go back now.
    if (cleared) s.dos.SetAttr(name, attr);
    return false;
  }
  file.handle = h;
  return true;
}

bool GuardedOpenText(FilesState& s, std::string_view name, GuardedFile& file, FileAttr& attr,
                     IoStatus& status, std::uint8_t* buffer, std::size_t bufferSize) {
  if (!GuardedOpen(s, name, file, 1, attr, status, false, Access::ReadOnly)) return false;
  if (buffer && bufferSize > 0) {
    file.textBuffer = buffer;
    file.textBufferSize = bufferSize;
  }
  return true;
}

bool GuardedRead(FilesState& s, GuardedFile& file, void* dest, std::size_t records,
                 std::size_t& done, IoStatus& status) {
  done = 0;
  std::size_t bytes = 0;
  if (!StartTransfer(s, file, records, kReadFailed, bytes, status)) return false;
  auto* out = static_cast<std::uint8_t*>(dest);
  // Bytes a line read has buffered come first.
  std::size_t got = std::min(bytes, file.bufferEnd - file.bufferPos);
  if (got > 0) {
    std::copy_n(BufferOf(file) + file.bufferPos, got, out);
    file.bufferPos += got;
  }
  IoStatus result = 0;
  if (got < bytes) {
    std::size_t n = 0;
    result = s.dos.Read(file.handle, out + got, bytes - got, &n);
    got += n;
  }
  done = got / RecordSizeOf(file);
  // Less than every record asked for means the file is not what the caller
  // expects (it shrank, or is not the file it was): a failed read.
  if (result == 0 && got < bytes) result = kReadFailed;
  status = Settle(s, result);
  return status == 0;
}

bool GuardedWrite(FilesState& s, GuardedFile& file, const void* src, std::size_t records,
                  std::size_t& done, IoStatus& status) {
  done = 0;
  std::size_t bytes = 0;
  if (!StartTransfer(s, file, records, kWriteFailed, bytes, status)) return false;
  std::size_t n = 0;
  IoStatus result = 0;
  if (bytes > 0) {
    file.written = true;
    result = s.dos.Write(file.handle, src, bytes, &n);
  }
  done = n / RecordSizeOf(file);
  if (result == 0 && n < bytes) result = kWriteFailed;
  status = Settle(s, result);
  return status == 0;
}

bool GuardedSync(FilesState& s, GuardedFile& file, IoStatus& status) {
  if (RefuseUnopened(s, file, status)) return false;
  status = Settle(s, s.dos.Sync(file.handle));
  if (status == 0) file.written = false;
  return status == 0;
}

bool GuardedClose(FilesState& s, GuardedFile& file, FileAttr attr, IoStatus& status) {
  if (RefuseUnopened(s, file, status)) return false;
  IoStatus result = 0;
  // What was written must be on the disk before anything renames it.
  if (file.written) result = s.dos.Sync(file.handle);
  IoStatus closed = s.dos.Close(file.handle);
  if (result == 0) result = closed;
  ForgetFile(file);
  status = Settle(s, result);
  // The attributes go back whatever the close said; that step reports nothing.
  if (file.access == Access::ReadWrite) s.dos.SetAttr(file.name, attr);
  return status == 0;
}

bool GuardedSeek(FilesState& s, GuardedFile& file, std::int64_t offset, IoStatus& status) {
  if (RefuseUnopened(s, file, status)) return false;
  file.bufferPos = file.bufferEnd = 0;
  status = Settle(s, s.dos.Seek(file.handle, offset));
  return status == 0;
}

bool GuardedReadLine(FilesState& s, GuardedFile& file, std::string& line) {
  line.clear();
  if (!file.IsOpen()) {
    NoteIoStatus(s, 6);
    return false;
  }
  std::uint8_t* buf = BufferOf(file);
  bool any = false;
  for (;;) {
    if (file.bufferPos == file.bufferEnd) {
      std::size_t n = 0;
      IoStatus result = s.dos.Read(file.handle, buf, BufferSizeOf(file), &n);
      if (result != 0) {
        NoteIoStatus(s, result);
        file.bufferPos = file.bufferEnd = 0;
        return false;
      }
      if (n == 0) return any;  // end of file: a last line without LF still counts
      file.bufferPos = 0;
      file.bufferEnd = n;
    }
    const std::uint8_t* begin = buf + file.bufferPos;
    const std::uint8_t* end = buf + file.bufferEnd;
    const std::uint8_t* lf = std::find(begin, end, std::uint8_t{'\n'});
    line.append(reinterpret_cast<const char*>(begin), static_cast<std::size_t>(lf - begin));
    any = true;
    if (lf != end) {
      file.bufferPos = static_cast<std::size_t>(lf - buf) + 1;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return true;
    }
    file.bufferPos = file.bufferEnd;
  }
}

}  // namespace drx
