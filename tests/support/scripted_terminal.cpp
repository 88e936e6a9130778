#include "support/scripted_terminal.h"

#include <algorithm>
#include <utility>

#include "base/cp437.h"
#include "support/fake_clock.h"
#include "terminal/renderer.h"

namespace drx {

// ---------------------------------------------------------------------------
// Key scripts

namespace {

struct NamedKey {
  const char* name;
  const char* bytes;
};

// What an xterm sends for each key a script can name.
constexpr NamedKey kNamedKeys[] = {
    {"F1", "\x1bOP"},        {"F2", "\x1bOQ"},         {"F3", "\x1bOR"},
    {"F4", "\x1bOS"},        {"F5", "\x1b[15~"},       {"F6", "\x1b[17~"},
    {"F7", "\x1b[18~"},      {"F8", "\x1b[19~"},       {"F9", "\x1b[20~"},
    {"F10", "\x1b[21~"},     {"Up", "\x1b[A"},         {"Down", "\x1b[B"},
    {"Right", "\x1b[C"},     {"Left", "\x1b[D"},       {"Home", "\x1b[H"},
    {"End", "\x1b[F"},       {"PgUp", "\x1b[5~"},      {"PgDn", "\x1b[6~"},
    {"Ins", "\x1b[2~"},      {"Del", "\x1b[3~"},       {"Tab", "\t"},
    {"S-Tab", "\x1b[Z"},     {"Enter", "\r"},          {"Bksp", "\x7f"},
    {"C-Left", "\x1b[1;5D"}, {"C-Right", "\x1b[1;5C"}, {"C-Home", "\x1b[1;5H"},
    {"C-End", "\x1b[1;5F"},  {"C-PgUp", "\x1b[5;5~"},  {"C-PgDn", "\x1b[6;5~"},
    {"S-F1", "\x1b[1;2P"},   {"A-F1", "\x1b[1;3P"},    {"Space", " "},
};

// Folds ASCII letters only; {pgup} and {PgUp} are the same key.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

void PushBytes(std::deque<ScriptItem>& out, std::string_view bytes) {
  for (char c : bytes) out.push_back({false, static_cast<std::uint8_t>(c)});
}

// The bytes of one braced name; false when it names no key.
bool PushNamed(std::deque<ScriptItem>& out, std::string_view name) {
  if (name == "{") {
    PushBytes(out, "{");
    return true;
  }
  if (SameName(name, "Esc")) {
    PushBytes(out, "\x1b");
    out.push_back({true, 0});
    return true;
  }
  if (SameName(name, "Wait")) {
    out.push_back({true, 0});
    return true;
  }
  if (name.size() > 5 && SameName(name.substr(0, 5), "Wait ")) {
    int ms = 0;
    for (const char c : name.substr(5)) {
      if (c < '0' || c > '9' || ms > 100000) return false;
      ms = ms * 10 + (c - '0');
    }
    if (ms == 0) return false;
    out.push_back({true, 0, ms});
    return true;
  }
  if (SameName(name, "Paste")) {
    PushBytes(out, "\x1b[200~");
    return true;
  }
  if (SameName(name, "/Paste")) {
    PushBytes(out, "\x1b[201~");
    return true;
  }
  if (name.size() == 5 && SameName(name.substr(0, 4), "Alt-")) {
    const char c = name[4];
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      // A terminal sends Alt and a letter as ESC and the letter in small
      // letters (no Shift held): ESC P and ESC X in capitals, with more
      // bytes behind them, would open a terminal string.
      PushBytes(out, "\x1b");
      PushBytes(out, std::string(1, c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c));
      return true;
    }
    return false;
  }
  if (name.size() == 2 && name[0] == '^') {
    const auto c = static_cast<std::uint8_t>(name[1]);
    if ((c >= '@' && c <= '_') || (c >= 'a' && c <= 'z')) {
      out.push_back({false, static_cast<std::uint8_t>(c & 0x1F)});
      return true;
    }
    return false;
  }
  for (const NamedKey& k : kNamedKeys) {
    if (SameName(name, k.name)) {
      PushBytes(out, k.bytes);
      return true;
    }
  }
  return false;
}

}  // namespace

