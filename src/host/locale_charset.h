#pragma once
// The character set of a locale of one byte a character (ISO 8859-1 and
// its kin, KOI8-R, the Windows code pages): made once at start-up, so that
// nothing is converted through the C library while keys are read.
#include <memory>
#include <string_view>

#include "terminal/terminal.h"

namespace drx {

// The set of the codeset named (as nl_langinfo(CODESET) names it); none
// for UTF-8, for plain ASCII, for a set of several bytes a character, or
// where the system cannot convert it.
std::shared_ptr<const EightBitCharset> EightBitCharsetFor(std::string_view codeset);
// The same for the locale the environment chooses (LC_ALL, LC_CTYPE, LANG).
std::shared_ptr<const EightBitCharset> LocaleEightBitCharset();

}  // namespace drx
