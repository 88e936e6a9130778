#include "app/real_host.h"

#include <memory>
#include <new>
#include <optional>

#include "app/command_line.h"
#include "app/exit_handler.h"
#include "app/program.h"
#include "host/ansi_terminal.h"
#include "host/host_files.h"
#include "host/real_clock.h"
#include "host/standard_output.h"
#include "host/terminfo.h"

namespace drx {

int RunOnRealHost(const std::vector<std::string>& args) {
  ChooseOutputCharacters(LocaleIsUtf8());
  if (const std::optional<EarlyEnd> end = EndBeforeTerminal(ParseCommandLine(args)))
    return PrintEarlyEnd(*end);

  AnsiTerminal terminal;
  if (!terminal.Start(0, 1)) {
    WriteStandardError(terminal.StartError());
    return 2;
  }
  RealClock clock;
  HostDosFiles files(ThisProcess());
  // The heap takes what the host can give, up to its full size: with less,
  // DRX runs as on a machine with less memory, and NoMemoryToOperate tells
  // when even that is too little to start.
  std::unique_ptr<Heap> heapMemory;
  for (std::size_t bytes = Heap::kDefaultCapacity; bytes > 0 && !heapMemory; bytes /= 2) {
    try {
      heapMemory = std::make_unique<Heap>(bytes);
    } catch (const std::bad_alloc&) {
    }
  }
  if (!heapMemory) heapMemory = std::make_unique<Heap>(0);
  Heap& heap = *heapMemory;
  int code = 1;
  // Reports wait until the terminal is back on the main screen.
  KeptOutput output;
  {
    Program p({&terminal, &clock, &files, &heap}, output, &AnsiTerminal::EmergencyRestore);
    code = RunProgram(p, args);
  }
  terminal.Stop();
  WriteStandardOutput(output.standardOutput);
  WriteStandardError(output.standardError);
  return code;
}

}  // namespace drx
