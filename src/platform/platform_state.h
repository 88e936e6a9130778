#pragma once
// What the DOS machine gave the program, in one place: the terminal, the
// clock and the heap, the screen and its windows, the key bytes not yet
// decoded, the question whether the terminal repeats, the line editor's
// settings.
#include <deque>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/dos_files.h"
#include "platform/heap.h"
#include "platform/line_editor.h"
#include "platform/renderer.h"
#include "platform/screen.h"
#include "platform/terminal.h"
#include "platform/terminal_probe.h"
#include "platform/windows.h"

namespace drx {

// The services a host gives the program: its terminal, clock, file layer
// and heap. The program, and a test, are built on one.
struct PlatformHost {
  Terminal* terminal = nullptr;
  Clock* clock = nullptr;
  DosFiles* files = nullptr;
  Heap* heap = nullptr;
};

struct PlatformState {
  PlatformState(Terminal& terminal, Clock& clock, Heap& heap);
  PlatformState(const PlatformState&) = delete;
  PlatformState& operator=(const PlatformState&) = delete;

  Terminal& terminal;
  Clock& clock;
  Heap& heap;

  TextScreen screen;
  Renderer renderer;

  WindowOptions windowOptions;
  std::deque<Window> windowPool;     // every window created (stable addresses)
  std::vector<Window*> windowStack;  // shown windows, bottom first

  // Bytes read from the terminal but not yet decoded into a key; never more
  // than the longest sequence the decoder takes.
  std::string pendingKeys;
  // An overlong escape sequence was dropped and its rest is still arriving:
  // the bytes that belong to it are skipped too, never typed.
  bool skippingSequence = false;
  // Whether the terminal repeats: asked at start-up, answered whenever.
  RepeatProbe repeatProbe;

  LineEditorSettings lineEditor;
  bool biosInsertState = false;  // the keyboard's insert flag, toggled by the line editor

  // Sends the changed cells to the terminal (before every wait).
  void Present();
  // Presents, then waits.
  void Delay(int ms);
};

}  // namespace drx
