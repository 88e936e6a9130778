#pragma once
// PC key codes: the character in the low byte, the scan code in the high
// byte; an extended key has character 0 and is known by its scan code.
#include <cstdint>

namespace drx {

using KeyCode = std::uint16_t;

constexpr std::uint8_t KeyChar(KeyCode k) { return k & 0xFF; }
constexpr std::uint8_t KeyScan(KeyCode k) { return k >> 8; }
constexpr KeyCode Extended(std::uint8_t scan) { return static_cast<KeyCode>(scan << 8); }

namespace key {
constexpr KeyCode Esc = 0x011B, Enter = 0x1C0D, Tab = 0x0F09, Backspace = 0x0E08;
constexpr KeyCode ShiftTab = 0x0F00;
constexpr KeyCode Up = 0x4800, Down = 0x5000, Left = 0x4B00, Right = 0x4D00;
constexpr KeyCode Home = 0x4700, End = 0x4F00, PgUp = 0x4900, PgDn = 0x5100;
constexpr KeyCode Ins = 0x5200, Del = 0x5300;
constexpr KeyCode CtrlLeft = 0x7300, CtrlRight = 0x7400, CtrlHome = 0x7700, CtrlEnd = 0x7500;
constexpr KeyCode CtrlPgUp = 0x8400, CtrlPgDn = 0x7600;
constexpr KeyCode F1 = 0x3B00, F2 = 0x3C00, F3 = 0x3D00, F4 = 0x3E00, F5 = 0x3F00;
constexpr KeyCode F6 = 0x4000, F7 = 0x4100, F8 = 0x4200, F9 = 0x4300, F10 = 0x4400;
constexpr KeyCode ShiftF1 = 0x5400, AltF1 = 0x6800;
constexpr KeyCode CtrlBackspace = 0x0E7F;
}  // namespace key

// The scan code of a letter key (A-Z, either case), as Alt-letter sends it:
// AltLetter('h') is 0x2300. 0 for anything else.
std::uint8_t LetterScanCode(char letter);
// The scan code of the key that types an ASCII character (control
// characters: Ctrl and the letter); 0 for 128-255.
std::uint8_t AsciiScanCode(std::uint8_t ch);
constexpr KeyCode AltLetterKey(std::uint8_t scan) { return Extended(scan); }

}  // namespace drx
