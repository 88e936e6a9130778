#pragma once
// Names on the terminal and on standard error are the host's bytes, which
// may hold anything: a control character there would move the cursor, ring
// the bell or start a terminal string. Shown through this, every such byte
// is a visible escape instead.
#include <string>
#include <string_view>

namespace drx {

// The text with C0 controls, DEL and raw bytes that are not UTF-8 as
// "\xHH", C1 controls encoded in UTF-8 as "\u00HH", and the backslash as
// "\\", so that an escape in the result always was one; other UTF-8 stays.
std::string EscapeForDisplay(std::string_view text);

}  // namespace drx
