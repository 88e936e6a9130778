#include "terminal/keycodes.h"

#include <cstddef>

namespace drx {

namespace {

static_assert(sizeof(KeyTranslationImage) == 1 + 21 + 1024,
              "the tables follow the marker with no gap");

constexpr std::uint8_t kCtrlA = 1, kCtrlB = 2, kCtrlC = 3, kCtrlD = 4, kCtrlE = 5, kCtrlF = 6,
                       kCtrlG = 7, kCtrlH = 8, kCtrlI = 9, kCtrlR = 18, kCtrlS = 19, kCtrlT = 20,
                       kCtrlV = 22, kCtrlX = 24, kCtrlY = 25;

// The control keys that stand for cursor and editing keys.
constexpr KeyCode TranslatedChar(std::uint8_t ch) {
  switch (ch) {
    case kCtrlA: return key::CtrlLeft;
    case kCtrlB: return key::CtrlPgDn;
    case kCtrlC: return key::PgDn;
    case kCtrlD: return key::Right;
    case kCtrlE: return key::Up;
    case kCtrlF: return key::CtrlRight;
    case kCtrlG: return key::Del;
    case kCtrlH: return kTranslatedBackspace;
    case kCtrlI: return kTranslatedTab;
    case kCtrlR: return key::PgUp;
    case kCtrlS: return key::Left;
    case kCtrlT: return key::CtrlPgUp;
    case kCtrlV: return key::Ins;
    case kCtrlX: return key::Down;
    case kCtrlY: return kTranslatedCtrlY;
    default: break;
  }
  if (ch == 0 || ch >= 128) return ch;
  // Line feed is kept with the Enter key's scan code (Ctrl-Enter), not Ctrl-J's.
  const std::uint8_t scan = ch == '\n' ? KeyScan(key::Enter) : AsciiScanCode(ch);
  return static_cast<KeyCode>(scan << 8 | ch);
}

constexpr KeyCode TranslatedScan(std::uint8_t scan) {
  return scan == 0 ? kTranslatedNoScan : Extended(scan);
}

constexpr KeyTranslationImage MakeImage() {
  KeyTranslationImage image{};
  constexpr char kMarker[] = "KEY ARRAY STARTS HERE";
  image.markerLength = sizeof kMarker - 1;
  for (std::size_t i = 0; i + 1 < sizeof kMarker; ++i) image.marker[i] = kMarker[i];
  for (int i = 0; i < 256; ++i) {
    const KeyCode byChar = TranslatedChar(static_cast<std::uint8_t>(i));
    const KeyCode byScan = TranslatedScan(static_cast<std::uint8_t>(i));
    image.table[2 * i] = static_cast<std::uint8_t>(byChar & 0xFF);
    image.table[2 * i + 1] = static_cast<std::uint8_t>(byChar >> 8);
    image.table[512 + 2 * i] = static_cast<std::uint8_t>(byScan & 0xFF);
    image.table[512 + 2 * i + 1] = static_cast<std::uint8_t>(byScan >> 8);
  }
  return image;
}

KeyCode TableEntry(std::size_t index) {
  return static_cast<KeyCode>(kKeyTranslation.table[2 * index] |
                              kKeyTranslation.table[2 * index + 1] << 8);
}

}  // namespace

constinit const KeyTranslationImage kKeyTranslation = MakeImage();

KeyCode TranslateByChar(std::uint8_t ch) { return TableEntry(ch); }
KeyCode TranslateByScan(std::uint8_t scan) { return TableEntry(256u + scan); }

}  // namespace drx
