#pragma once
// The rescue on the way out: when the program ends without the user's say
// (a hang-up, the end of the terminal's input, SIGTERM and the other ending
// signals, an internal failure), every loaded directory with unsaved
// changes goes to a new file of its own beside its .FON. Nothing that
// stands on the disk is touched: not the .FON, not its .BAQ, not a file
// left by an earlier rescue.
#include <span>
#include <string>
#include <string_view>

#include "base/dos_files.h"
#include "base/heap.h"
#include "directory/fon_buffer.h"

namespace drx {

// How many names a rescue tries beside one .FON before it gives up.
constexpr int kRescueNames = 1000;

// The nth name a rescue of fonName tries: the file's own name with "-SAVE"
// before the extension, then "-SAVE1", "-SAVE2" ... up to kRescueNames - 1,
// in the directory of fonName and with its extension as spelt:
// "C:\DIR\KOLTER.FON" -> "C:\DIR\KOLTER-SAVE.FON", "C:\DIR\KOLTER-SAVE1.FON".
// A file name whose extension is in small letters gets "-save". The extension
// stays the .FON's, so "drx KOLTER-SAVE" loads the file again.
std::string RescueName(std::string_view fonName, int n);

// Writes every directory of fons (null slots skipped) that has unsaved
// changes to the first free RescueName beside it: created new (mode 0600,
// never over anything that stands at the name, in any letter case, nor at
// the name of a loaded directory), written whole from the same image the
// save writes, and synced; a file that could not be made whole is removed.
// Returns the lines to say on standard error, one for each directory
// rescued or lost; empty when nothing had changed.
std::string RescueDirectories(DosFiles& files, std::span<const FonBuffer* const> fons,
                              std::string_view datePicture, int currentYear);

// Whether the directories can be read after a fault: the heap's block
// chain and free list agree, and each loaded directory is still a live
// block of it.
bool HeapSound(const Heap& heap, std::span<const FonBuffer* const> fons);

}  // namespace drx
