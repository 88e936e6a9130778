#include "terminal/key_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include "base/control.h"
#include "support/fake_host.h"
#include "terminal/key_decoder.h"
#include "terminal/terminal_state.h"

namespace drx {
namespace {

class KeyReaderTest : public ::testing::Test {
 protected:
  KeyReaderTest() : s(host.terminal, host.clock) {}

  // Every key until the input ends, and the exit code it ends with.
  std::vector<KeyCode> ReadAll(int* exitCode = nullptr) {
    std::vector<KeyCode> keys;
    try {
      for (;;) keys.push_back(ReadRawKey(s));
    } catch (const ProgramEnd& end) {
      if (exitCode) *exitCode = end.exitCode;
    }
    return keys;
  }

  test::FakeHost host;
  TerminalState s;
};

TEST_F(KeyReaderTest, TheEscTimeoutSplitsWhatArrivesApart) {
  struct Case {
    const char* script;
    std::vector<KeyCode> keys;
  } cases[] = {
      {"{Esc}x", {key::Esc, 0x2D78}},
      {"\x1bx", {0x2D00}},  // together: Alt-X
      {"{Esc}{Up}", {key::Esc, key::Up}},
      {"\x1b[{Wait}A", {0x1E41}},          // a sequence cut by a pause is dropped
      {"\x1bO{Wait}P", {0x1800, 0x1950}},  // ESC O alone is Alt-O
      {"{Esc}{Esc}", {key::Esc, key::Esc}},
      {"\x1b", {key::Esc}},  // the input ends after a lone ESC
      {"a{Wait}b{F10}", {0x1E61, 0x3062, key::F10}},
      {"\xE1\x81", {0x00E1, 0x0081}},
  };
  for (const Case& c : cases) {
    host.terminal.Type(c.script);
    int code = 0;
    EXPECT_EQ(ReadAll(&code), c.keys) << c.script;
    EXPECT_EQ(code, 129) << c.script;
    EXPECT_TRUE(s.pendingKeys.empty());
  }
}

// A signal the terminal reports ends the program with 128 + its number:
// before anything typed is read, and when it cuts a wait short.
TEST_F(KeyReaderTest, APendingSignalEndsTheReaderWithItsNumber) {
  host.terminal.pendingSignal = SIGTERM;
  host.terminal.Type("abc");
  int code = 0;
  EXPECT_EQ(ReadAll(&code), std::vector<KeyCode>{});
  EXPECT_EQ(code, 128 + SIGTERM);
  EXPECT_EQ(host.terminal.input.size(), 3u);

  host.terminal.pendingSignal = 0;
  host.terminal.input.clear();
  host.terminal.Type("a");
  host.terminal.onInputEmpty = [this] {
    host.terminal.onInputEmpty = nullptr;
    host.terminal.pendingSignal = SIGUSR1;
    host.terminal.resized = true;  // the signal cuts the wait short
    host.terminal.Type("b");       // and what comes after it is not read
  };
  EXPECT_EQ(ReadAll(&code), std::vector<KeyCode>{0x1E61});
  EXPECT_EQ(code, 128 + SIGUSR1);
  EXPECT_EQ(host.terminal.input.size(), 1u);
}

TEST_F(KeyReaderTest, PresentsBeforeWaitingAndRepaintsAfterAResize) {
  s.screen.Put(5, 3, 'Q', 0x1F);
  std::string shownWhenWaiting;
  host.terminal.onInputEmpty = [&] {
    shownWhenWaiting = host.terminal.output;
    host.terminal.onInputEmpty = nullptr;
    host.terminal.Type("k");
  };
  EXPECT_EQ(ReadRawKey(s), 0x256B);
  EXPECT_NE(shownWhenWaiting.find("Q"), std::string::npos);

  // The window changes size while the reader waits: it repaints at once.
  const std::size_t before = host.terminal.output.size();
  std::string shownAfterResize;
  host.terminal.onInputEmpty = [&] {
    host.terminal.onInputEmpty = [&] {
      shownAfterResize = host.terminal.output.substr(before);
      host.terminal.onInputEmpty = nullptr;
      host.terminal.Type("k");
    };
    host.terminal.resized = true;
  };
  ReadRawKey(s);
  EXPECT_NE(shownAfterResize.find("\x1b[2J"), std::string::npos);
  EXPECT_NE(shownAfterResize.find("Q"), std::string::npos);

  // The present before a delay repaints too, so an animation after a
  // resize is not drawn over what the terminal shows now.
  const std::size_t beforeDelay = host.terminal.output.size();
  host.terminal.resized = true;
  s.Delay(20);
  const std::string delayed = host.terminal.output.substr(beforeDelay);
  EXPECT_NE(delayed.find("\x1b[2J"), std::string::npos);
  EXPECT_NE(delayed.find("Q"), std::string::npos);
  EXPECT_FALSE(host.terminal.resized);
}

// The terminal's answer to "where is the cursor" may come at any moment:
// whenever it arrives it is swallowed, never typed, and the last one kept.
// The scripted terminal hands over one byte a read, so every answer here
// comes split across reads.
TEST_F(KeyReaderTest, ACursorReportIsSwallowedWhereverItArrives) {
  const std::string report = "\x1b[7;21R";
  struct Case {
    const char* what;
    std::string script;
    std::vector<KeyCode> keys;
  } cases[] = {
      {"alone", report, {}},
      {"before keys", report + "ab", {0x1E61, 0x3062}},
      {"between keys", "a" + report + "b", {0x1E61, 0x3062}},
      {"after keys", "ab" + report, {0x1E61, 0x3062}},
      {"between two sequences", "{Up}" + report + "{F10}", {key::Up, key::F10}},
      {"right after an Esc", "\x1b" + report + "x", {key::Esc, 0x2D78}},
      {"after a lone Esc", "{Esc}" + report + "x", {key::Esc, 0x2D78}},
      {"twice", report + "a" + report, {0x1E61}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    s.repeatProbe.last = {};
    host.terminal.Type(c.script);
    EXPECT_EQ(ReadAll(), c.keys);
    EXPECT_EQ(s.repeatProbe.last, (CursorReport{7, 21}));
    EXPECT_TRUE(s.pendingKeys.empty());
  }
}

// Counts what the decoder is given: before each byte is read, the decoder
// has just looked at the bytes still pending, and at no others.
class CountingTerminal : public ScriptedTerminal {
 public:
  const std::string* pending = nullptr;
  std::size_t reads = 0, examined = 0, mostPending = 0;
  int ReadByte(int timeoutMs) override {
    ++reads;
    examined += pending->size();
    mostPending = std::max(mostPending, pending->size());
    return ScriptedTerminal::ReadByte(timeoutMs);
  }
};

TEST_F(KeyReaderTest, AnOverlongSequenceIsDroppedWholeInLinearTime) {
  std::string params;
  while (params.size() < 4096) params += "1;";
  struct Case {
    std::string script;
    std::vector<KeyCode> keys;
  } cases[] = {
      {"\x1b[" + params + "Ax", {0x2D78}},
      {"\x1b[" + params + "{Up}", {key::Up}},
      {"\x1bO" + params + "Px", {0x2D78}},
      // The rest stops coming: the next key after the pause is a key again.
      {"\x1b[" + params + "{Wait}1x", {0x0231, 0x2D78}},
  };
  for (const Case& c : cases) {
    CountingTerminal terminal;
    TerminalState p(terminal, host.clock);
    terminal.pending = &p.pendingKeys;
    terminal.Type(c.script);
    const std::size_t bytes = terminal.input.size();
    std::vector<KeyCode> keys;
    try {
      for (;;) keys.push_back(ReadRawKey(p));
    } catch (const ProgramEnd&) {
    }
    EXPECT_EQ(keys, c.keys);
    // However long the sequence, the decoder never holds more than its
    // limit, so each byte costs at most that much: linear in the input.
    EXPECT_GE(terminal.reads, bytes);
    EXPECT_LE(terminal.mostPending, kMaxSequenceLength);
    EXPECT_LE(terminal.examined, kMaxSequenceLength * bytes);
    EXPECT_TRUE(p.pendingKeys.empty());
    EXPECT_FALSE(p.skippingSequence);
  }
}

// Raw bytes, with a pause of ms milliseconds after the first `at` of them.
void TypeSplit(ScriptedTerminal& t, std::string_view bytes, std::size_t at, int ms) {
  t.TypeBytes(bytes.substr(0, at));
  t.input.push_back({true, 0, ms});
  t.TypeBytes(bytes.substr(at));
}

// A key's bytes split anywhere, by a pause just within the wait that
// applies there, are that key; by a pause just past it, they are not. After
// a lone ESC (or two) the wait is the Esc timeout; once ESC [ or ESC O (or a
// character's first byte) has come, the longer one. Run with the default
// waits and with those ESCDELAY gives.
TEST_F(KeyReaderTest, AKeySplitAnywhereIsOneKeyWithinItsWait) {
  struct Whole {
    const char* bytes;
    KeyCode key;
  } wholes[] = {
      {"\x1b[C", key::Right}, {"\x1b[1;5C", key::CtrlRight}, {"\x1bOA", key::Up},
      {"\x1bOP", key::F1},    {"\x1b[15~", key::F5},         {"\x1b[[B", key::F2},
      {"\x1b\x1b[A", 0x9800}, {"\x1b\x1bOP", key::AltF1},    {"\x1bx", 0x2D00},
      {"\xc3\xbc", 0x0081},   {"\xe2\x96\x92", 0x00B1},
  };
  for (const KeyTiming timing : {KeyTiming{}, KeyTimingFor("100"), KeyTimingFor("800")}) {
    host.terminal.timing = timing;
    for (const Whole& w : wholes) {
      const std::string_view bytes = w.bytes;
      for (std::size_t at = 1; at < bytes.size(); ++at) {
        const bool escOnly = bytes[at - 1] == '\x1b';  // a lone ESC, or two, so far
        const int limit = escOnly ? timing.escMs : timing.sequenceMs;
        SCOPED_TRACE(testing::PrintToString(std::string(bytes)) + " split after " +
                     std::to_string(at) + ", wait " + std::to_string(limit));
        TypeSplit(host.terminal, bytes, at, limit - 1);
        EXPECT_EQ(ReadAll(), std::vector<KeyCode>{w.key});
        TypeSplit(host.terminal, bytes, at, limit + 1);
        const std::vector<KeyCode> apart = ReadAll();
        EXPECT_NE(apart, std::vector<KeyCode>{w.key});
        // A lone ESC is the Esc key once its wait has passed.
        if (escOnly) {
          EXPECT_EQ(apart.at(0), key::Esc);
        }
        EXPECT_TRUE(s.pendingKeys.empty());
      }
      // Every byte apart, each gap within its wait.
      for (std::size_t at = 0; at < bytes.size(); ++at) {
        host.terminal.TypeBytes(bytes.substr(at, 1));
        const bool escOnly = bytes[at] == '\x1b';
        host.terminal.input.push_back({true, 0, (escOnly ? timing.escMs : timing.sequenceMs) - 1});
      }
      EXPECT_EQ(ReadAll(), std::vector<KeyCode>{w.key}) << testing::PrintToString(w.bytes);
    }
  }
}

// What each prefix means when nothing more comes, and when it is decided:
// a lone Esc after the Esc timeout, not the long wait; ESC O is Alt-O and
// ESC [ (Alt-[, no key on a PC) is dropped once the long wait is over, so
// what comes next is a key of its own.
TEST_F(KeyReaderTest, APrefixLeftAloneIsDecidedWhenItsWaitEnds) {
  struct Case {
    const char* script;
    std::vector<KeyCode> keys;
    std::int64_t decidedAt;  // by the clock, when the first key came
  } cases[] = {
      {"\x1b{Wait 5000}", {key::Esc}, 30},
      {"\x1b\x1b{Wait 5000}", {key::Esc, key::Esc}, 30},
      {"\x1bO{Wait 5000}", {0x1800}, 500},
      {"\x1bO{Wait 501}C", {0x1800, 0x2E43}, 500},
      {"\x1b[{Wait 501}C", {0x2E43}, 501},
      {"\x1b[1;5{Wait 501}C", {0x2E43}, 501},
      {"\x1b{Wait 31}[C", {key::Esc, 0x1A5B, 0x2E43}, 30},
      {"\x1b{Wait 29}[{Wait 499}C", {key::Right}, 528},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.script)));
    host.clock.now = 0;
    host.terminal.Type(c.script);
    std::int64_t firstAt = -1;
    std::vector<KeyCode> keys;
    try {
      for (;;) {
        keys.push_back(ReadRawKey(s));
        if (firstAt < 0) firstAt = host.clock.now;
      }
    } catch (const ProgramEnd&) {
    }
    EXPECT_EQ(keys, c.keys);
    EXPECT_EQ(firstAt, c.decidedAt);
  }
}

