#pragma once
// BlankLine: the entry line of an empty entry, laid out by the settings (the
// default baud rate, data bits, parity and stop bits, the date picture).
#include "directory/directory_state.h"
#include "directory/entry_line.h"
#include "directory/fon_record.h"
#include "files/settings.h"

namespace drx {

// BlankLine from the settings of the moment; MakeBlankLine from any.
void BuildBlankLine(DirectoryState& dirs, const ConfigSettings& config);
EntryLine MakeBlankLine(const ConfigSettings& config);
// The bytes of an empty entry: what the save writes for BlankLine, and so
// for every entry cleared or never filled, the same that `fontool build`
// writes for an entry its text leaves out. A new directory is 200 of them.
FonRecord EmptyFonRecord(const ConfigSettings& config = ConfigSettings{});

}  // namespace drx
