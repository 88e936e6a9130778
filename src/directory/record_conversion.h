#pragma once
// The conversions between the .FON record and the entry line the editor
// works on, and what an entry line keeps of its record beside the texts.
#include <string>
#include <string_view>

#include "directory/day_number.h"
#include "directory/entry_line.h"
#include "directory/fon_record.h"

namespace drx {

// Normalises a record and lays out its entry line (entry number n).
// datePicture is DateFormat.
EntryLine RecordToEntryLine(const FonRecord& record, int n, std::string_view datePicture);
// Builds the record the save writes for an entry line.
FonRecord EntryLineToRecord(const EntryLine& line, std::string_view datePicture, int currentYear);
// The script name made a DOS name (blanks removed, one dot, 8.3).
std::string ScriptToDosName(std::string_view text12);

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

}  // namespace drx
