// The key scripts and the scripted terminal every headless test types on.
#include "support/scripted_terminal.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>

#include "terminal/key_decoder.h"
#include "terminal/keycodes.h"

namespace drx {
namespace {

// The script as bytes, a pause shown as '|'.
std::string Flat(std::string_view script) {
  std::string out;
  // A pause carries no byte of its own, so it needs a visible mark to be compared.
  for (const ScriptItem& item : ParseKeyScript(script))
    out += item.pause ? '|' : static_cast<char>(item.byte);
  return out;
}

TEST(KeyScript, TextAndSpecialForms) {
  // {Esc} is followed by a pause, which sets it apart from an escape that begins a sequence; {^[}
  // gives the same byte without one. A control letter keeps its low five bits in either case, so Y
  // (0x59) becomes 0x19. Unknown or unclosed names come through as plain text.
  struct Case {
    const char* script;
    std::string bytes;
  } cases[] = {
      {"abc", "abc"},
      {"{Esc}x", "\x1b|x"},
      {"{esc}", "\x1b|"},
      {"a{Wait}b", "a|b"},
      {"{Alt-x}{Alt-M}", "\x1bx\x1bm"},  // the letter as a terminal sends it, unshifted
      {"{^c}{^Y}{^[}", "\x03\x19\x1b"},
      {"{{}x}", "{x}"},
      {"{Bogus}", "{Bogus}"},
      {"{F1", "{F1"},
      {"\x81\xE1", "\xc3\xbc\xc3\x9f"},  // code page 437 typed as UTF-8
      {"\r\t", "\r\t"},
  };
  for (const Case& c : cases) EXPECT_EQ(Flat(c.script), c.bytes) << c.script;
}

TEST(KeyScript, EveryNamedKeyDecodesAsItself) {
  // In the numeric codes the high byte is the PC scan code and the low byte the character: 0x1F13
  // is the S key with Ctrl-S, and 0x2300 is H with no character.
  struct Case {
    const char* name;
    KeyCode key;
  } cases[] = {
      // clang-format off
      {"{F1}", key::F1},         {"{F2}", key::F2},         {"{F3}", key::F3},
      {"{F4}", key::F4},         {"{F5}", key::F5},         {"{F6}", key::F6},
      {"{F7}", key::F7},         {"{F8}", key::F8},         {"{F9}", key::F9},
      {"{F10}", key::F10},       {"{Up}", key::Up},         {"{Down}", key::Down},
      {"{Left}", key::Left},     {"{Right}", key::Right},   {"{Home}", key::Home},
      {"{End}", key::End},       {"{PgUp}", key::PgUp},     {"{PgDn}", key::PgDn},
      {"{Ins}", key::Ins},       {"{Del}", key::Del},       {"{Tab}", key::Tab},
      {"{S-Tab}", key::ShiftTab}, {"{Enter}", key::Enter},  {"{Bksp}", key::Backspace},
      // clang-format on
      // clang-format off
      {"{C-Left}", key::CtrlLeft}, {"{C-Right}", key::CtrlRight},
      {"{C-Home}", key::CtrlHome}, {"{C-End}", key::CtrlEnd},
      {"{C-PgUp}", key::CtrlPgUp}, {"{C-PgDn}", key::CtrlPgDn},
      {"{S-F1}", key::ShiftF1},  {"{A-F1}", key::AltF1},    {"{Alt-h}", 0x2300},
      {"{^S}", 0x1F13},          {"{Esc}", key::Esc},
      // clang-format on
  };
  for (const Case& c : cases) {
    std::string bytes;
    // DecodeKey takes bytes only, so the pause after {Esc} is left out and the lone 0x1B must
    // still decode as Esc.
    for (const ScriptItem& item : ParseKeyScript(c.name))
      if (!item.pause) bytes += static_cast<char>(item.byte);
    const Decoded d = DecodeKey(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), true);
    EXPECT_EQ(d.status, Decoded::Key) << c.name;
    EXPECT_EQ(d.key, c.key) << c.name;
    // A byte left over would be taken for the start of the next key.
    EXPECT_EQ(d.used, bytes.size()) << c.name;
  }
}

TEST(ScriptedTerminal, PausesTimeoutsAndTheEndOfInput) {
  ScriptedTerminal t;
  int hookCalls = 0;
  t.Type("a{Wait}b{Wait}");
  EXPECT_EQ(t.ReadByte(-1), 'a');
  EXPECT_EQ(t.ReadByte(30), Terminal::kTimeout);  // the pause, used up
  EXPECT_EQ(t.ReadByte(30), 'b');
  EXPECT_EQ(t.ReadByte(30), Terminal::kTimeout);
  EXPECT_EQ(t.ReadByte(30), Terminal::kTimeout);  // dry: a timed read finds nothing

  t.Type("{Wait}c");
  EXPECT_EQ(t.ReadByte(-1), 'c');  // a read without a limit outlasts the pause

  // The hook runs when a read without a limit finds the queue empty, and what it types satisfies
  // that same read. Its second call types nothing, so the read returns kEnd, and further reads do
  // not call it again until new input has arrived and been used up.
  t.onInputEmpty = [&] {
    if (++hookCalls == 1) t.Type("d");
  };
  EXPECT_EQ(t.ReadByte(-1), 'd');
  EXPECT_EQ(t.ReadByte(-1), Terminal::kEnd);
  EXPECT_EQ(t.ReadByte(-1), Terminal::kEnd);
  EXPECT_EQ(hookCalls, 2);  // once per dry spell
  // New input ends the dry spell, so running out again calls the hook a third time.
  t.TypeBytes("\x1b");
  EXPECT_EQ(t.ReadByte(-1), 0x1B);
  EXPECT_EQ(t.ReadByte(-1), Terminal::kEnd);
  EXPECT_EQ(hookCalls, 3);

  t.resized = true;
  // Taking the flag clears it, so one resize is reported once.
  EXPECT_TRUE(t.TakeResized());
  EXPECT_FALSE(t.TakeResized());
}

}  // namespace
}  // namespace drx
