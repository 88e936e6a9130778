#pragma once
// The one key reader of the program's own code: the control-key translation
// tables, the help keys, and Beep.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "directory/directory.h"
#include "directory/directory_state.h"
#include "files/files_state.h"
#include "files/settings.h"
#include "platform/keycodes.h"
#include "platform/numbers.h"
#include "platform/platform_state.h"
#include "platform/upcalls.h"

namespace drx {

// The two translation tables as the program stores them: after the
// length-prefixed marker "KEY ARRAY STARTS HERE", 256 KeyCodes by character,
// then 256 by scan code, little-endian.
struct KeyTranslationImage {
  std::uint8_t markerLength;
  char marker[21];
  std::uint8_t table[1024];
};
extern const KeyTranslationImage kKeyTranslation;
// Backspace and Tab as the translation gives them: extended keys of their own.
constexpr KeyCode kTranslatedBackspace = 0x0800, kTranslatedTab = 0x0900;
KeyCode TranslateByChar(std::uint8_t ch);
KeyCode TranslateByScan(std::uint8_t scan);

struct KeysState : PlatformState, FilesState, DirectoryState, Upcalls {
  explicit KeysState(PlatformHost host)
      : PlatformState(*host.terminal, *host.clock, *host.heap), FilesState(*host.files) {
    heap.shortageHandler = this;
  }
  ~KeysState() override {
    if (heap.shortageHandler == this) heap.shortageHandler = nullptr;
  }

  ConfigSettings config;
  ColourTable colours;

  // The topic the help viewer opens at; every command sets its own.
  Topic helpTopic = Topic::MainScreen;

  // Hooks filled by the layers above (the wiring).
  std::function<void(Message)> showMessage;       // the message box
  std::function<void()> showHelp;                 // the help viewer
  std::function<bool(std::size_t)> shortageHook;  // the heap's shortage handler

  Upcalls& up{*this};
  void ShowMessage(Message m) override {
    if (showMessage) showMessage(m);
  }
  void ShowHelp() override {
    if (showHelp) showHelp();
  }
  bool RunCommand(Command) override { return false; }
  bool FreeMemory(std::size_t bytes) override { return shortageHook && shortageHook(bytes); }

  // What a load reads and sets, for the commands that load.
  LoadContext load{*this, heap, config, colours, *this, helpTopic, *this};

  bool commandMode = true;  // COMMAND mode; false is EDIT mode
  bool insertMode = false;  // in-place editing inserts (true) or overwrites
};

// Reads a key, translates it; F1 and Alt-H open help and are never returned.
KeyCode ReadKeyWithHelp(KeysState& s);
// BEL and 125 ms; nothing with SoundOff.
void Beep(KeysState& s);

}  // namespace drx
