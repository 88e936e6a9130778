#include "platform/key_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

#include "platform/control.h"
#include "platform/key_decoder.h"
#include "platform/platform_state.h"
#include "support/fakes.h"

namespace drx {
namespace {

class KeyReaderTest : public ::testing::Test {
 protected:
  KeyReaderTest() : s(host.terminal, host.clock, host.heap) {}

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
  PlatformState s;
};

TEST_F(KeyReaderTest, TheEscTimeoutSplitsWhatArrivesApart) {
  struct Case {
    const char* script;
    std::vector<KeyCode> keys;
  } cases[] = {
      {"{Esc}x", {key::Esc, 0x2D78}},
      {"\x1bx", {0x2D00}},                  // together: Alt-X
      {"{Esc}{Up}", {key::Esc, key::Up}},
      {"\x1b[{Wait}A", {0x1E41}},           // a sequence cut by a pause is dropped
      {"\x1bO{Wait}P", {0x1800, 0x1950}},   // ESC O alone is Alt-O
      {"{Esc}{Esc}", {key::Esc, key::Esc}},
      {"\x1b", {key::Esc}},                 // the input ends after a lone ESC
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
    PlatformState p(terminal, host.clock, host.heap);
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

}  // namespace
}  // namespace drx
