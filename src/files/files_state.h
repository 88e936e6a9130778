#pragma once
// State of the file layer and the configuration: what every layer above
// reads. The message hook lets the low parts (the loader, the configuration
// reader) show numbered messages, which the message boxes fill in.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/numbers.h"
#include "platform/platform_state.h"
#include "platform/short_string.h"
#include "platform/upcalls.h"

namespace drx {

// The 16 colour slots used for all drawing (1-based, slot 0 unused).
struct ColourTable {
  std::array<std::uint8_t, 17> slot{};
  std::uint8_t& operator[](int i) { return slot[i]; }
  std::uint8_t operator[](int i) const { return slot[i]; }
};
enum ColourSlot : int {
  FrameColour = 6,
  PromptColour = 7,
  NormalColour = 8,
  BarColour = 9,
  BorderColour = 10,
  BackdropColour = 11,
  BottomLineColour = 13,
  HelpColour = 14,
  HelpBarColour = 15,
};

// Values read from KOLTER.CNF, with the defaults used when it is not read.
struct ConfigSettings {
  std::uint8_t defaultParity = 'N';
  std::int16_t defaultStopBits = 1;
  std::int16_t defaultDataBits = 8;
  std::uint32_t defaultBaud = 2400;  // held in 32 bits, so 115200 fits
  bool soundOff = false;
  bool retraceWait = true;
  bool explodingWindows = false;
  std::uint8_t dateSeparator = '-';
  std::uint8_t bottomLineFill = ' ';
  std::uint8_t markChar = 0xFB;
  ShortString<10> dateFormat = MakeDefaultDateFormat();
  bool versionTooOld = false;

  static ShortString<10> MakeDefaultDateFormat() {
    ShortString<10> f;
    f.Assign("mm-dd-yy");
    return f;
  }
};

struct FilesState : PlatformState, Upcalls {
  explicit FilesState(PlatformHost host)
      : PlatformState(*host.terminal, *host.clock, *host.heap), dos(*host.files) {
    heap.shortageHandler = this;
  }
  ~FilesState() override {
    if (heap.shortageHandler == this) heap.shortageHandler = nullptr;
  }

  DosFiles& dos;

  // The IoStatus of the latest file step, until ReadIoStatus takes it.
  IoStatus pendingStatus = 0;
  // The copy of an IoStatus that the file messages show.
  std::uint16_t ioErrorCode = 0;

  ConfigSettings config;
  ColourTable colours;

  // Folders in the host's spelling, as every name the file layer takes.
  std::string kolterEnvDir;  // KOLTER, one trailing separator removed
  std::string kolterDir;     // where KOLTER.EXE was found
  int currentYear = 1990;    // from the system date at start

  // The topic the help viewer opens at; every command sets its own.
  Topic helpTopic = Topic::MainScreen;

  // Hooks filled by the layers above (the wiring).
  std::function<void(Message)> showMessage;     // the message box, behind ShowMessage
  std::function<void()> layoutDateColumns;      // LayoutDateColumns, after the configuration
  std::function<void()> showHelp;               // the help viewer
  std::function<bool(std::size_t)> shortageHook;  // the heap's shortage handler

  void ShowMessage(Message m) override {
    if (showMessage) showMessage(m);
  }
  void ShowHelp() override {
    if (showHelp) showHelp();
  }
  bool RunCommand(Command) override { return false; }
  bool FreeMemory(std::size_t bytes) override { return shortageHook && shortageHook(bytes); }
};

// Shows a numbered message box and waits for Esc, wherever the caller sits:
// every layer shows its messages this way. Before the screen layer has set
// the hook there is no box to show, and nothing happens.
inline void ShowMessage(FilesState& s, Message m) {
  if (s.showMessage) s.showMessage(m);
}

}  // namespace drx
