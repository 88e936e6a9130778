#pragma once
// Loading a directory, the conversions between FonRecord and EntryLine, and
// BlankLine.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/heap.h"
#include "base/numbers.h"
#include "base/upcalls.h"
#include "directory/day_number.h"
#include "directory/directory_state.h"
#include "directory/fon_record.h"
#include "files/files_state.h"
#include "files/settings.h"

namespace drx {

// The name with its extension forced to FON ("FOO" -> "FOO.FON",
// "FOO.TXT" -> "FOO.FON", "C:\A.B\FOO" -> "C:\A.B\FOO.FON"). An extension
// FON in any case stays as spelt, and a file name all in small letters gets
// "fon" ("mylist" -> "mylist.fon").
std::string ForceFonExtension(std::string_view name);
// The full name made exactly 64 characters: padded, or shortened with three
// dots before the last separator so that the start and the file name show.
std::string MakeDisplayName(std::string_view fullName);

// BlankLine from the settings of the moment; MakeBlankLine from any.
void BuildBlankLine(DirectoryState& dirs, const ConfigSettings& config);
EntryLine MakeBlankLine(const ConfigSettings& config);

// The DayNumber the load found for the entry (bytes el::kStoredDay..+1).
DayNumber StoredDay(const EntryLine& line);
void SetStoredDay(EntryLine& line, DayNumber day);
// Whether the year digits of the Last Call text are only the blank date's
// (byte el::kBlankYear).
bool YearIsBlank(const EntryLine& line);
void SetYearIsBlank(EntryLine& line, bool blank);
// For a command that copies the Last Call text alone: what the line keeps
// beside that text (the stored day and the blank-year mark) goes with it.
void CopyDateState(EntryLine& to, const EntryLine& from);

// Normalises a record and lays out its entry line (entry number n).
// datePicture is DateFormat.
EntryLine RecordToEntryLine(const FonRecord& record, int n, std::string_view datePicture);
// Builds the record the save writes for an entry line.
FonRecord EntryLineToRecord(const EntryLine& line, std::string_view datePicture, int currentYear);
// The whole file image of a directory, as the save and the rescue write it:
// every entry through EntryLineToRecord, in entry order.
void BuildFonImage(const FonBuffer& fon, std::string_view datePicture, int currentYear,
                   std::span<std::uint8_t, kFonFileSize> image);
// The script name made a DOS name (blanks removed, one dot, 8.3).
std::string ScriptToDosName(std::string_view text12);

// What a load reads and sets: the file layer, the heap the directory comes
// from, the settings its entries and BlankLine are laid out by, the slots
// and the cursor, the help topic (Loading, while it runs) and where its
// messages go. Built once by whoever holds the parts.
struct LoadContext {
  FilesState& files;
  Heap& heap;
  const ConfigSettings& config;
  const ColourTable& colours;
  DirectoryState& dirs;
  Topic& helpTopic;
  Upcalls& up;
};

// LoadDirectory: finds, checks and reads a .FON into CurrentFon (a new
// FonBuffer when CurrentFon is none). Shows its own messages (FonNotFound,
// FonWrongSize, AlreadyLoaded, the memory ones, FonOpenFailed and
// FonReadFailed); true on success.
bool LoadDirectory(const LoadContext& s, std::string_view name, bool intoFirstSlot);

}  // namespace drx