// The terminal's strings go whole wherever they come, also split across
// reads and pauses within the sequence's wait. ESC P and ESC X are Alt-P
// and Alt-X when nothing follows them within the Esc timeout, as any Alt
// key; what follows at once makes them the start of a DCS or SOS.
TEST_F(KeyReaderTest, TerminalStringsAreDroppedAndAltPAndAltXStayKeys) {
  constexpr KeyCode x = 0x2D78, altP = 0x1900, altX = 0x2D00;
  const std::string osc = "\x1b]11;rgb:0000/0000/0000\x1b\\";
  const std::string text(5000, 'Q');
  struct Case {
    std::string script;
    std::vector<KeyCode> keys;
    std::int64_t decidedAt;  // by the clock, when the first key came
  } cases[] = {
      {osc + "x", {x}, 0},
      {"a" + osc + "x", {0x1E61, x}, 0},
      {"\x1b]11;rgb:00{Wait 499}00/0000/0000\x1b{Wait 499}\\x", {x}, 998},
      {"\x1b]11;rgb:00{Wait 501}x", {x}, 501},  // never ended: the wait ends it
      {"\x1bP1$r0m\x1b\\x", {x}, 0},            // DCS
      {"\x1bXsome text\ax", {x}, 0},            // SOS
      {"\x1bP{Wait 29}1$r0m\x1b\\x", {x}, 29},  // its text within the Esc timeout
      {"\x1bP{Wait 5000}", {altP}, 30},
      {"\x1bX{Wait 5000}", {altX}, 30},
      {"\x1bP{Wait 31}x", {altP, x}, 30},
      {"\x1bX{Wait 31}ab", {altX, 0x1E61, 0x3062}, 30},
      {"\x1bP\x1bX{Wait 5000}", {altP, altX}, 0},
      {"\x1bX\x1b[A", {altX, key::Up}, 0},
      {"\x1bP" + osc + "x", {altP, x}, 0},
      // Long ones: the rest is skipped, split where it may be.
      {"\x1b]52;c;" + text + "\ax", {x}, 0},
      {"\x1b]52;c;" + text + "\x1b{Wait 400}\\x", {x}, 400},
      {"\x1b]52;c;" + text + "{Wait 501}x", {x}, 501},
      {"\x1b]52;c;" + text + "\x1b{Wait 501}x", {x}, 501},  // its ESC goes with it
      {"\x1b]" + std::string(kMaxSequenceLength - 3, 'a') + "\x1b{Wait 400}\\x", {x}, 400},
      {"\x1b_" + text + "\x1b[B", {key::Down}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.script.substr(0, 40)));
    host.clock.now = 0;
    host.terminal.Type(c.script);
    std::int64_t firstAt = -1;
    std::vector<KeyCode> keys;
    try {
      for (;;) {
        keys.push_back(ReadRawKey(s));
        if (firstAt < 0) firstAt = host.clock.now;
      }
    } catch (const ProgramEnd&) {
    }
    EXPECT_EQ(keys, c.keys);
    EXPECT_EQ(firstAt, c.decidedAt);
    EXPECT_TRUE(s.pendingKeys.empty());
    EXPECT_FALSE(s.skippingSequence);
    EXPECT_FALSE(s.skippingString);
  }
}

