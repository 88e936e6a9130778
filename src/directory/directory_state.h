#pragma once
// The loaded directories and the cursor: what the loader sets and every
// layer above reads.
#include <cstdint>

#include "directory/entry_line.h"
#include "directory/fon_buffer.h"

namespace drx {

struct DirectoryState {
  FonBuffer* firstFon = nullptr;
  FonBuffer* secondFon = nullptr;
  FonBuffer* currentFon = nullptr;
  EntryLine blankLine{};
  // True while LoadDirectory takes memory: no directory may be current then,
  // so the heap-shortage handler may also give up the kept directory's
  // backups.
  bool loadingDirectory = false;

  // Cursor state (the loader resets page, row and column).
  int currentPage = 1;
  int cursorRow = 1;
  int cursorColumn = 1;
  int columnView = 0;  // 0 main view, 1 "Other info"
  int entriesPerPage = 10;
  int pageCount = 20;

  int EntryIndex(int page, int row) const { return row + entriesPerPage * (page - 1); }
  int CursorEntry() const { return EntryIndex(currentPage, cursorRow); }
  FonBuffer& Current() { return *currentFon; }
  // The other loaded directory, or nullptr.
  FonBuffer* OtherFon() { return currentFon == firstFon ? secondFon : firstFon; }
};

}  // namespace drx
