#pragma once
// BlankLine: the entry line of an empty entry, laid out by the settings (the
// default baud rate, data bits, parity and stop bits, the date picture).
#include "directory/directory_state.h"
#include "directory/entry_line.h"
#include "files/settings.h"

namespace drx {

// BlankLine from the settings of the moment; MakeBlankLine from any.
void BuildBlankLine(DirectoryState& dirs, const ConfigSettings& config);
EntryLine MakeBlankLine(const ConfigSettings& config);

}  // namespace drx
