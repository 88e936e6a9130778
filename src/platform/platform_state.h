#pragma once
// What the DOS machine gave the program, in one place: the terminal, the
// clock, the files, the heap, the screen and its windows. Every layer's state
// derives from this, so a test builds the whole program on fakes.
#include <deque>
#include <functional>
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

struct PlatformHost {
  Terminal* terminal = nullptr;
  Clock* clock = nullptr;
  DosFiles* files = nullptr;
  Heap* heap = nullptr;
};

struct PlatformState {
  explicit PlatformState(PlatformHost host);
  PlatformState(const PlatformState&) = delete;
  PlatformState& operator=(const PlatformState&) = delete;
  virtual ~PlatformState() = default;

  Terminal& terminal;
  Clock& clock;
  DosFiles& files;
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
  // The terminal has opened a paste and not yet closed it: what arrives is
  // pasted text, not keys typed.
  bool pasting = false;
  // Whether the terminal repeats: asked at start-up, answered whenever.
  RepeatProbe repeatProbe;

  LineEditorSettings lineEditor;
  bool biosInsertState = false;  // the keyboard's insert flag, toggled by the line editor
  std::function<void()> lineEditorHelp;  // F1 inside the line editor

  // Sends the changed cells to the terminal (before every wait).
  void Present();
  // Presents, then waits.
  void Delay(int ms);
};

}  // namespace drx
