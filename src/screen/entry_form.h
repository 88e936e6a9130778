#pragma once
// The " Duplicate an Entry " form: choose fields of one entry.
#include <cstdint>
#include <string_view>

#include "screen/ui.h"

namespace drx {

// open: shows the form and runs the selection; -1 for Esc, else the mask
// (0..0x0FFF) at F10. close: removes it, returns 0.
int EntryForm(Ui& s, bool open, std::string_view text1 = {}, std::string_view text2 = {},
              std::string_view text3 = {});

}  // namespace drx
