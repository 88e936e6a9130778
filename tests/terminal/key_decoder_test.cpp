#include "terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace drx {
namespace {

Decoded Decode(std::string_view bytes, bool final = false) {
  return DecodeKey(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                   final);
}

// Every key of the input, as the key reader would take them once the Esc
// timeout has passed after the last byte.
std::vector<KeyCode> Keys(std::string_view bytes) {
  std::vector<KeyCode> keys;
  while (!bytes.empty()) {
    Decoded d = Decode(bytes, false);
    if (d.status == Decoded::Incomplete) d = Decode(bytes, true);
    EXPECT_NE(d.status, Decoded::Incomplete);
    EXPECT_GT(d.used, 0u);
    if (d.used == 0) break;
    if (d.status == Decoded::Key) keys.push_back(d.key);
    bytes.remove_prefix(d.used);
    if (d.cutOff) {
      const std::span rest(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
      bytes.remove_prefix((d.inString ? SkipStringRest(rest) : SkipSequenceRest(rest)).used);
    }
  }
  return keys;
}

struct Row {
  const char* bytes;
  KeyCode key;
};

TEST(KeyDecoder, EverySequenceOfTheTerminals) {
  const Row rows[] = {
      // Cursor keys: xterm normal and application mode.
      // clang-format off
      {"\x1b[A", key::Up}, {"\x1b[B", key::Down}, {"\x1b[C", key::Right}, {"\x1b[D", key::Left},
      {"\x1bOA", key::Up}, {"\x1bOB", key::Down}, {"\x1bOC", key::Right}, {"\x1bOD", key::Left},
      // clang-format on
      // Ctrl-Right/Left: xterm, rxvt, older terminals.
      {"\x1b[1;5C", key::CtrlRight},
      {"\x1b[1;5D", key::CtrlLeft},
      {"\x1bOc", key::CtrlRight},
      {"\x1bOd", key::CtrlLeft},
      {"\x1b[5C", key::CtrlRight},
      {"\x1b[5D", key::CtrlLeft},
      {"\x1b[1:5C", key::CtrlRight},
      // Home/End in all their forms.
      // clang-format off
      {"\x1b[H", key::Home}, {"\x1b[F", key::End}, {"\x1bOH", key::Home}, {"\x1bOF", key::End},
      {"\x1b[1~", key::Home}, {"\x1b[4~", key::End}, {"\x1b[7~", key::Home}, {"\x1b[8~", key::End},
      {"\x1b[1;5H", key::CtrlHome}, {"\x1b[1;5F", key::CtrlEnd},
      {"\x1b[7^", key::CtrlHome}, {"\x1b[8^", key::CtrlEnd},
      {"\x1b[2~", key::Ins}, {"\x1b[3~", key::Del},
      {"\x1b[5~", key::PgUp}, {"\x1b[6~", key::PgDn},
      {"\x1b[5;5~", key::CtrlPgUp}, {"\x1b[6;5~", key::CtrlPgDn},
      {"\x1b[5^", key::CtrlPgUp}, {"\x1b[6^", key::CtrlPgDn},
      // Function keys: xterm, the VT220 forms, the Linux console.
      {"\x1bOP", key::F1}, {"\x1bOQ", key::F2}, {"\x1bOR", key::F3}, {"\x1bOS", key::F4},
      {"\x1b[11~", key::F1}, {"\x1b[12~", key::F2}, {"\x1b[13~", key::F3}, {"\x1b[14~", key::F4},
      {"\x1b[[A", key::F1}, {"\x1b[[B", key::F2}, {"\x1b[[C", key::F3}, {"\x1b[[D", key::F4},
      {"\x1b[[E", key::F5},
      {"\x1b[15~", key::F5}, {"\x1b[17~", key::F6}, {"\x1b[18~", key::F7},
      {"\x1b[19~", key::F8}, {"\x1b[20~", key::F9}, {"\x1b[21~", key::F10},
      {"\x1b[23~", key::F11}, {"\x1b[24~", key::F12},
      // Shift-F1 and Alt-F1.
      {"\x1b[1;2P", key::ShiftF1}, {"\x1b[1;3P", key::AltF1},
      {"\x1bO2P", key::ShiftF1}, {"\x1bO3P", key::AltF1},
      {"\x1b[11;2~", key::ShiftF1}, {"\x1b[11;3~", key::AltF1},
      {"\x1b\x1bOP", key::AltF1}, {"\x1b\x1b[11~", key::AltF1},
      // clang-format on
      // Shift-Tab, xterm and the Linux console.
      {"\x1b[Z", key::ShiftTab},
      {"\x1b\t", key::ShiftTab},
      // Single bytes.
      // clang-format off
      {"\x7f", key::Backspace}, {"\x08", key::Backspace}, {"\r", key::Enter}, {"\t", key::Tab},
      {"\x01", 0x1E01}, {"\x13", 0x1F13}, {"\x19", 0x1519}, {"\x1a", 0x2C1A}, {"\x1c", 0x2B1C},
      {"\x1f", 0x0C1F}, {"\n", 0x240A},
      {"a", 0x1E61}, {"Z", 0x2C5A}, {"1", 0x0231}, {" ", 0x3920}, {"~", 0x297E},
      // Alt-letters, either case; Alt-O alone.
      {"\x1bh", 0x2300}, {"\x1bH", 0x2300}, {"\x1bm", 0x3200}, {"\x1bx", 0x2D00},
      {"\x1bq", 0x1000}, {"\x1b" "1", 0x7800},
      // modifyOtherKeys and the kitty keyboard protocol.
      {"\x1b[27;5;115~", 0x1F13}, {"\x1b[27;3;104~", 0x2300}, {"\x1b[27;2;65~", 0x1E41},
      {"\x1b[27;2;9~", key::ShiftTab}, {"\x1b[104;3u", 0x2300}, {"\x1b[97;5u", 0x1E01},
      {"\x1b[27u", key::Esc}, {"\x1b[13u", key::Enter}, {"\x1b[127u", key::Backspace},
      // clang-format on
      {"\x1b[252u", 0x0081},
      // UTF-8 to code page 437.
      {"\xc3\xbc", 0x0081},
      {"\xc3\x9f", 0x00E1},
      {"\xe2\x96\x92", 0x00B1},
      {"\xc2\xa0", 0x00FF},
  };
  for (const Row& r : rows) {
    const std::string_view bytes = r.bytes;
    const Decoded d = Decode(bytes);
    EXPECT_EQ(d.status, Decoded::Key) << testing::PrintToString(r.bytes);
    EXPECT_EQ(d.key, r.key) << testing::PrintToString(r.bytes) << std::hex << " got " << d.key;
    EXPECT_EQ(d.used, bytes.size()) << testing::PrintToString(r.bytes);
  }
}

// Function and cursor keys with modifiers, in xterm's form CSI 1 ; m X or
// CSI n ; m ~ (m - 1: 1 Shift, 2 Alt, 4 Ctrl), give the PC's scan codes.
// With several modifiers Alt wins over Ctrl and Ctrl over Shift, as on a
// PC; Shift with a cursor or editing key is the plain key.
TEST(KeyDecoder, ModifiedKeysHaveThePcsScanCodes) {
  struct Key {
    const char* before;  // the sequence up to the modifier
    const char* after;   // and after it
    std::uint8_t plain, shift, ctrl, alt;
  } keys[] = {
      // clang-format off
      {"\x1b[1;", "P", 0x3B, 0x54, 0x5E, 0x68}, {"\x1b[1;", "Q", 0x3C, 0x55, 0x5F, 0x69},
      {"\x1b[1;", "R", 0x3D, 0x56, 0x60, 0x6A}, {"\x1b[1;", "S", 0x3E, 0x57, 0x61, 0x6B},
      {"\x1b[15;", "~", 0x3F, 0x58, 0x62, 0x6C}, {"\x1b[17;", "~", 0x40, 0x59, 0x63, 0x6D},
      {"\x1b[18;", "~", 0x41, 0x5A, 0x64, 0x6E}, {"\x1b[19;", "~", 0x42, 0x5B, 0x65, 0x6F},
      {"\x1b[20;", "~", 0x43, 0x5C, 0x66, 0x70}, {"\x1b[21;", "~", 0x44, 0x5D, 0x67, 0x71},
      {"\x1b[23;", "~", 0x85, 0x87, 0x89, 0x8B}, {"\x1b[24;", "~", 0x86, 0x88, 0x8A, 0x8C},
      {"\x1b[1;", "A", 0x48, 0x48, 0x8D, 0x98}, {"\x1b[1;", "B", 0x50, 0x50, 0x91, 0xA0},
      {"\x1b[1;", "C", 0x4D, 0x4D, 0x74, 0x9D}, {"\x1b[1;", "D", 0x4B, 0x4B, 0x73, 0x9B},
      {"\x1b[1;", "H", 0x47, 0x47, 0x77, 0x97}, {"\x1b[1;", "F", 0x4F, 0x4F, 0x75, 0x9F},
      {"\x1b[2;", "~", 0x52, 0x52, 0x92, 0xA2}, {"\x1b[3;", "~", 0x53, 0x53, 0x93, 0xA3},
      {"\x1b[5;", "~", 0x49, 0x49, 0x84, 0x99}, {"\x1b[6;", "~", 0x51, 0x51, 0x76, 0xA1},
      // clang-format on
  };
  for (const Key& k : keys) {
    const struct {
      int m;
      std::uint8_t scan;
    } mods[] = {
        {1, k.plain}, {2, k.shift}, {5, k.ctrl}, {3, k.alt}, {6, k.ctrl},  // Ctrl-Shift
        {7, k.alt},                                                        // Ctrl-Alt
        {4, k.alt},                                                        // Shift-Alt
        {9, k.plain},  // Meta, which a PC has not
    };
    for (const auto& m : mods) {
      const std::string bytes = k.before + std::to_string(m.m) + k.after;
      const Decoded d = Decode(bytes);
      EXPECT_EQ(d.status, Decoded::Key) << testing::PrintToString(bytes);
      EXPECT_EQ(d.key, Extended(m.scan))
          << testing::PrintToString(bytes) << std::hex << " got " << d.key;
      EXPECT_EQ(d.used, bytes.size()) << testing::PrintToString(bytes);
    }
  }

  // The other terminals' forms of the same keys.
  const Row rows[] = {
      // clang-format off
      // rxvt and the Linux console: Shift-F3.. as F13.., $ Shift, ^ Ctrl, @ Ctrl-Shift.
      {"\x1b[25~", 0x5600}, {"\x1b[26~", 0x5700}, {"\x1b[28~", 0x5800}, {"\x1b[34~", 0x5D00},
      {"\x1b[23$", 0x8700}, {"\x1b[24^", 0x8A00}, {"\x1b[11^", 0x5E00}, {"\x1b[21^", 0x6700},
      {"\x1b[13@", 0x6000}, {"\x1b[2^", 0x9200}, {"\x1b[3^", 0x9300}, {"\x1b[3$", key::Del},
      {"\x1b[7$", key::Home}, {"\x1b[a", key::Up}, {"\x1b[d", key::Left},
      {"\x1bOa", 0x8D00}, {"\x1bOb", 0x9100}, {"\x1bOc", key::CtrlRight},
      // Older xterms: the modifier alone, in SS3 or before the final byte.
      {"\x1bO2P", 0x5400}, {"\x1bO5Q", 0x5F00}, {"\x1bO3S", 0x6B00}, {"\x1b[5A", 0x8D00},
      {"\x1b[1:5B", 0x9100},
      // ESC before a whole sequence is Alt with that key.
      {"\x1b\x1b[A", 0x9800}, {"\x1b\x1bOB", 0xA000}, {"\x1b\x1b[5~", 0x9900},
      {"\x1b\x1b[24~", 0x8C00}, {"\x1b\x1b[1;5D", 0x9B00}, {"\x1b\x1b[15~", 0x6C00},
      {"\x1b\x1b[3~", 0xA300}, {"\x1b\x1b[2~", 0xA200}, {"\x1b\x1b[F", 0x9F00},
      // Shift-Tab stays itself whatever else is held.
      {"\x1b[Z", 0x0F00}, {"\x1b\x1b[Z", 0x0F00}, {"\x1b[27;2;9~", 0x0F00},
      // clang-format on
  };
  for (const Row& r : rows) {
    const Decoded d = Decode(r.bytes);
    EXPECT_EQ(d.status, Decoded::Key) << testing::PrintToString(r.bytes);
    EXPECT_EQ(d.key, r.key) << testing::PrintToString(r.bytes) << std::hex << " got " << d.key;
    EXPECT_EQ(d.used, std::string_view(r.bytes).size()) << testing::PrintToString(r.bytes);
  }
}

TEST(KeyDecoder, PrefixesWaitUntilTheTimeoutDecides) {
  const Row rows[] = {
      {"\x1b", key::Esc}, {"\x1bO", 0x1800},  // Alt-O
  };
  for (const Row& r : rows) {
    EXPECT_EQ(Decode(r.bytes).status, Decoded::Incomplete) << testing::PrintToString(r.bytes);
    const Decoded d = Decode(r.bytes, true);
    EXPECT_EQ(d.status, Decoded::Key);
    EXPECT_EQ(d.key, r.key);
    EXPECT_EQ(d.used, std::string_view(r.bytes).size());
  }
  // Every proper prefix of a sequence waits for the rest.
  for (const char* whole : {"\x1b[1;5C", "\x1b[15~", "\x1b[[A", "\x1bO2P", "\x1b\x1b[A",
                            "\x1b[27;5;115~", "\xe2\x96\x92"}) {
    const std::string_view w = whole;
    for (std::size_t n = 1; n < w.size(); ++n)
      EXPECT_EQ(Decode(w.substr(0, n)).status, Decoded::Incomplete)
          << testing::PrintToString(std::string(w.substr(0, n)));
  }
  // An unfinished sequence at the timeout is dropped, never typed.
  const Decoded cut = Decode("\x1b[1;5", true);
  EXPECT_EQ(cut.status, Decoded::Drop);
  EXPECT_EQ(cut.used, 5u);
  EXPECT_EQ(Keys("\x1b[1;"), std::vector<KeyCode>{});
  // Two Escs are two Escs.
  EXPECT_EQ(Keys("\x1b\x1b"), (std::vector<KeyCode>{key::Esc, key::Esc}));
}

TEST(KeyDecoder, UnknownSequencesAreDroppedWhole) {
  struct Case {
    const char* bytes;
    std::vector<KeyCode> keys;
  } cases[] = {
      {"\x1b[99~x", {0x2D78}},
      {"\x1b[?1;2cx", {0x2D78}},                   // a device attributes answer
      {"\x1b[<0;12;5Mx", {0x2D78}},                // an SGR mouse report
      {"\x1b[M !!x", {0x2D78}},                    // an X10 mouse report
      {"\x1b[200~ab\x1b[201~", {0x1E61, 0x3062}},  // paste brackets go, the text stays
      {"\x1b[I\x1b[O", {}},                        // focus reports
      {"\x1b[E\x1b[G", {}},                        // the keypad's middle key
      {"\x1bOx", {}},
      {"\x1b[[Z", {}},
      {"\x1b[1;5X", {}},
      {"\x1b[1;5:3C", {}},  // a key release
      {"\x1b\x1b[99~", {}},
      {"\x1b\r\x1b\x7f", {}},  // Alt with a control key
      {"\x1b\xc3\xbc", {}},    // Alt with a non-ASCII letter
      {"\x1b!", {}},
      {"\x1b[27;5;64~", {}},       // Ctrl-@
      {"\x1b[1 5;2Xx", {0x2D78}},  // parameters after an intermediate
      // A sequence broken off by another keeps the second one.
      {"\x1b[1\x1b[A", {key::Up}},
      {"\x1b[\x01", {0x1E01}},
  };
  for (const Case& c : cases) EXPECT_EQ(Keys(c.bytes), c.keys) << testing::PrintToString(c.bytes);
}

TEST(KeyDecoder, AnOverlongSequenceIsCutOffAndItsRestSkipped) {
  // The limit itself: a key spelled with 64 bytes is still that key; one
  // more byte and the sequence is dropped, its final byte with it.
  const std::string atLimit = "\x1b[" + std::string(58, '0') + "1;5C";
  ASSERT_EQ(atLimit.size(), kMaxSequenceLength);
  EXPECT_EQ(Keys(atLimit), std::vector<KeyCode>{key::CtrlRight});
  EXPECT_EQ(Keys("\x1b[0" + atLimit.substr(2) + "x"), std::vector<KeyCode>{0x2D78});

  // 4 KB of parameters that never reach a final byte: the decoder answers
  // from the first 64 bytes alone, whatever comes after them.
  const std::string params = "\x1b[" + [] {
    std::string p;
    while (p.size() < 4096) p += "1;";
    return p;
  }();
  for (const std::string& bytes : {params, params + "A", params + "\x1b[B"}) {
    const Decoded d = Decode(bytes, false);
    EXPECT_EQ(d.status, Decoded::Drop);
    EXPECT_EQ(d.used, kMaxSequenceLength);
    EXPECT_TRUE(d.cutOff);
    EXPECT_EQ(Decode(bytes, true).used, kMaxSequenceLength);
  }

  struct Case {
    std::string bytes;
    std::vector<KeyCode> keys;
  } cases[] = {
      {params + "Ax", {0x2D78}},                      // ended by its final byte
      {params + "$~x", {0x2D78}},                     // intermediates before it
      {params + "\x1b[B", {key::Down}},               // broken off by the next key
      {params + "\r", {key::Enter}},                  // or by a control character
      {"\x1bO" + params.substr(2) + "Px", {0x2D78}},  // SS3
      {"\x1b" + params + "Ax", {0x2D78}},             // with Alt
  };
  for (const Case& c : cases)
    EXPECT_EQ(Keys(c.bytes), c.keys) << testing::PrintToString(c.bytes.substr(c.bytes.size() - 8));
}

TEST(KeyDecoder, TextOutsideTheCodePageAndBrokenUtf8AreDropped) {
  struct Case {
    const char* bytes;
    std::vector<KeyCode> keys;
  } cases[] = {
      // clang-format off
      {"\xe2\x82\xac" "a", {0x1E61}},   // the euro sign
      {"\xf0\x9f\x98\x80" "a", {0x1E61}},
      {"\xc0\xaf" "a", {0x1E61}},       // overlong
      {"\xed\xa0\x80" "a", {0x1E61}},   // a surrogate
      {"\x80" "a", {0x1E61}},           // a stray continuation byte
      {"\xc3" "a", {0x1E61}},           // a lead byte without its continuation
      {"\xc3", {}},                     // cut off at the timeout
      // Glyphs kept in control positions: pasted, they must not act as ^A,
      // Enter, Esc, ^U or Backspace.
      {"\xe2\x98\xba" "a", {0x1E61}}, {"\xe2\x99\xaa" "a", {0x1E61}},
      {"\xe2\x86\x90" "a", {0x1E61}}, {"\xc2\xa7" "a", {0x1E61}},
      {"\xe2\x8c\x82" "a", {0x1E61}},
      // clang-format on
  };
  for (const Case& c : cases) EXPECT_EQ(Keys(c.bytes), c.keys) << testing::PrintToString(c.bytes);
  EXPECT_EQ(Keys(std::string_view("\0a", 2)), std::vector<KeyCode>{0x1E61});  // NUL goes
}

// The terminal's answer to "where is the cursor" is a report, never a key;
// on the first row it cannot be told from F3 with a modifier, which wins.
TEST(KeyDecoder, ACursorPositionReportIsNoKey) {
  struct Case {
    const char* bytes;
    Decoded::Status status;
    CursorReport report;
    KeyCode key;
  } cases[] = {
      {"\x1b[4;16R", Decoded::Report, {4, 16}, 0},
      {"\x1b[25;80R", Decoded::Report, {25, 80}, 0},
      {"\x1b[2;1R", Decoded::Report, {2, 1}, 0},
      {"\x1b[1;2R", Decoded::Key, {}, 0x5600},  // Shift-F3 as xterm sends it
      {"\x1b[1;5R", Decoded::Key, {}, 0x6000},  // Ctrl-F3
      {"\x1b[R", Decoded::Key, {}, key::F3},
      {"\x1b[5R", Decoded::Key, {}, 0x6000},       // a modifier alone, as older terminals
      {"\x1b[?4;16R", Decoded::Drop, {}, 0},       // the DEC form, never asked for
      {"\x1b[4;16;1R", Decoded::Key, {}, 0x6A00},  // all modifiers: Alt wins
  };
  for (const Case& c : cases) {
    const Decoded d = Decode(c.bytes);
    EXPECT_EQ(d.status, c.status) << testing::PrintToString(c.bytes);
    EXPECT_EQ(d.used, std::string_view(c.bytes).size()) << testing::PrintToString(c.bytes);
    if (c.status == Decoded::Report) {
      EXPECT_EQ(d.report, c.report) << testing::PrintToString(c.bytes);
    }
    if (c.status == Decoded::Key) {
      EXPECT_EQ(d.key, c.key) << testing::PrintToString(c.bytes);
    }
  }
  // Its prefixes wait for the rest; Esc just before it stays Esc.
  const std::string_view whole = "\x1b[12;34R";
  for (std::size_t n = 1; n < whole.size(); ++n)
    EXPECT_EQ(Decode(whole.substr(0, n)).status, Decoded::Incomplete) << n;
  const Decoded esc = Decode("\x1b\x1b[12;34R");
  EXPECT_EQ(esc.status, Decoded::Key);
  EXPECT_EQ(esc.key, key::Esc);
  EXPECT_EQ(esc.used, 1u);
  EXPECT_EQ(Keys("a\x1b[12;34Rb"), (std::vector<KeyCode>{0x1E61, 0x3062}));
}

// The brackets of a paste are exactly CSI 200 ~ and CSI 201 ~; with
// anything more they are unknown sequences, dropped. An Esc just before one
// stays Esc.
TEST(KeyDecoder, ThePastesBracketsAreNoKeys) {
  struct Case {
    const char* bytes;
    Decoded::Status status;
    std::size_t used;
  } cases[] = {
      {"\x1b[200~", Decoded::PasteStart, 6},    {"\x1b[201~", Decoded::PasteEnd, 6},
      {"\x1b[200~abc", Decoded::PasteStart, 6}, {"\x1b[200;2~", Decoded::Drop, 8},
      {"\x1b[?200~", Decoded::Drop, 7},         {"\x1b[200:1~", Decoded::Drop, 8},
      {"\x1b[202~", Decoded::Drop, 6},          {"\x1bO200~", Decoded::Drop, 6},
      {"\x1b\x1b[200~", Decoded::Key, 1},       {"\x1b[0201~", Decoded::Drop, 7},
      {"\x1b[0200~", Decoded::Drop, 7},
  };
  for (const Case& c : cases) {
    const Decoded d = Decode(c.bytes);
    EXPECT_EQ(d.status, c.status) << testing::PrintToString(c.bytes);
    EXPECT_EQ(d.used, c.used) << testing::PrintToString(c.bytes);
  }
  for (const std::string_view whole : {"\x1b[200~", "\x1b[201~"})
    for (std::size_t n = 1; n < whole.size(); ++n)
      EXPECT_EQ(Decode(whole.substr(0, n)).status, Decoded::Incomplete) << n;
}

// The terminal's strings (OSC, DCS, SOS, PM, APC) are answers and
// messages, never keys: each goes whole, up to BEL or ST, or up to CAN,
// SUB or an ESC that begins something else. ESC P and ESC X with nothing
// after them are still Alt-P (Pack) and Alt-X (eXit). C1 bytes open none.
TEST(KeyDecoder, TerminalStringsAreDroppedWhole) {
  constexpr KeyCode x = 0x2D78, y = 0x1579, altP = 0x1900, altX = 0x2D00;
  const std::string text(4096, 'a');
  struct Case {
    std::string bytes;
    std::vector<KeyCode> keys;
  } cases[] = {
      // A colour query's answer, ended by ST or BEL.
      {"\x1b]11;rgb:0000/0000/0000\x1b\\x", {x}},
      {"\x1b]11;rgb:0000/0000/0000\ax", {x}},
      {"\x1b]10;rgb:ffff/ffff/ffff\x1b\\\x1b]11;rgb:0000/0000/0000\x1b\\x", {x}},
      {"\x1bP1$r0;1m\x1b\\x", {x}},      // DCS: a setting's report
      {"\x1bP>|term(390)\x1b\\x", {x}},  // DCS: a version
      {"\x1bXsome text\x1b\\x", {x}},    // SOS
      {"\x1b^private\x1b\\x", {x}},      // PM
      {"\x1b_Gi=31;OK\x1b\\x", {x}},     // APC: a graphics answer
      {"\x1b]\ax", {x}},                 // empty
      {"\x1bP\x1b\\x", {x}},
      {"\x1b]2;caf\xc3\xa9 \xc2\x9c\x9c\ax", {x}},  // UTF-8 and C1 bytes inside end nothing
      {"\x1b]11;rgb\x18x", {x}},                    // CAN and SUB abort it
      {"\x1bP1$r\x1ax", {x}},
      {"\x1b]11;rgb\x1b[Ax", {key::Up, x}},  // an ESC sequence breaks it off
      {"\x1b]11;rgb\x1bx", {altX}},
      {"\x1b]11;rgb:00", {}},  // never ended: the wait drops it
      {"\x1b\x1b]0;t\ax", {key::Esc, x}},
      // Alt-P and Alt-X: alone, before another key, in either case.
      {"\x1bP", {altP}},
      {"\x1bX", {altX}},
      {"\x1bX\x1bX", {altX, altX}},
      {"\x1bP\x1b[A", {altP, key::Up}},
      {"\x1bP\x1bOP", {altP, key::F1}},
      {"\x1bX\x1b", {altX, key::Esc}},
      {"\x1bpx", {altP, x}},
      {"\x1bxy", {altX, y}},
      // C1 bytes are no introducers: each goes alone, what follows is typed.
      {"\x90y", {y}},
      {"\x9dy", {y}},
      {"\x98y\x9c", {y}},
      {"\x9ey", {y}},
      {"\x9fy", {y}},
      // Long strings: the decoder holds its limit, the rest is skipped to
      // the end; an ST split at the limit still ends it.
      {"\x1b]52;c;" + text + "\ax", {x}},
      {"\x1bP" + text + "\x1b\\x", {x}},
      {"\x1b_" + text + "\x1b[B", {key::Down}},
      {"\x1b]" + std::string(kMaxSequenceLength - 3, 'a') + "\x1b\\x", {x}},
      {"\x1b]" + std::string(kMaxSequenceLength - 2, 'a') + "\x1b\\x", {x}},
      {"\x1b]" + std::string(kMaxSequenceLength - 1, 'a') + "\x1b\\x", {x}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Keys(c.bytes), c.keys) << testing::PrintToString(c.bytes.substr(0, 40));

  // Every prefix of a string waits for the rest; at the limit, the decoder
  // gives up on it and says that a string's rest follows.
  const std::string_view whole = "\x1b]11;rgb:0000/0000/0000\x1b\\";
  for (std::size_t n = 1; n < whole.size(); ++n)
    EXPECT_EQ(Decode(whole.substr(0, n)).status, Decoded::Incomplete) << n;
  const Decoded cut = Decode("\x1b]" + text);
  EXPECT_EQ(cut.status, Decoded::Drop);
  EXPECT_TRUE(cut.cutOff);
  EXPECT_TRUE(cut.inString);
  EXPECT_EQ(cut.used, kMaxSequenceLength);
}

// An undecided prefix tells the reader which wait applies: a lone ESC (or
// two) may be the Esc key; anything further is a sequence under way.
TEST(KeyDecoder, AnUndecidedPrefixSaysWhetherASequenceIsUnderWay) {
  struct Case {
    const char* bytes;
    bool begun;
  } cases[] = {
      {"\x1b", false},
      {"\x1b\x1b", false},
      {"\x1b[", true},
      {"\x1bO", true},
      {"\x1b[1;5", true},
      {"\x1b[[", true},
      {"\x1bO2", true},
      {"\x1b\x1b[", true},
      {"\x1b\x1bO", true},
      {"\x1b\x1b[1", true},
      {"\x1b[20", true},
      {"\xe2", true},
      {"\xe2\x96", true},
      {"\x1b\xc3", true},
      // Terminal strings; ESC P and ESC X alone may yet be Alt-P and Alt-X.
      {"\x1b]", true},
      {"\x1b^", true},
      {"\x1b_", true},
      {"\x1bP", false},
      {"\x1bX", false},
      {"\x1bP1", true},
      {"\x1bXa", true},
      {"\x1b]11;rgb\x1b", true},
      {"\x1bP\x1b", true},
  };
  for (const Case& c : cases) {
    const Decoded d = Decode(c.bytes);
    ASSERT_EQ(d.status, Decoded::Incomplete) << testing::PrintToString(c.bytes);
    EXPECT_EQ(d.sequenceBegun, c.begun) << testing::PrintToString(c.bytes);
  }
}

}  // namespace
}  // namespace drx
