#pragma once
// The terminal layer's state: the terminal and clock it is built on, the
// text screen and the renderer that sends its changes, the key bytes not
// yet decoded, the question whether the terminal repeats.
#include <string>

#include "base/clock.h"
#include "terminal/renderer.h"
#include "terminal/screen.h"
#include "terminal/terminal.h"
#include "terminal/terminal_probe.h"

namespace drx {

struct TerminalState {
  TerminalState(Terminal& terminal, Clock& clock);
  TerminalState(const TerminalState&) = delete;
  TerminalState& operator=(const TerminalState&) = delete;

  Terminal& terminal;
  Clock& clock;

  TextScreen screen;
  Renderer renderer;

  // Bytes read from the terminal but not yet decoded into a key; never more
  // than the longest sequence the decoder takes.
  std::string pendingKeys;
  // An overlong escape sequence was dropped and its rest is still arriving:
  // the bytes that belong to it are skipped too, never typed.
  bool skippingSequence = false;
  // What is being skipped is a terminal string (up to BEL or ST).
  bool skippingString = false;
  // The terminal has opened a paste and not yet closed it: what arrives is
  // pasted text, not keys typed.
  bool pasting = false;
  // Pastes opened inside the paste and not yet closed: each closing
  // bracket closes the innermost, so pasted text that holds a paste of its
  // own cannot end the paste early.
  int pasteNesting = 0;
  // The paste under way has been refused with a beep: one is enough.
  bool pasteBeeped = false;
  // Whether the terminal repeats: asked at start-up, answered whenever.
  RepeatProbe repeatProbe;

  // Sends the changed cells to the terminal (before every wait).
  void Present();
  // Presents, then waits.
  void Delay(int ms);
};

}  // namespace drx
