#pragma once
// The one key reader of the program's own code: the control-key translation
// tables, the help keys, and Beep.
#include <array>
#include <cstdint>

#include "platform/keycodes.h"
#include "screen/ui.h"

namespace drx {

// The two translation tables as the program stores them: after the
// length-prefixed marker "KEY ARRAY STARTS HERE", 256 KeyCodes by character,
// then 256 by scan code, little-endian.
struct KeyTranslationImage {
  std::uint8_t markerLength;
  char marker[21];
  std::uint8_t table[1024];
};
extern const KeyTranslationImage kKeyTranslation;
// Backspace and Tab as the translation gives them: extended keys of their own.
constexpr KeyCode kTranslatedBackspace = 0x0800, kTranslatedTab = 0x0900;
KeyCode TranslateByChar(std::uint8_t ch);
KeyCode TranslateByScan(std::uint8_t scan);

// Reads a key, translates it; F1 and Alt-H open help and are never returned.
KeyCode ReadKeyWithHelp(Ui& s);
// BEL and 125 ms; nothing with SoundOff.
void Beep(Ui& s);

}  // namespace drx