TEST(KeyTiming, EscDelaySetsTheEscTimeoutWithinSaneBounds) {
  struct Case {
    std::optional<std::string_view> value;
    KeyTiming timing;
  } cases[] = {
      {std::nullopt, {30, 500, 1000}},
      {"", {30, 500, 1000}},
      {"100", {100, 500, 1000}},
      {"25", {25, 500, 1000}},
      {"0", {10, 500, 1000}},  // an Esc at once would split keys the tty hands over in two reads
      {"3", {10, 500, 1000}},
      {"750", {750, 750, 1000}},  // the sequence's wait is never shorter
      {"1000", {1000, 1000, 1000}},
      {"60000", {1000, 1000, 1000}},
      {"99999999999999999999999", {1000, 1000, 1000}},
      {"abc", {30, 500, 1000}},
      {"12ms", {30, 500, 1000}},
      {"-5", {30, 500, 1000}},
      {" 50", {30, 500, 1000}},
      {"1e3", {30, 500, 1000}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(KeyTimingFor(c.value), c.timing) << (c.value ? std::string(*c.value) : "unset");
}

// A paste comes as its mark, then its printable characters while the paste
// is under way; controls and whole sequences inside it are dropped; after
// its closing bracket keys are typed keys again.
TEST_F(KeyReaderTest, APasteIsItsMarkAndItsPrintableCharacters) {
  struct Case {
    const char* what;
    std::string script;
    std::vector<KeyCode> pasted;  // the keys read while the paste was on
    std::vector<KeyCode> after;
  } cases[] = {
      {"plain", "{Paste}Ab 1{/Paste}x", {0x1E41, 0x3062, 0x3920, 0x0231}, {0x2D78}},
      {"controls", "{Paste}a\r\n\tb\x7f\x08\x01\x1b{Wait}c{/Paste}", {0x1E61, 0x3062, 0x2E63}, {}},
      {"sequences",
       "{Paste}a\x1b[Ab\x1bOPc\x1b"
       "xd{/Paste}{Up}",
       {0x1E61, 0x3062, 0x2E63, 0x2064},
       {key::Up}},
      {"code page 437", "{Paste}\x81\xe1{/Paste}", {0x0081, 0x00E1}, {}},
      {"empty", "{Paste}{/Paste}x", {}, {0x2D78}},
      {"a second opening inside", "{Paste}a{Paste}b{/Paste}{/Paste}x", {0x1E61, 0x3062}, {0x2D78}},
      // A paste inside the paste: its closing bracket does not end the outer
      // one, whose rest is pasted too.
      {"nested", "{Paste}a{Paste}b{/Paste}c{/Paste}x", {0x1E61, 0x3062, 0x2E63}, {0x2D78}},
      {"nested twice",
       "{Paste}a{Paste}{Paste}b{/Paste}c{/Paste}d{/Paste}x",
       {0x1E61, 0x3062, 0x2E63, 0x2064},
       {0x2D78}},
      {"nested, never closed",
       "{Paste}a{Paste}b{/Paste}c{Wait 5000}x",
       {0x1E61, 0x3062, 0x2E63},
       {0x2D78}},
      // Terminal strings inside a paste are dropped whole, never typed.
      {"an OSC", "{Paste}a\x1b]11;rgb:0000/0000/0000\x1b\\b{/Paste}x", {0x1E61, 0x3062}, {0x2D78}},
      {"an OSC with BEL",
       "{Paste}a\x1b]11;rgb:0000/0000/0000\ab{/Paste}x",
       {0x1E61, 0x3062},
       {0x2D78}},
      {"a DCS and an APC",
       "{Paste}a\x1bP1$r0m\x1b\\b\x1b_Gi=1;OK\x1b\\c{/Paste}",
       {0x1E61, 0x3062, 0x2E63},
       {}},
      {"an OSC never ended", "{Paste}a\x1b]11;rgb:0000{/Paste}x", {0x1E61}, {0x2D78}},
      {"a long OSC",
       "{Paste}a\x1b]52;c;" + std::string(5000, 'Q') + "\ab{/Paste}x",
       {0x1E61, 0x3062},
       {0x2D78}},
      {"the closing bracket split", "{Paste}a\x1b[20{Wait 400}1~x", {0x1E61}, {0x2D78}},
      {"after an Esc", "\x1b{Paste}a{/Paste}", {0x1E61}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host.terminal.Type(c.script);
    std::vector<KeyCode> pasted, after;
    bool began = false;
    try {
      for (;;) {
        const KeyCode k = ReadRawKey(s);
        if (k == kPasteBegins) {
          EXPECT_FALSE(began);
          began = true;
          EXPECT_TRUE(s.pasting);
        } else if (k == key::Esc) {
          EXPECT_FALSE(began);  // the Esc before the paste
        } else {
          (s.pasting ? pasted : after).push_back(k);
        }
      }
    } catch (const ProgramEnd&) {
    }
    EXPECT_TRUE(began);
    EXPECT_EQ(pasted, c.pasted);
    EXPECT_EQ(after, c.after);
    EXPECT_FALSE(s.pasting);
  }
}

// A closing bracket that never comes: the paste ends when its bytes stop
// for the paste's wait, without waiting for a key, and what is typed after
// is a key again. SkipPaste reads a paste to its end, and only that.
TEST_F(KeyReaderTest, APasteEndsAtItsBracketOrWhenItsBytesStop) {
  host.terminal.Type("{Paste}ab{Wait 999}c{Wait 5000}x");
  EXPECT_EQ(ReadRawKey(s), kPasteBegins);
  EXPECT_EQ(ReadRawKey(s), 0x1E61);
  EXPECT_EQ(ReadRawKey(s), 0x3062);
  EXPECT_EQ(ReadRawKey(s), 0x2E63);  // within the wait: still the paste
  EXPECT_TRUE(s.pasting);
  const std::int64_t before = host.clock.now;
  EXPECT_EQ(ReadRawKey(s), 0x2D78);
  EXPECT_FALSE(s.pasting);
  EXPECT_EQ(host.clock.now - before, 5000);  // the wait ended the paste; x came later

  host.terminal.Type("{Paste}ab{Wait 5000}");
  EXPECT_EQ(ReadRawKey(s), kPasteBegins);
  const std::int64_t start = host.clock.now;
  SkipPaste(s);
  EXPECT_FALSE(s.pasting);
  EXPECT_EQ(host.clock.now - start, 1000);

  host.terminal.Type("{Paste}a\rb{Esc}{/Paste}{Up}c");
  EXPECT_EQ(ReadRawKey(s), kPasteBegins);
  SkipPaste(s);
  EXPECT_EQ(ReadRawKey(s), key::Up);
  SkipPaste(s);  // no paste: nothing read
  EXPECT_EQ(ReadRawKey(s), 0x2E63);
  // A closing bracket with no paste open is dropped.
  host.terminal.Type("{/Paste}d");
  EXPECT_EQ(ReadRawKey(s), 0x2064);
}

}  // namespace
}  // namespace drx
