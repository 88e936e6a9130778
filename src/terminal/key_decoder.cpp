#include "terminal/key_decoder.h"

#include <algorithm>
#include <array>
#include <optional>

#include "base/cp437.h"

namespace drx {
namespace {

using Bytes = std::span<const std::uint8_t>;

constexpr std::uint8_t kEsc = 0x1B;

// Modifier bits, as the terminals number them less one.
constexpr int kShift = 1, kAlt = 2, kCtrl = 4;

// The keys a sequence can name, before the modifiers are applied.
enum class Base {
  None,
  // clang-format off
  Up, Down, Right, Left, Home, End, Ins, Del, PgUp, PgDn,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  // clang-format on
  ShiftTab,
};

// The PC's scan codes of each key: alone, with Shift, with Ctrl, with Alt.
// 0: the modifier gives the plain key.
struct ScanCodes {
  std::uint8_t plain, shift, ctrl, alt;
};
constexpr ScanCodes kScanCodes[] = {
    // clang-format off
    {0x48, 0, 0x8D, 0x98}, {0x50, 0, 0x91, 0xA0}, {0x4D, 0, 0x74, 0x9D}, {0x4B, 0, 0x73, 0x9B},
    {0x47, 0, 0x77, 0x97}, {0x4F, 0, 0x75, 0x9F}, {0x52, 0, 0x92, 0xA2}, {0x53, 0, 0x93, 0xA3},
    {0x49, 0, 0x84, 0x99}, {0x51, 0, 0x76, 0xA1},
    {0x3B, 0x54, 0x5E, 0x68}, {0x3C, 0x55, 0x5F, 0x69}, {0x3D, 0x56, 0x60, 0x6A},
    {0x3E, 0x57, 0x61, 0x6B}, {0x3F, 0x58, 0x62, 0x6C}, {0x40, 0x59, 0x63, 0x6D},
    {0x41, 0x5A, 0x64, 0x6E}, {0x42, 0x5B, 0x65, 0x6F}, {0x43, 0x5C, 0x66, 0x70},
    {0x44, 0x5D, 0x67, 0x71}, {0x85, 0x87, 0x89, 0x8B}, {0x86, 0x88, 0x8A, 0x8C},
    {0x0F, 0, 0, 0},
    // clang-format on
};
static_assert(std::size(kScanCodes) == static_cast<std::size_t>(Base::ShiftTab));

// With several modifiers held, the PC's keyboard handler looks at Alt
// first, then Ctrl, then Shift: Ctrl-Shift-F1 is Ctrl-F1.
KeyCode WithModifiers(Base base, int mods) {
  if (base == Base::None) return 0;
  const ScanCodes& codes = kScanCodes[static_cast<std::size_t>(base) - 1];
  const std::uint8_t modified = (mods & kAlt)     ? codes.alt
                                : (mods & kCtrl)  ? codes.ctrl
                                : (mods & kShift) ? codes.shift
                                                  : 0;
  return Extended(modified != 0 ? modified : codes.plain);
}

// The key of a single byte below 0x80, or nothing for 0x00.
std::optional<KeyCode> AsciiKey(std::uint8_t b) {
  switch (b) {
    case 0x00: return std::nullopt;
    case 0x7F:
    case 0x08: return key::Backspace;
    case 0x0D: return key::Enter;
    case 0x09: return key::Tab;
    default: return static_cast<KeyCode>((AsciiScanCode(b) << 8) | b);
  }
}

// The Alt form of a printable character: letters and the digit row have
// their PC codes; other characters have none here.
std::optional<KeyCode> AltKey(std::uint8_t b) {
  if (const std::uint8_t scan = LetterScanCode(static_cast<char>(b))) return Extended(scan);
  if (b >= '1' && b <= '9') return Extended(static_cast<std::uint8_t>(0x78 + (b - '1')));
  if (b == '0') return Extended(0x81);
  if (b == '-') return Extended(0x82);
  if (b == '=') return Extended(0x83);
  return std::nullopt;
}

// A character reported by code with modifiers (modifyOtherKeys, the kitty
// keyboard protocol).
std::optional<KeyCode> CharacterKey(long code, int mods) {
  switch (code) {
    case 27: return key::Esc;
    case 13: return key::Enter;
    case 9: return (mods & kShift) ? key::ShiftTab : key::Tab;
    case 8:
    case 127: return key::Backspace;
    default: break;
  }
  if (code < 0x20 || code > 0x10FFFF) return std::nullopt;
  const bool letter = (code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z');
  if ((mods & kAlt) && code < 0x80) return AltKey(static_cast<std::uint8_t>(code));
  if (mods & kCtrl) {
    if (letter || (code >= '[' && code <= '_'))
      return AsciiKey(static_cast<std::uint8_t>(code & 0x1F));
    if (code == '@' || code == ' ') return std::nullopt;
  }
  const auto byte = UnicodeToCp437(static_cast<char32_t>(code));
  if (!byte) return std::nullopt;
  if (*byte < 0x80) return AsciiKey(*byte);
  return static_cast<KeyCode>(*byte);
}

// Parameters of a control sequence: numbers separated by ';', each with
// sub-parameters after ':'. Missing numbers are 0.
struct Params {
  static constexpr std::size_t kMax = 8;
  std::array<std::array<long, 4>, kMax> value{};
  std::array<std::size_t, kMax> subCount{};
  std::size_t count = 0;
  bool privateMarker = false;  // '<', '=', '>' or '?' somewhere

  long Get(std::size_t i, long otherwise = 0, std::size_t sub = 0) const {
    if (i >= count || sub > subCount[i]) return otherwise;
    return value[i][sub];
  }
  // The modifier after the key number: the second parameter, or one joined
  // to the first by ':'.
  long Modifier() const {
    if (count >= 2) return Get(1);
    return subCount[0] >= 1 ? Get(0, 0, 1) : 0;
  }
};

// Reads parameter bytes from bytes[pos]; returns the position after them.
std::size_t ReadParams(Bytes bytes, std::size_t pos, Params& p) {
  p.count = 1;
  std::size_t sub = 0;
  for (; pos < bytes.size(); ++pos) {
    const std::uint8_t b = bytes[pos];
    if (b >= '0' && b <= '9') {
      if (p.count <= Params::kMax && sub < 4) {
        long& v = p.value[p.count - 1][sub];
        if (v < 100000) v = v * 10 + (b - '0');
      }
    } else if (b == ';') {
      ++p.count;
      sub = 0;
    } else if (b == ':') {
      ++sub;
      if (p.count <= Params::kMax && sub < 4) p.subCount[p.count - 1] = sub;
    } else if (b >= 0x3C && b <= 0x3F) {
      p.privateMarker = true;
    } else {
      break;
    }
  }
  if (p.count > Params::kMax) p.count = Params::kMax;
  return pos;
}

// The modifier mask of a modifier parameter m (m - 1 is the mask).
int ModsOf(long m) { return m >= 2 ? static_cast<int>((m - 1) & 0x0F) : 0; }

Base TildeKey(long n) {
  switch (n) {
    case 1:
    case 7: return Base::Home;
    case 4:
    case 8: return Base::End;
    case 2: return Base::Ins;
    case 3: return Base::Del;
    case 5: return Base::PgUp;
    case 6: return Base::PgDn;
    case 11: return Base::F1;
    case 12: return Base::F2;
    case 13: return Base::F3;
    case 14: return Base::F4;
    case 15: return Base::F5;
    case 17: return Base::F6;
    case 18: return Base::F7;
    case 19: return Base::F8;
    case 20: return Base::F9;
    case 21: return Base::F10;
    case 23: return Base::F11;
    case 24: return Base::F12;
    default: return Base::None;
  }
}

// The shifted function keys of rxvt and the Linux console, which give Shift
// with F1 and F2 the numbers of F11 and F12 (taken for those here, as every
// terminal sends them), then ESC[25~ to ESC[34~ for Shift-F3 to Shift-F10.
Base RxvtShiftedKey(long n) {
  switch (n) {
    case 25: return Base::F3;
    case 26: return Base::F4;
    case 28: return Base::F5;
    case 29: return Base::F6;
    case 31: return Base::F7;
    case 32: return Base::F8;
    case 33: return Base::F9;
    case 34: return Base::F10;
    default: return Base::None;
  }
}

Base LetterKey(std::uint8_t final) {
  switch (final) {
    case 'A': return Base::Up;
    case 'B': return Base::Down;
    case 'C': return Base::Right;
    case 'D': return Base::Left;
    case 'H': return Base::Home;
    case 'F': return Base::End;
    case 'P': return Base::F1;
    case 'Q': return Base::F2;
    case 'R': return Base::F3;
    case 'S': return Base::F4;
    default: return Base::None;
  }
}

// The result of decoding an escape sequence: a key still open to the Alt of
// a leading ESC, or a finished answer.
struct Sequence {
  Decoded::Status status = Decoded::Drop;
  Base base = Base::None;
  int mods = 0;
  std::optional<KeyCode> key;  // a finished key (characters by code)
  std::size_t used = 0;
  CursorReport report{};  // for Report

  Decoded Result() const {
    if (status == Decoded::Report) return {status, 0, used, false, report};
    if (status != Decoded::Key) return {status, 0, used};
    if (key) return {Decoded::Key, *key, used};
    return {Decoded::Key, WithModifiers(base, mods), used};
  }
};

Sequence Incomplete() { return {Decoded::Incomplete, Base::None, 0, std::nullopt, 0}; }
Sequence Dropped(std::size_t used) { return {Decoded::Drop, Base::None, 0, std::nullopt, used}; }
Sequence Named(Base base, int mods, std::size_t used) {
  if (base == Base::None) return Dropped(used);
  return {Decoded::Key, base, mods, std::nullopt, used};
}

// What a CSI sequence that is no key stands for: the cursor's position
// asked for at start-up, a mouse report, a paste's brackets; none for a key.
std::optional<Sequence> CsiAnswer(Bytes bytes, bool final, const Params& p, std::uint8_t f,
                                  std::size_t used, bool hasParams) {
  // The answer to "where is the cursor" (CSI 6 n). Row 1 is left to F3 with
  // a modifier, which is sent the same way.
  if (f == 'R' && p.count == 2 && p.subCount[0] == 0 && p.subCount[1] == 0 && p.Get(0) >= 2 &&
      p.Get(1) >= 1) {
    Sequence s = Dropped(used);
    s.status = Decoded::Report;
    s.report = {static_cast<int>(p.Get(0)), static_cast<int>(p.Get(1))};
    return s;
  }
  // X10 mouse report: three raw bytes follow.
  if (f == 'M' && !hasParams) {
    if (bytes.size() < used + 3) return final ? Dropped(bytes.size()) : Incomplete();
    return Dropped(used + 3);
  }
  // The brackets of a paste: exactly CSI 200 ~ and CSI 201 ~, the six
  // bytes a terminal sends. Spelt any other way (CSI 0201 ~) they are no
  // bracket: pasted text that holds such a spelling cannot end its paste.
  if (f == '~' && used == 6 && p.count == 1 && p.subCount[0] == 0 &&
      (p.Get(0) == 200 || p.Get(0) == 201)) {
    Sequence s = Dropped(used);
    s.status = p.Get(0) == 200 ? Decoded::PasteStart : Decoded::PasteEnd;
    return s;
  }
  return std::nullopt;
}

// The key a CSI sequence with final byte f names.
Sequence CsiKey(const Params& p, std::uint8_t f, std::size_t used) {
  // kitty: a release event (type 3) is not a key press.
  if (p.Get(1, 0, 1) == 3) return Dropped(used);

  switch (f) {
    case '~':
    case '^':
    case '@': {
      const long n = p.Get(0);
      int mods = ModsOf(p.Modifier());
      if (f == '^') mods |= kCtrl;
      if (f == '@') mods |= kCtrl | kShift;
      if (f == '~' && n == 27 && p.count >= 3) {
        Sequence s{Decoded::Key, Base::None, 0, CharacterKey(p.Get(2), ModsOf(p.Get(1))), used};
        return s.key ? s : Dropped(used);
      }
      if (const Base b = RxvtShiftedKey(n); b != Base::None) return Named(b, mods | kShift, used);
      return Named(TildeKey(n), mods, used);
    }
    case 'u': {
      Sequence s{Decoded::Key, Base::None, 0, CharacterKey(p.Get(0), ModsOf(p.Get(1))), used};
      return s.key ? s : Dropped(used);
    }
    case 'Z': return Named(Base::ShiftTab, 0, used);
    case 'a':
    case 'b':
    case 'c':
    case 'd':  // rxvt's shifted arrows
      return Named(LetterKey(static_cast<std::uint8_t>(f - 'a' + 'A')), kShift, used);
    default: {
      const Base b = LetterKey(f);
      if (b == Base::None) return Dropped(used);
      // "ESC [ 1 ; m X", or an older "ESC [ m X" with the modifier alone.
      const long m = p.count >= 2 || p.subCount[0] >= 1 ? p.Modifier() : p.Get(0);
      return Named(b, ModsOf(m), used);
    }
  }
}

// bytes starts with ESC [.
Sequence DecodeCsi(Bytes bytes, bool final) {
  if (bytes.size() < 3) return final ? Dropped(bytes.size()) : Incomplete();
  // The Linux console's F1-F5: ESC [ [ A .. E, whose second '[' is not a
  // final byte there.
  if (bytes[2] == '[') {
    if (bytes.size() < 4) return final ? Dropped(3) : Incomplete();
    const std::uint8_t f = bytes[3];
    if (f >= 'A' && f <= 'E')
      return Named(static_cast<Base>(static_cast<int>(Base::F1) + (f - 'A')), 0, 4);
    return Dropped(f >= 0x40 && f <= 0x7E ? 4 : 3);
  }
  Params p;
  std::size_t pos = ReadParams(bytes, 2, p);
  const bool hasParams = pos > 2;
  // Intermediate bytes; rxvt ends its shifted keys with '$', which would be
  // one.
  std::size_t intermediates = 0;
  while (pos < bytes.size() && bytes[pos] >= 0x20 && bytes[pos] <= 0x2F) {
    if (bytes[pos] == '$' && intermediates == 0 && hasParams && !p.privateMarker) {
      // ESC [ n $ : rxvt's Shift with the key n.
      return Named(TildeKey(p.Get(0)), kShift, pos + 1);
    }
    ++pos;
    ++intermediates;
  }
  // Parameter bytes after an intermediate make no sequence anyone knows; a
  // terminal skips them up to the final byte, and so does this.
  while (intermediates > 0 && pos < bytes.size() && bytes[pos] >= 0x20 && bytes[pos] <= 0x3F) ++pos;
  if (pos >= bytes.size()) return final ? Dropped(bytes.size()) : Incomplete();
  const std::uint8_t f = bytes[pos];
  const std::size_t used = pos + 1;
  if (f < 0x40 || f > 0x7E) return Dropped(pos);  // broken off: keep the stray byte
  if (p.privateMarker || intermediates > 0) return Dropped(used);
  if (const std::optional<Sequence> answer = CsiAnswer(bytes, final, p, f, used, hasParams))
    return *answer;
  return CsiKey(p, f, used);
}

// bytes starts with ESC O.
Sequence DecodeSs3(Bytes bytes, bool final) {
  if (bytes.size() < 3) {
    if (!final) return Incomplete();
    // Nothing followed: the user typed Alt-O.
    return {Decoded::Key, Base::None, 0, AltKey('O'), 2};
  }
  Params p;
  const std::size_t pos = ReadParams(bytes, 2, p);
  if (pos >= bytes.size()) return final ? Dropped(bytes.size()) : Incomplete();
  const std::uint8_t f = bytes[pos];
  if (pos == 2 && (f < 0x40 || f > 0x7E)) {
    // Not a sequence at all: Alt-O, then whatever this is.
    return {Decoded::Key, Base::None, 0, AltKey('O'), 2};
  }
  if (f < 0x40 || f > 0x7E) return Dropped(pos);
  const std::size_t used = pos + 1;
  if (p.privateMarker) return Dropped(used);
  const int mods = ModsOf(p.Get(p.count >= 2 ? 1 : 0));
  // rxvt's Ctrl-arrows: ESC O a .. d.
  if (f >= 'a' && f <= 'd')
    return Named(LetterKey(static_cast<std::uint8_t>(f - 'a' + 'A')), mods | kCtrl, used);
  return Named(LetterKey(f), mods, used);
}

// How long the UTF-8 sequence led by b is (0: not a lead byte).
std::size_t Utf8Length(std::uint8_t b) {
  if (b >= 0xC2 && b <= 0xDF) return 2;
  if (b >= 0xE0 && b <= 0xEF) return 3;
  if (b >= 0xF0 && b <= 0xF4) return 4;
  return 0;
}

Decoded DecodeUtf8(Bytes bytes, bool final) {
  const std::size_t len = Utf8Length(bytes[0]);
  if (len == 0) return {Decoded::Drop, 0, 1};
  std::size_t have = 1;
  while (have < len && have < bytes.size() && (bytes[have] & 0xC0) == 0x80) ++have;
  if (have < len) {
    // A stray byte ends it early: drop what was read, keep the stray byte.
    if (have < bytes.size()) return {Decoded::Drop, 0, have};
    return final ? Decoded{Decoded::Drop, 0, have} : Decoded{Decoded::Incomplete};
  }
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), len);
  const auto cp = Utf8ToCp437(text);
  if (!cp || cp->size() != 1) return {Decoded::Drop, 0, len};
  const auto byte = static_cast<std::uint8_t>((*cp)[0]);
  // A glyph that code page 437 keeps in a control position (the smileys,
  // the note, the arrows, the house) would reach the program as ^A, Enter,
  // Esc or ^U: pasted text must never act as a command, so it is dropped.
  if (byte < 0x20 || byte == 0x7F) return {Decoded::Drop, 0, len};
  return {Decoded::Key, static_cast<KeyCode>(byte), len};
}

constexpr std::uint8_t kBel = 0x07, kCan = 0x18, kSub = 0x1A;

// The second byte of ESC that opens a terminal string: OSC, PM and APC,
// and DCS and SOS, whose ESC P and ESC X are also Alt-P and Alt-X.
bool OpensString(std::uint8_t b) {
  return b == ']' || b == '^' || b == '_' || b == 'P' || b == 'X';
}
bool IsAltKeyToo(std::uint8_t b) { return b == 'P' || b == 'X'; }

// Not ended within the bytes given.
constexpr std::size_t kNotEnded = static_cast<std::size_t>(-1);

// Where a terminal string's text, from bytes[from], ends: after BEL or ST
// (ESC \), after CAN or SUB, which a terminal takes as the string's
// abort, or just before an ESC that starts something else. What the text
// says is never looked at. kNotEnded also for an ESC that is the last
// byte: it may be the start of ST.
std::size_t StringEnd(Bytes bytes, std::size_t from) {
  for (std::size_t i = from; i < bytes.size(); ++i) {
    const std::uint8_t b = bytes[i];
    if (b == kBel || b == kCan || b == kSub) return i + 1;
    if (b == kEsc) {
      if (i + 1 >= bytes.size()) return kNotEnded;
      return bytes[i + 1] == '\\' ? i + 2 : i;
    }
  }
  return kNotEnded;
}

// bytes starts with ESC and a string's opening byte. A terminal's answer
// or message, never a key: it is dropped whole.
Decoded DecodeString(Bytes bytes, bool final) {
  const bool altKey = IsAltKeyToo(bytes[1]);
  if (bytes.size() == 2) {
    if (!final) return {Decoded::Incomplete};
    // Nothing came after ESC P or ESC X: the user typed Alt-P or Alt-X.
    return altKey ? Decoded{Decoded::Key, *AltKey(bytes[1]), 2} : Decoded{Decoded::Drop, 0, 2};
  }
  // Alt-P or Alt-X and another key at once (Alt-X typed twice): no string
  // holds nothing but the start of a key.
  if (altKey && bytes[2] == kEsc) {
    if (bytes.size() == 3 && !final) return {Decoded::Incomplete};
    if (bytes.size() == 3 || bytes[3] != '\\') return {Decoded::Key, *AltKey(bytes[1]), 2};
  }
  const std::size_t end = StringEnd(bytes, 2);
  if (end != kNotEnded) return {Decoded::Drop, 0, end};
  // Not ended when the wait passed: all of it goes.
  return final ? Decoded{Decoded::Drop, 0, bytes.size()} : Decoded{Decoded::Incomplete};
}

// Whether the undecided bytes are a sequence under way rather than a lone
// ESC (or ESC ESC) that may yet be the Esc key.
bool SequenceBegun(Bytes bytes) {
  if (bytes.empty()) return false;
  if (bytes[0] != kEsc) return bytes[0] >= 0x80;
  const std::size_t at = bytes.size() >= 2 && bytes[1] == kEsc ? 2 : 1;
  if (bytes.size() <= at) return false;
  const std::uint8_t b = bytes[at];
  // ESC P and ESC X alone may be Alt-P and Alt-X, decided as a lone ESC is:
  // a string's text comes in the same burst as its opening.
  if (IsAltKeyToo(b)) return bytes.size() > at + 1;
  return b == '[' || b == 'O' || b >= 0x80 || OpensString(b);
}

Decoded DecodeEscape(Bytes bytes, bool final) {
  if (bytes.size() < 2)
    return final ? Decoded{Decoded::Key, key::Esc, 1} : Decoded{Decoded::Incomplete};
  const std::uint8_t b = bytes[1];
  if (b == '[') return DecodeCsi(bytes, final).Result();
  if (b == 'O') return DecodeSs3(bytes, final).Result();
  if (b == kEsc) {
    // ESC before a whole sequence: the key with Alt.
    Bytes rest = bytes.subspan(1);
    if (rest.size() < 3 && !final && (rest.size() < 2 || rest[1] == '[' || rest[1] == 'O'))
      return {Decoded::Incomplete};
    if (rest.size() >= 2 && (rest[1] == '[' || rest[1] == 'O')) {
      Sequence s = rest[1] == '[' ? DecodeCsi(rest, final) : DecodeSs3(rest, final);
      if (s.status == Decoded::Incomplete) return {Decoded::Incomplete};
      // Esc, then the terminal's answer to a question or a paste's
      // bracket: each on its own.
      if (s.status == Decoded::Report || s.status == Decoded::PasteStart ||
          s.status == Decoded::PasteEnd)
        return {Decoded::Key, key::Esc, 1};
      if (s.used >= 3) {
        s.mods |= kAlt;
        s.used += 1;
        return s.Result();
      }
    }
    return {Decoded::Key, key::Esc, 1};
  }
  if (OpensString(b)) return DecodeString(bytes, final);
  if (b == 0x09) return {Decoded::Key, key::ShiftTab, 2};
  if (b >= 0x20 && b < 0x7F) {
    if (const auto k = AltKey(b)) return {Decoded::Key, *k, 2};
    return {Decoded::Drop, 0, 2};
  }
  if (b >= 0x80) {
    // Alt with a non-ASCII character: no such key; drop it whole.
    const Decoded ch = DecodeUtf8(bytes.subspan(1), final);
    if (ch.status == Decoded::Incomplete) return ch;
    return {Decoded::Drop, 0, 1 + ch.used};
  }
  // Alt with a control key (Alt-Enter, Alt-Backspace): no such key here.
  return {Decoded::Drop, 0, 2};
}

Decoded DecodeStart(std::span<const std::uint8_t> bytes, bool final) {
  if (bytes.empty()) return {Decoded::Incomplete};
  const std::uint8_t b = bytes[0];
  if (b == kEsc) {
    // Only the first kMaxSequenceLength bytes are looked at: a sequence not
    // decided within them is dropped, and the key reader skips the rest of
    // it as it comes. Everything else the decoder knows ends well before.
    const bool more = bytes.size() > kMaxSequenceLength;
    const Decoded d =
        DecodeEscape(bytes.first(std::min(bytes.size(), kMaxSequenceLength)), final && !more);
    if (d.status == Decoded::Incomplete && bytes.size() >= kMaxSequenceLength) {
      Decoded cut{Decoded::Drop, 0, kMaxSequenceLength, true};
      cut.inString = OpensString(bytes[1]);
      // An ESC at the cut may begin the string's ST: it is left for the
      // skipping to see.
      if (cut.inString && bytes[kMaxSequenceLength - 1] == kEsc) --cut.used;
      return cut;
    }
    return d;
  }
  if (b >= 0x80) return DecodeUtf8(bytes, final);
  if (const auto k = AsciiKey(b)) return {Decoded::Key, *k, 1};
  return {Decoded::Drop, 0, 1};
}

}  // namespace

Decoded DecodeKey(std::span<const std::uint8_t> bytes, bool final) {
  Decoded d = DecodeStart(bytes, final);
  if (d.status == Decoded::Incomplete) d.sequenceBegun = SequenceBegun(bytes);
  return d;
}

SequenceRest SkipStringRest(std::span<const std::uint8_t> bytes) {
  const std::size_t end = StringEnd(bytes, 0);
  if (end != kNotEnded) return {end, true};
  // All of it is the string's, but for an ESC at the end, which may begin
  // its ST: that waits for the byte after it.
  const bool escLast = !bytes.empty() && bytes.back() == kEsc;
  return {bytes.size() - (escLast ? 1 : 0), false};
}

SequenceRest SkipSequenceRest(std::span<const std::uint8_t> bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const std::uint8_t b = bytes[i];
    if (b >= 0x40 && b <= 0x7E) return {i + 1, true};  // the final byte
    if (b < 0x20 || b > 0x7E) return {i, true};        // broken off: keep it
  }
  return {bytes.size(), false};
}

}  // namespace drx
