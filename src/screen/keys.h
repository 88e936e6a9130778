#pragma once
// The one key reader of the program's own code: keys translated (the tables
// are the terminal layer's, keycodes.h), the help keys, and Beep.
#include <array>
#include <cstdint>

#include "screen/ui.h"
#include "terminal/key_reader.h"
#include "terminal/keycodes.h"

namespace drx {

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
