/*
 * Decodes the bytes 0x80 to 0xFF one at a time through iconv into a table of code points, for a
 * codeset given by name or read from the environment's locale.
 */
#include "host/locale_charset.h"

#include <iconv.h>
#include <langinfo.h>

#include <cerrno>
#include <clocale>
#include <cstdint>
#include <string>

namespace drx {

std::shared_ptr<const EightBitCharset> EightBitCharsetFor(std::string_view codeset) {
  const std::string name(codeset);
  if (name.empty()) return nullptr;
  iconv_t cd = iconv_open("UTF-32LE", name.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return nullptr;
  auto set = std::make_shared<EightBitCharset>();
  bool any = false, multiByte = false;
  for (int b = 0x80; b <= 0xFF && !multiByte; ++b) {
    char in[1] = {static_cast<char>(b)};
    unsigned char out[8] = {};
    char* inPtr = in;
    char* outPtr = reinterpret_cast<char*>(out);
    std::size_t inLeft = 1, outLeft = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);  // a fresh state for each byte
    const std::size_t done = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    if (done == static_cast<std::size_t>(-1)) {
      // The start of a character of several bytes: not a set of one byte.
      if (errno == EINVAL) multiByte = true;
      continue;
    }
    // A byte that yields no character, or more than one, keeps its initial entry.
    if (sizeof out - outLeft != 4) continue;
    // In ISO 8859-1, byte 0xE9 comes out as E9 00 00 00, so U+00E9 goes to index 0x69.
    const char32_t ch = static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24);
    set->upper[static_cast<std::size_t>(b - 0x80)] = ch;
    // Control codes below 0xA0 alone do not make a set.
    any = any || ch >= 0xA0;
  }
  iconv_close(cd);
  if (multiByte || !any) return nullptr;
  return set;
}

std::shared_ptr<const EightBitCharset> LocaleEightBitCharset() {
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  // Copied, since the next setlocale may overwrite the string.
  const std::string saved = current ? current : "C";
  if (std::setlocale(LC_CTYPE, "") == nullptr) return nullptr;
  // Copied before the process-wide locale is put back, which may invalidate the result.
  const std::string codeset = nl_langinfo(CODESET);
  std::setlocale(LC_CTYPE, saved.c_str());
  return EightBitCharsetFor(codeset);
}

}  // namespace drx
