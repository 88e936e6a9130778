#include "screen/keys.h"

#include "screen/screen_setup.h"
#include "terminal/key_reader.h"

namespace drx {

namespace {

static_assert(sizeof(KeyTranslationImage) == 1 + 21 + 1024,
              "the tables follow the marker with no gap");

// The control keys that stand for cursor and editing keys.
constexpr KeyCode TranslatedChar(std::uint8_t ch) {
  switch (ch) {
    case 1: return 0x7300;  // ^A Ctrl-Left
    case 2: return 0x7600;  // ^B Ctrl-PgDn
    case 3: return 0x5100;  // ^C PgDn
    case 4: return 0x4D00;  // ^D Right
    case 5: return 0x4800;  // ^E Up
    case 6: return 0x7400;  // ^F Ctrl-Right
    case 7: return 0x5300;  // ^G Del
    case 8: return kTranslatedBackspace;
    case 9: return kTranslatedTab;
    case 18: return 0x4900;  // ^R PgUp
    case 19: return 0x4B00;  // ^S Left
    case 20: return 0x8400;  // ^T Ctrl-PgUp
    case 22: return 0x5200;  // ^V Ins
    case 24: return 0x5000;  // ^X Down
    case 25: return 0xA600;  // ^Y clear to end of field
    default: break;
  }
  if (ch == 0 || ch >= 128) return ch;
  // Line feed is kept with the Enter key's scan code (Ctrl-Enter), not Ctrl-J's.
  const std::uint8_t scan = ch == '\n' ? KeyScan(key::Enter) : AsciiScanCode(ch);
  return static_cast<KeyCode>(scan << 8 | ch);
}

constexpr KeyCode TranslatedScan(std::uint8_t scan) {
  return scan == 0 ? KeyCode{0xFE00} : Extended(scan);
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

constexpr std::uint8_t kScanF1 = KeyScan(key::F1);
constexpr std::uint8_t kScanAltH = LetterScanCode('H');

}  // namespace

constinit const KeyTranslationImage kKeyTranslation = MakeImage();

KeyCode TranslateByChar(std::uint8_t ch) { return TableEntry(ch); }
KeyCode TranslateByScan(std::uint8_t scan) { return TableEntry(256u + scan); }

KeyCode ReadKeyWithHelp(Ui& s, PasteUse paste, SizeChange size) {
  const bool takeSize = size == SizeChange::Take;
  for (;;) {
    // Only with nothing over the screen: a pop-up's cells stay as drawn
    // until it has closed.
    if (takeSize && s.toolkit.windowStack.empty() && ScreenSizeChanged(s))
      return kScreenSizeChanged;
    // Pasted letters must never run as commands or answer a question: the
    // paste goes as a whole, with one beep. One begun under a caller that
    // took it (a character typed into a field that then asks something)
    // is refused from there on.
    if (s.term.pasting && paste == PasteUse::Refuse) {
      const bool beeped = s.term.pasteBeeped;
      SkipPaste(s.term);
      if (!beeped) Beep(s);
      continue;
    }
    const KeyCode raw = ReadRawKey(s.term, takeSize);
    if (raw == kPasteBegins || raw == kWaitCutShort) continue;
    if (KeyChar(raw) != 0) return TranslateByChar(KeyChar(raw));
    const KeyCode k = TranslateByScan(KeyScan(raw));
    if (KeyScan(k) != kScanF1 && KeyScan(k) != kScanAltH) return k;
    s.up.ShowHelp();
  }
}

void Beep(Ui& s) {
  if (s.config.soundOff) return;
  TerminalState& term = s.term;
  // Pasted characters that a field refuses (a paste longer than the field)
  // are refused with one beep for the whole paste, not one each.
  if (term.pasting) {
    if (term.pasteBeeped) return;
    term.pasteBeeped = true;
  }
  term.Present();
  term.terminal.Bell();
  // With keys already typed ahead the tone's length is not waited out: a
  // paste refused key by key would otherwise take minutes to go through.
  if (!term.pendingKeys.empty() || term.terminal.InputWaiting()) return;
  term.Delay(125);
}

}  // namespace drx