std::deque<ScriptItem> ParseKeyScript(std::string_view script) {
  std::deque<ScriptItem> out;
  std::size_t i = 0;
  while (i < script.size()) {
    const auto c = static_cast<std::uint8_t>(script[i]);
    if (c == '{') {
      // "{{}" is a literal brace; otherwise the name runs to the next '}'.
      std::size_t close = script.find('}', i + 2);
      if (script.compare(i, 3, "{{}") == 0) close = i + 2;
      // Text that names no key is typed as it stands: {Nope} goes in as its six characters, one by
      // one.
      if (close != std::string_view::npos && PushNamed(out, script.substr(i + 1, close - i - 1))) {
        i = close + 1;
        continue;
      }
    }
    // A script holds code page 437 bytes but the program is sent UTF-8: 0x81, a u with an umlaut,
    // becomes the two bytes C3 BC.
    if (c >= 0x80) {
      std::string utf8;
      AppendUtf8(utf8, Cp437ToUnicode(c));
      PushBytes(out, utf8);
    } else {
      out.push_back({false, c});
    }
    ++i;
  }
  return out;
}

// ---------------------------------------------------------------------------
// ScriptedTerminal

ScriptedTerminal::ScriptedTerminal(int rows_, int columns_) : rows(rows_), columns(columns_) {}

void ScriptedTerminal::Type(std::string_view script) {
  for (const ScriptItem& item : ParseKeyScript(script)) input.push_back(item);
}

void ScriptedTerminal::TypeBytes(std::string_view bytes) {
  for (char c : bytes) input.push_back({false, static_cast<std::uint8_t>(c)});
}

int ScriptedTerminal::ReadByte(int timeoutMs) {
  for (;;) {
    // A resize cuts the wait short, as SIGWINCH does; the next wait is a
    // new one.
    if (resized) {
      dryNotified_ = false;
      // The flag stays set, so reads go on being interrupted until TakeResized is called.
      return kInterrupted;
    }
    while (!input.empty()) {
      ScriptItem& front = input.front();
      if (front.pause && front.ms > 0) {
        // A timed pause: waited through when the limit allows, else the
        // limit passes and the rest of the pause is still to come.
        const int passed = timeoutMs < 0 ? front.ms : std::min(front.ms, timeoutMs);
        if (clock) clock->now += passed;
        // For {Wait 250} read with a limit of 100, the clock moves 100, 100 and 50: two reads time
        // out and the third goes on to the next item.
        front.ms -= passed;
        if (front.ms > 0) return kTimeout;
        input.pop_front();
        continue;
      }
      const ScriptItem item = front;
      input.pop_front();
      if (item.pause) {
        // A pause without a length is used up by one timeout and leaves the clock alone.
        if (timeoutMs >= 0) return kTimeout;
        continue;  // a wait without a limit outlasts any pause
      }
      // Delivering a byte lets the hook be called again the next time the queue runs dry.
      dryNotified_ = false;
      return item.byte;
    }
    if (timeoutMs >= 0) return kTimeout;
    // The hook gets one chance per dry spell, so one that adds nothing but pauses cannot keep the
    // loop going for ever.
    if (dryNotified_ || !onInputEmpty) {
      dryNotified_ = true;
      return kEnd;
    }
    dryNotified_ = true;
    // The hook may replace itself: call a copy.
    auto hook = onInputEmpty;
    hook();
    if (input.empty() && !resized) return kEnd;
  }
}

// The resize flag makes the next read return kInterrupted, so the program notices that it was
// stopped.
void ScriptedTerminal::StopAndContinue() {
  output += Renderer::EndSequence(features);
  output += Renderer::StartSequence(features);
  resized = true;
}

bool ScriptedTerminal::Suspend() {
  ++suspends;
  if (orphaned) return false;
  StopAndContinue();
  return true;
}

bool ScriptedTerminal::TakeResized() { return std::exchange(resized, false); }

}  // namespace drx
