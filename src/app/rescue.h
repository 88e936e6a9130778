#pragma once
// The rescue on the way out: when the program ends without the user's say
// (a hang-up, the end of the terminal's input, SIGTERM and the other ending
// signals, an internal failure), every loaded directory with unsaved
// changes goes to a new file of its own beside its .FON, or, where that
// folder cannot take it (read-only, full), to a private folder of the
// user's. Nothing that stands on the disk is touched: not the .FON, not its
// .BAQ, not a file left by an earlier rescue.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/dos_files.h"
#include "base/heap.h"
#include "directory/fon_buffer.h"

namespace drx {

// How many names a rescue tries in one folder before it gives up.
constexpr int kRescueNames = 1000;

// The nth name a rescue of fonName tries beside it: the file's own name
// with "-SAVE" before the extension, then "-SAVE1", "-SAVE2" ... up to
// kRescueNames - 1, in the directory of fonName and with its extension as
// spelt: "C:\DIR\KOLTER.FON" -> "C:\DIR\KOLTER-SAVE.FON",
// "C:\DIR\KOLTER-SAVE1.FON". A file name whose extension is in small letters
// gets "-save". The extension stays the .FON's, so "drx KOLTER-SAVE" loads
// the file again.
std::string RescueName(std::string_view fonName, int n);

// The folders a rescue falls back on, in the order tried: $XDG_STATE_HOME/drx
// (by default ~/.local/state/drx), then ${TMPDIR:-/tmp}/drx-UID. Worked out
// at start-up from the environment, so that the way out looks nothing up;
// an environment value that is not an absolute path is passed over.
struct RescuePlaces {
  std::vector<std::string> folders;
};
RescuePlaces FallbackPlaces(DosFiles& files);
// The places the rescue without places of its own uses from now on.
void SetRescuePlaces(RescuePlaces places);

// The nth name a rescue of fonName tries in a fallback folder: RescueName's
// file name with a hash of the .FON's full host path after "-SAVE"
// ("KOLTER-SAVE-0123456789abcdef.FON", then "KOLTER-SAVE1-0123456789abcdef.FON"),
// so that the rescues of two KOLTER.FON of different folders never meet
// and each start finds those of its own directory.
std::string FallbackRescueName(std::string_view folder, std::string_view fonName,
                               std::string_view fonHostPath, int n);

// The rescue files of a .FON there are now: beside it, then in each
// fallback folder; full names, in that order, each folder's sorted.
std::vector<std::string> FindRescues(DosFiles& files, std::string_view fonName,
                                     const RescuePlaces& places);

// What a load says of the rescue files of fonName (FindRescues): the
// newest of those written after the .FON (fon: its time as loaded; none
// when there is no .FON, and then every rescue counts), when it was written
// and where the other rescue files lie, in the lines of its window, ending
// with "Load it as the second directory? [Y/N/Esc] " when `offer` is set.
// None when no rescue is newer.
struct RescueNotice {
  std::string newest;  // its name, as FindRescues gives it
  std::vector<std::string> lines;
};
std::optional<RescueNotice> FindRescueNotice(DosFiles& files, std::string_view fonName,
                                             const FileInfo* fon, const RescuePlaces& places,
                                             bool offer);
// The same with the places set at start-up.
std::optional<RescueNotice> FindRescueNotice(DosFiles& files, std::string_view fonName,
                                             const FileInfo* fon, bool offer);

// Writes every directory of fons (null slots skipped) that has unsaved
// changes to the first free RescueName beside it, else to the first free
// FallbackRescueName of the first fallback folder that is a private folder
// of the user's (made, mode 0700, when missing): created new (mode 0600,
// never over anything that stands at the name, in any letter case, nor at
// the name of a loaded directory), written whole from the same image the
// save writes, and synced; a file that could not be made whole is removed.
// Returns the lines to say on standard error, one for each directory
// rescued or lost, naming where it went and each place tried before (names
// escaped for the terminal); empty when nothing had changed.
std::string RescueDirectories(DosFiles& files, std::span<const FonBuffer* const> fons,
                              std::string_view datePicture, int currentYear,
                              const RescuePlaces& places);
// The same with the places set at start-up.
std::string RescueDirectories(DosFiles& files, std::span<const FonBuffer* const> fons,
                              std::string_view datePicture, int currentYear);

// Whether the directories can be read after a fault: the heap's block
// chain and free list agree, and each loaded directory is still a live
// block of it.
bool HeapSound(const Heap& heap, std::span<const FonBuffer* const> fons);

}  // namespace drx
