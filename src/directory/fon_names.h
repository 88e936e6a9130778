#pragma once
// The names of .FON files: the extension a directory's file always has, and
// the full name as the screen shows it.
#include <string>
#include <string_view>

namespace drx {

// The name with its extension forced to FON ("FOO" -> "FOO.FON",
// "FOO.TXT" -> "FOO.FON", "C:\A.B\FOO" -> "C:\A.B\FOO.FON"). An extension
// FON in any case stays as spelt, and a file name all in small letters gets
// "fon" ("mylist" -> "mylist.fon").
std::string ForceFonExtension(std::string_view name);
// The full name made exactly 64 characters: padded, or shortened with three
// dots before the last separator so that the start and the file name show.
std::string MakeDisplayName(std::string_view fullName);

}  // namespace drx
