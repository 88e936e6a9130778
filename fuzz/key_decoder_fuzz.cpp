// Any bytes from the terminal: the decoder always makes progress (a key, a
// report or a drop consumes at least one byte and no more than it was
// given, and once the Esc timeout has passed nothing stays undecided), and
// a control character reaches the program only as one of the keys that
// mean one. The rest of a sequence or string cut off at the limit is
// skipped as the key reader skips it, and that skipping makes progress too.
#include <span>
#include <vector>

#include "fuzz_support.h"
#include "terminal/key_decoder.h"
#include "terminal/keycodes.h"

namespace drx::fuzz {
namespace {

// The keys whose character is a control character: Esc, Enter, Tab and
// Backspace with their scan codes, Ctrl-Backspace, and Ctrl with a letter or
// one of ^\ ^] ^^ ^_ with the scan code of their key.
bool ControlKeyAllowed(KeyCode k) {
  const std::uint8_t c = KeyChar(k);
  if (k == key::Esc || k == key::Enter || k == key::Tab || k == key::Backspace ||
      k == key::CtrlBackspace)
    return true;
  const bool ctrlLetter = (c >= 0x01 && c <= 0x1A) || (c >= 0x1C && c <= 0x1F);
  return ctrlLetter && KeyScan(k) == AsciiScanCode(c);
}

bool IsControl(std::uint8_t c) { return (c >= 0x01 && c < 0x20) || c == 0x7F; }

}  // namespace
}  // namespace drx::fuzz

// One decision on the bytes received so far, checked.
drx::Decoded DecodeChecked(std::span<const std::uint8_t> bytes, bool final) {
  using namespace drx;
  using namespace drx::fuzz;
  const Decoded d = DecodeKey(bytes, final);
  if (d.status == Decoded::Incomplete) {
    FUZZ_CHECK(!final);
    // Nothing waits on beyond the longest sequence: the reader's pending
    // bytes stay bounded, whatever arrives.
    FUZZ_CHECK(bytes.size() < kMaxSequenceLength);
    return d;
  }
  FUZZ_CHECK(d.used >= 1 && d.used <= bytes.size());
  if (d.cutOff) {
    // A string cut off just before an ESC leaves it, as it may begin ST.
    const bool beforeEsc = d.inString && d.used == kMaxSequenceLength - 1 && bytes[d.used] == 0x1B;
    FUZZ_CHECK(d.status == Decoded::Drop && (d.used == kMaxSequenceLength || beforeEsc));
  }
  FUZZ_CHECK(!d.inString || d.cutOff);
  if (d.status == Decoded::Key) {
    if (IsControl(KeyChar(d.key))) FUZZ_CHECK(ControlKeyAllowed(d.key));
    // The bytes of a key decide it on their own: the timeout passing after
    // them reads them the same way.
    const Decoded alone = DecodeKey(bytes.subspan(0, d.used), true);
    FUZZ_CHECK(alone.status == Decoded::Key && alone.key == d.key && alone.used == d.used);
  }
  if (d.status == Decoded::Report) {
    // A cursor report is whole once its final byte is in, and never on the
    // first row, where F3 with a modifier looks the same.
    FUZZ_CHECK(d.report.row >= 2 && d.report.col >= 1);
    const Decoded alone = DecodeKey(bytes.subspan(0, d.used), true);
    FUZZ_CHECK(alone.status == Decoded::Report && alone.report == d.report && alone.used == d.used);
  }
  if (d.status == Decoded::PasteStart || d.status == Decoded::PasteEnd) {
    // A paste's bracket is exactly CSI 200 ~ or 201 ~, decided by itself.
    FUZZ_CHECK(d.used == 6 && bytes[2] == '2' && bytes[3] == '0' && bytes[5] == '~');
    FUZZ_CHECK(DecodeKey(bytes.subspan(0, d.used), true).status == d.status);
  }
  return d;
}

// What is left of a cut-off sequence or string, skipped; true while more of
// it may follow.
bool SkipChecked(std::vector<std::uint8_t>& pending, bool inString) {
  using namespace drx;
  const SequenceRest rest = inString ? SkipStringRest(pending) : SkipSequenceRest(pending);
  FUZZ_CHECK(rest.used <= pending.size());
  // Unless it has ended, all of it goes, but for one ESC that may be ST's.
  if (!rest.ended)
    FUZZ_CHECK(rest.used == pending.size() ||
               (inString && rest.used + 1 == pending.size() && pending.back() == 0x1B));
  pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(rest.used));
  return !rest.ended;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace drx::fuzz;
  // The input arrives in bursts with a pause after each: a length byte, then
  // that many bytes. Within a burst the reader waits for more; at the pause
  // whatever is still undecided must resolve.
  // After a cut-off the rest is skipped until it ends, or until a pause,
  // as the reader's wait does.
  Input in(data, size);
  std::vector<std::uint8_t> pending;
  bool skipping = false, skippingString = false;
  // One decision on what is pending; false when nothing could be decided.
  auto step = [&](bool final) {
    if (skipping) {
      const std::size_t before = pending.size();
      skipping = SkipChecked(pending, skippingString);
      if (skipping && final) {
        // The pause ends the skipping: an ESC left over goes with it.
        skipping = false;
        if (skippingString) pending.clear();
      }
      return !skipping || pending.size() < before;
    }
    const drx::Decoded d = DecodeChecked(pending, final);
    if (d.used == 0) return false;
    pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(d.used));
    skipping = d.cutOff;
    skippingString = d.inString;
    return true;
  };
  while (!in.Empty()) {
    const std::string burst = in.Bytes(1 + in.Below(16));
    pending.insert(pending.end(), burst.begin(), burst.end());
    while (!pending.empty() && step(false)) {
    }
    while (!pending.empty()) FUZZ_CHECK(step(true));
    skipping = false;
  }
  return 0;
}
