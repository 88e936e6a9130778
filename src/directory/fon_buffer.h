#pragma once
// One loaded directory. A FonBuffer is one block from the bounded heap; its
// undo backups hang off it.
#include <array>
#include <cstdint>

#include "base/dos_files.h"
#include "base/heap.h"
#include "base/short_string.h"
#include "directory/disk_file.h"
#include "directory/entry_line.h"
#include "directory/fon_record.h"

namespace drx {

struct UndoBackup {
  UndoBackup* next = nullptr;  // newer
  UndoBackup* prev = nullptr;  // older
  std::uint8_t firstEntry = 1;
  std::uint8_t page = 1, row = 1, column = 1;
  std::uint8_t markStart = 0, markEnd = 0;
  bool marksOn = false;
  bool changed = false;
  std::uint16_t byteCount = 0;
  EntryLine* lines = nullptr;  // heap block of byteCount bytes
  // The directory's change count when the backup was taken, and once the
  // command that took it has finished (kChangeCountOpen until then). Undo
  // puts `changed` back only when nothing else changed the entries since.
  std::uint32_t changeCountAtPush = 0;
  std::uint32_t changeCountAfter = 0xFFFFFFFFu;
};
constexpr std::uint32_t kChangeCountOpen = 0xFFFFFFFFu;

struct FonBuffer {
  // Slots 1..200 are the entries; 201 and 202 are working space.
  std::array<EntryLine, kEntries + 2> lines;
  EntryLine& Entry(int n) { return lines[n - 1]; }
  const EntryLine& Entry(int n) const { return lines[n - 1]; }

  // In the host's bytes: up to 255 characters of any script.
  ShortString<1020> fullName;
  ShortString<255> displayName;  // code page 437, always exactly 64 characters
  FileAttr fileAttr = 0;
  std::uint64_t fileDevice = 0, fileInode = 0;  // identity of the file loaded
  // The file at fullName as the load or the latest save left it, and the
  // lock held on the file that was loaded or saved (-1: none).
  FileStamp diskStamp;
  FileHandle fileLock = -1;

  bool marksOn = false;
  std::uint8_t markStart = 0, markEnd = 0;
  std::array<std::uint8_t, kEntries> lineColours{};
  std::uint8_t& LineColour(int n) { return lineColours[n - 1]; }

  UndoBackup* newestBackup = nullptr;
  UndoBackup* oldestBackup = nullptr;
  bool undoAvailable = false;
  std::uint16_t undoCount = 0;

  bool changed = false;
  // Counts every change to the entries, so that Undo can tell whether the
  // entries changed after a backup other than by the command it undoes.
  std::uint32_t changeCount = 0;

  std::uint8_t savedPage = 1, savedRow = 1, savedColumn = 1, savedView = 0;
};

// A directory's backups are its own: only these give them back.
// Takes a backup out of its directory's list, at either end, and gives its
// memory back.
void ReleaseBackup(Heap& heap, FonBuffer& fon, UndoBackup* backup);
// Gives back every backup, newest first: nothing is left to undo.
void ReleaseBackups(Heap& heap, FonBuffer& fon);
// Gives back a directory and its backups; none is nothing.
void ReleaseFonBuffer(Heap& heap, FonBuffer* fon);

// Sets Changed and counts the change.
inline void SetChanged(FonBuffer& fon) {
  fon.changed = true;
  ++fon.changeCount;
}

}  // namespace drx
