#pragma once
// The one key reader of the program's own code: the control-key translation
// tables, the help keys, and Beep.
#include <array>
#include <cstdint>

#include "screen/ui.h"
#include "terminal/key_reader.h"
#include "terminal/keycodes.h"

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

// What a caller does with a paste: refuse it (it is read to its end and
// dropped, with one beep), or take its characters as typed keys.
enum class PasteUse { Refuse, Type };

// What a caller does when the terminal's size changes while it waits: go
// on waiting (what is open stays as it is drawn, shown afresh), or take it
// (the main loop, which lays the screen out again between keys).
enum class SizeChange { Wait, Take };
// Not a key: ReadKeyWithHelp's answer to a caller that takes a change of
// the terminal's size, when the size differs from the screen's layout (at
// the call, or once a wait was cut short or the help viewer has closed).
constexpr KeyCode kScreenSizeChanged = kWaitCutShort;

// Reads a key, translates it; F1 and Alt-H open help and are never returned.
// A paste is refused unless the caller types it; a paste taken comes as its
// printable characters, one key each.
KeyCode ReadKeyWithHelp(Ui& s, PasteUse paste = PasteUse::Refuse,
                        SizeChange size = SizeChange::Wait);
// BEL and 125 ms; nothing with SoundOff.
void Beep(Ui& s);

}  // namespace drx
