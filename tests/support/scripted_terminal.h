#pragma once
// A terminal for tests: plays a key script and keeps what was sent.
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

#include "terminal/terminal.h"

namespace drx {

class FakeClock;

// Parses the key scripts of the tests: plain text is typed as UTF-8 (bytes
// 0x80-0xFF of the script are taken as code page 437 and sent as UTF-8);
// braces name keys: {F1}..{F10}, {Up} {Down} {Left} {Right} {Home} {End}
// {PgUp} {PgDn} {Ins} {Del} {Tab} {S-Tab} {Enter} {Bksp} {Esc} {C-Left}
// {C-Right} {C-Home} {C-End} {C-PgUp} {C-PgDn} {S-F1} {A-F1}, {Alt-x} for a
// letter x, {^x} for Ctrl-x, {Wait} for a pause longer than any wait of the
// key reader, {Wait n} for a pause of n milliseconds by the terminal's clock,
// {Paste} and {/Paste} for the brackets of a paste, {{} for a literal brace. {Esc} is always
// followed by a pause, so it never joins the next key into an Alt key. A brace naming no key is
// typed as it stands.
struct ScriptItem {
  bool pause = false;
  std::uint8_t byte = 0;
  int ms = 0;  // for a pause: its length; 0: longer than any wait
};
std::deque<ScriptItem> ParseKeyScript(std::string_view script);

class ScriptedTerminal : public Terminal {
 public:
  explicit ScriptedTerminal(int rows = 25, int columns = 80);
  void Type(std::string_view script);      // appends to the input
  void TypeBytes(std::string_view bytes);  // raw bytes, no parsing
  std::string output;                      // everything written
  int bells = 0;
  int rows, columns;
  bool resized = false;  // set: the next read is interrupted until TakeResized
  std::deque<ScriptItem> input;
  TerminalFeatures features;
  KeyTiming timing;
  // Moved on by the timed pauses of the script: a read that waits through
  // one takes its time, one that gives up waits its whole limit.
  FakeClock* clock = nullptr;
  int pendingSignal = 0;  // what PendingSignal reports
  // The job stopped (SIGTSTP) and continued in the foreground (SIGCONT), as
  // the host handles it: the terminal given back (the end sequence), taken
  // again (the start sequence), the next read interrupted for a repaint.
  void StopAndContinue();
  // ^Z: counted in suspends; unless orphaned, stopped and continued at once
  // (StopAndContinue).
  int suspends = 0;
  bool orphaned = false;
  bool Suspend() override;
  // Called when a read that would wait finds the input dry, once per dry
  // spell, before reporting kEnd; may Type() more. A read with a time limit
  // finds nothing instead (kTimeout), as a real terminal would.
  std::function<void()> onInputEmpty;

  void Write(std::string_view bytes) override { output.append(bytes); }
  int ReadByte(int timeoutMs) override;
  int Rows() override { return rows; }
  int Columns() override { return columns; }
  bool TakeResized() override;
  void Bell() override { ++bells; }
  bool InputWaiting() override { return !input.empty() && !input.front().pause; }
  TerminalFeatures Features() override { return features; }
  KeyTiming InputTiming() override { return timing; }
  int PendingSignal() override { return pendingSignal; }

 private:
  bool dryNotified_ = false;
};

}  // namespace drx
