#include "screen/keys.h"

#include "screen/screen_setup.h"
#include "terminal/key_reader.h"

namespace drx {

namespace {

constexpr std::uint8_t kScanF1 = KeyScan(key::F1);
constexpr std::uint8_t kScanAltH = LetterScanCode('H');

}  // namespace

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
    // A character key is never a help key, whatever it stands for.
    if (KeyChar(raw) != 0) return TranslateByChar(KeyChar(raw));
    const KeyCode k = TranslateByScan(KeyScan(raw));
    if (KeyScan(k) != kScanF1 && KeyScan(k) != kScanAltH) return k;
    s.help.ShowHelp();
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
