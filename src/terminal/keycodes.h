#pragma once
// PC key codes: the character in the low byte, the scan code in the high
// byte; an extended key has character 0 and is known by its scan code. And
// the translation of a key read into the key the program acts on.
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

// ---- Function and cursor keys with Shift, Ctrl or Alt ----
// Each has a scan code of its own on the PC, character 0. Shift with a
// cursor, paging or editing key is the plain key, as the PC gives it.
namespace key {
constexpr KeyCode F11 = 0x8500, F12 = 0x8600;
// Fn alone and with a modifier, n from 1 to 12.
constexpr KeyCode FunctionKey(int n) {
  return Extended(static_cast<std::uint8_t>(n <= 10 ? 0x3B + (n - 1) : 0x85 + (n - 11)));
}
constexpr KeyCode ShiftF(int n) {
  return Extended(static_cast<std::uint8_t>(n <= 10 ? 0x54 + (n - 1) : 0x87 + (n - 11)));
}
constexpr KeyCode CtrlF(int n) {
  return Extended(static_cast<std::uint8_t>(n <= 10 ? 0x5E + (n - 1) : 0x89 + (n - 11)));
}
constexpr KeyCode AltF(int n) {
  return Extended(static_cast<std::uint8_t>(n <= 10 ? 0x68 + (n - 1) : 0x8B + (n - 11)));
}
constexpr KeyCode CtrlUp = 0x8D00, CtrlDown = 0x9100, CtrlIns = 0x9200, CtrlDel = 0x9300;
constexpr KeyCode AltHome = 0x9700, AltUp = 0x9800, AltPgUp = 0x9900, AltLeft = 0x9B00;
constexpr KeyCode AltRight = 0x9D00, AltEnd = 0x9F00, AltDown = 0xA000, AltPgDn = 0xA100;
constexpr KeyCode AltIns = 0xA200, AltDel = 0xA300;
}  // namespace key
// ---- end of the modified keys ----

namespace detail {
// The scan codes of the PC keyboard's keys for the ASCII characters they
// type, shifted or not (US layout).
inline constexpr std::uint8_t kAsciiScan[128] = {
    // 0x00-0x1F: control characters, Ctrl and the letter key
    // clang-format off
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x0E, 0x0F, 0x24, 0x25, 0x26, 0x1C, 0x31, 0x18,
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x01, 0x2B, 0x1B, 0x07, 0x0C,
    // 0x20-0x3F: space ! " # $ % & ' ( ) * + , - . / 0-9 : ; < = > ?
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28, 0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,
    // 0x40-0x5F: @ A-Z [ \ ] ^ _
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,
    // 0x60-0x7F: ` a-z { | } ~ DEL
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29, 0x0E,
    // clang-format on
};
}  // namespace detail

// The scan code of a letter key (A-Z, either case), as Alt-letter sends it:
// AltLetter('h') is 0x2300. 0 for anything else.
constexpr std::uint8_t LetterScanCode(char letter) {
  const bool isLetter = (letter >= 'a' && letter <= 'z') || (letter >= 'A' && letter <= 'Z');
  return isLetter ? detail::kAsciiScan[static_cast<unsigned char>(letter)] : 0;
}
// The scan code of the key that types an ASCII character (control
// characters: Ctrl and the letter); 0 for 128-255.
constexpr std::uint8_t AsciiScanCode(std::uint8_t ch) {
  return ch < 0x80 ? detail::kAsciiScan[ch] : 0;
}
constexpr KeyCode AltLetterKey(std::uint8_t scan) { return Extended(scan); }

// The key translation: what the program makes of a key before it looks at
// it. Twelve control keys stand for cursor and editing keys (^D is Right,
// ^G Del, ^V Ins, ...); ^H, ^I and ^Y become extended keys of their own; every
// other character keeps its key's scan code, and an extended key is itself.
//
// Backspace and Tab as the translation gives them.
constexpr KeyCode kTranslatedBackspace = 0x0800, kTranslatedTab = 0x0900;
// ^Y, clear to the end of the field: a scan code no PC key has.
constexpr KeyCode kTranslatedCtrlY = 0xA600;
// What an extended key without a scan code translates to.
constexpr KeyCode kTranslatedNoScan = 0xFE00;

// The two translation tables as the program stores them: after the
// length-prefixed marker "KEY ARRAY STARTS HERE", 256 KeyCodes by character,
// then 256 by scan code, little-endian.
struct KeyTranslationImage {
  std::uint8_t markerLength;
  char marker[21];
  std::uint8_t table[1024];
};
extern const KeyTranslationImage kKeyTranslation;
KeyCode TranslateByChar(std::uint8_t ch);
KeyCode TranslateByScan(std::uint8_t scan);

}  // namespace drx
