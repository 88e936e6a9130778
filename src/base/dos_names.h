#pragma once
// The program's rules for DOS-style names, shared by the loader, the save
// and start-up. Both "\" and "/" separate directories.
#include <cstddef>
#include <string>
#include <string_view>

namespace drx {

bool IsSeparator(char c);
// Position just after the last separator or colon (0 when there is none).
std::size_t DirectoryPartLength(std::string_view name);
// The name with its extension replaced by ext (a name without one gets a dot
// and ext). The new extension takes the letter case of the old one:
// "kolter.fon" with "BAQ" gives "kolter.baq".
std::string ReplaceExtension(std::string_view name, std::string_view ext);
// Whether a name (or part of one) is written in small letters: it has one
// and no capital. Names DRX makes from it are then spelt small too.
bool SpeltInSmallLetters(std::string_view s);

}  // namespace drx
