#include "base/dos_names.h"

namespace drx {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

std::size_t DirectoryPartLength(std::string_view name) {
  for (std::size_t i = name.size(); i > 0; --i) {
    if (IsSeparator(name[i - 1]) || name[i - 1] == ':') return i;
  }
  return 0;
}

std::string ReplaceExtension(std::string_view name, std::string_view ext) {
  const std::size_t dirLen = DirectoryPartLength(name);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot < dirLen) {
    std::string out(name);
    out += '.';
    for (char c : ext) out += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
    return out;
  }
  std::string_view old = name.substr(dot + 1);
  std::string out(name.substr(0, dot + 1));
  // Each letter follows the case of the old extension's letter in its place;
  // past the old one's end, the case of its last letter; upper case when it
  // had none.
  bool lower = false;
  for (std::size_t i = 0; i < ext.size(); ++i) {
    if (i < old.size()) {
      char o = old[i];
      if (o >= 'a' && o <= 'z') lower = true;
      if (o >= 'A' && o <= 'Z') lower = false;
    }
    char c = ext[i];
    if (lower && c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (!lower && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    out += c;
  }
  return out;
}

bool SpeltInSmallLetters(std::string_view s) {
  bool small = false;
  for (char c : s) {
    if (c >= 'A' && c <= 'Z') return false;
    small = small || (c >= 'a' && c <= 'z');
  }
  return small;
}

}  // namespace drx
