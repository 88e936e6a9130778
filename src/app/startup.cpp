// Start-up, the run on a stack of its own, and the end through the exit
// handler.
#include "app/startup.h"

#include <array>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "app/exit_handler.h"
#include "app/rescue.h"
#include "base/control.h"
#include "base/dos_names.h"
#include "commands/commands_state.h"
#include "directory/directory.h"
#include "editor/cursor.h"
#include "editor/main_loop.h"
#include "files/configuration.h"
#include "files/guarded_files.h"
#include "help/help.h"
#include "host/ansi_terminal.h"
#include "host/fatal_signals.h"
#include "host/host_files.h"
#include "host/program_stack.h"
#include "host/real_clock.h"
#include "host/standard_output.h"
#include "screen/colours.h"
#include "screen/main_screen.h"
#include "screen/messages.h"

namespace drx {

// The character 0xE1 of the PC character set, as its UTF-8 glyph.
const char kVersionLine[] = "DRX 4.2\xC3\x9F 5-13-90";

namespace {

// Plenty for the program's deepest command, sanitizers included; the
// stack report shows how much of it a run used.
constexpr std::size_t kProgramStackBytes = 8u << 20;

struct Outcome {
  int exitCode = 0;
  bool failed = false;
  int errorNumber = 0;
  std::uintptr_t address = 0;
};

std::string DirectoryOf(std::string_view fullName) {
  std::string dir(fullName.substr(0, DirectoryPartLength(fullName)));
  // No trailing separator, except for the root.
  const bool root = dir.size() == 1 || (dir.size() == 3 && dir[1] == ':');
  if (!dir.empty() && IsSeparator(dir.back()) && !root) dir.pop_back();
  return dir;
}

// A name without a file-name part gets KOLTER.FON ("C:" -> "C:\KOLTER.FON").
std::string CompleteFonName(std::string name) {
  const std::string_view rest = std::string_view(name).substr(DirectoryPartLength(name));
  if (rest.empty() || name == "." || name == "..") {
    const char separator = name.find('\\') != std::string::npos ? '\\' : '/';
    if (!name.empty() && !IsSeparator(name.back())) name += separator;
    name += "KOLTER.FON";
  }
  return name;
}

void FindKolter(Program& p) {
  p.files.kolterEnvDir.clear();
  // As the host spells it: the file layer takes names so.
  if (std::optional<std::string> env = p.files.dos.GetEnv("KOLTER")) {
    p.files.kolterEnvDir = *env;
    // One trailing separator goes; the root stays the root.
    if (p.files.kolterEnvDir.size() > 1 && IsSeparator(p.files.kolterEnvDir.back()))
      p.files.kolterEnvDir.pop_back();
  }
  std::string name = "KOLTER.EXE";
  std::int32_t size = 0;
  p.files.kolterDir =
      LocateFile(p.files, p.files.kolterEnvDir, name, size) ? DirectoryOf(name) : std::string();
}

// Why an IoStatus failed, in the words of the line on standard error.
std::string IoReason(unsigned code) {
  const unsigned number = code & 0xFFFFu;
  std::string words;
  if (const unsigned critical = (code >> 8) & 0xFFu) {
    switch (critical) {
      case 2: words = "drive not ready"; break;
      case 10: words = "write fault"; break;
      case 11: words = "read fault"; break;
      case 13: words = "write-protected"; break;
      default: words = "critical error"; break;
    }
  } else {
    switch (number) {
      case 2: words = "not found"; break;
      case 3: words = "path not found"; break;
      case 4: words = "too many open files"; break;
      case 5: words = "access denied"; break;
      case 100: words = "read short or failed"; break;
      default: break;
    }
  }
  std::string reason = "error " + std::to_string(number);
  if (!words.empty()) reason += ": " + words;
  return reason;
}

// The places a bare name was looked for, as the host spells them.
std::string PlacesSearched(Program& p) {
  if (!p.files.kolterDir.empty()) {
    std::string dir = p.files.kolterDir;
    if (!IsSeparator(dir.back())) dir += '/';
    return "in . or " + dir;
  }
  const std::string own = p.files.dos.ProgramDir();
  if (own.empty()) return "in . or along PATH";
  return "in ., " + own + "/ or along PATH";
}

// The line on standard error after the first load failed with the message
// given: the file and the reason, so that the shell keeps a trace of why.
// Names are the host's own bytes, as the user typed them.
std::string FirstLoadFailure(Program& p, const CommandLine& line, std::optional<Message> message) {
  std::string name = p.fonFileName;  // the name DRX tried
  std::string found = p.fonFileName;
  std::int32_t size = -1;
  if (message != Message::FonNotFound && LocateFile(p.files, "", found, size))
    name = found;                           // as found
  std::string reason = "cannot be loaded";  // unless the message tells more
  if (message) {
    switch (*message) {
      case Message::FonNotFound:
        if (DirectoryPartLength(CompleteFonName(line.fonFileName)) == 0) {
          // A bare name: say where it was looked for, and name it bare.
          name = p.fonFileName.substr(DirectoryPartLength(p.fonFileName));
          reason = "not found " + PlacesSearched(p);
        } else {
          reason = "not found";
        }
        break;
      case Message::FonWrongSize:
        reason = size >= 0 ? "not a .FON file (" + std::to_string(size) + " bytes, not 23600)"
                           : std::string("not a .FON file (not 23600 bytes)");
        break;
      case Message::NotEnoughMemory: reason = "not enough memory to load it"; break;
      case Message::FonOpenFailed:
        reason = "cannot be opened (" + IoReason(p.files.ioErrorCode) + ")";
        break;
      case Message::FonReadFailed:
        reason = "cannot be read (" + IoReason(p.files.ioErrorCode) + ")";
        break;
      default: break;
    }
  }
  return "drx: " + name + ": " + reason + "\n";
}

// The program's calls up the layers, noting on the way the message that
// the load it is given to shows.
class LoadMessageNote final : public Upcalls {
 public:
  explicit LoadMessageNote(Upcalls& up) : up_(up) {}
  std::optional<Message> shown;
  void ShowMessage(Message m) override {
    shown = m;
    up_.ShowMessage(m);
  }
  void ShowHelp() override { up_.ShowHelp(); }
  bool RunCommand(Command c) override { return up_.RunCommand(c); }
  bool FreeMemory(std::size_t bytes) override { return up_.FreeMemory(bytes); }

 private:
  Upcalls& up_;
};

// Loads the first directory. When that fails: the load's own message, then
// FirstFonNotLoaded; once that is acknowledged the reason is kept for
// standard error and the start-up ends (false).
bool LoadFirstDirectory(Program& p, const CommandLine& line) {
  // Only the load's own message is noted: one asked for while its box is up
  // (help asked for in it) goes to the program directly.
  LoadMessageNote note(p);
  const LoadContext& l = p.load;
  if (LoadDirectory({l.files, l.heap, l.config, l.colours, l.dirs, l.helpTopic, note},
                    p.fonFileName, true))
    return true;
  const std::optional<Message> shown = note.shown;
  try {
    p.ShowMessage(Message::FirstFonNotLoaded);
  } catch (const ProgramEnd& end) {
    // FirstFonNotLoaded ends with code 0 after Esc; any other end (a hang-up
    // while it is shown) stays what it is.
    if (end.exitCode != 0) throw;
  }
  PrintError(p, FirstLoadFailure(p, line, shown));
  return false;
}

// Steps 11 to 31 of start-up: from the exit handler's installation to the
// restored DOS screen. Returns the exit code of a normal end.
int StartAndRun(Program& p, const std::vector<std::string>& args) {
  // The modules' own set-up.
  p.config.currentYear = p.term.clock.Today().year;
  ScreenSetup(p.ui);
  InitMessageBoxes(p.ui);

  p.dumpAtExit = false;
  p.screen.helpTopic = Topic::StartingUp;
  p.fonFileName = "KOLTER.FON";
  p.term.screen.textAttr =
      SetColours(p.colours, p.screen.startupAttr & 0x0F, p.screen.startupAttr >> 4);
  p.toolkit.windowOptions.explode = false;

  FindKolter(p);
  if (ReadConfiguration(p.files, p.heap, p, p.config, p.colours)) {
    // The file's backdrop is the screen's colour, and its exploding setting
    // the windows'.
    p.term.screen.textAttr = p.colours[BackdropColour];
    p.toolkit.windowOptions.explode = p.config.explodingWindows;
  }
  LayoutDateColumns(p.editor, p.config);

  const CommandLine line = ParseCommandLine(args);
  p.fonFileName = CompleteFonName(line.fonFileName);
  p.dumpAtExit = line.dump;
  if (line.quiet) p.config.soundOff = true;
  if (line.noRetrace) p.config.retraceWait = false;
  if (line.blackAndWhite) p.term.screen.textAttr = SetColours(p.colours, 15, 0);
  if (line.whiteOnBlue) p.term.screen.textAttr = SetColours(p.colours, 15, 1);

  OpenWindows(p.ui);
  if (p.screen.screenTooShortDue) p.ShowMessage(Message::ScreenTooShort);
  OpenHelpFile(p.ui, p.help);
  if (p.config.versionTooOld) p.ShowMessage(Message::ConfigTooOld);
  SetPageGeometry(p.dirs, p.screen);

  // A bare name is joined to KolterDir directly, so it always ends in a
  // separator here; host names begin with "/" and would otherwise run into it.
  // It keeps the spelling it was found in, so that of two folders differing
  // only in case it is the one KOLTER names.
  if (!p.files.kolterDir.empty() && !IsSeparator(p.files.kolterDir.back()))
    p.files.kolterDir += '/';
  p.fonFileName = ForceFonExtension(p.fonFileName);
  if (DirectoryPartLength(p.fonFileName) == 0 && !FileExists(p.files, p.fonFileName))
    p.fonFileName = p.files.kolterDir + p.fonFileName;

  if (!LoadFirstDirectory(p, line)) return kExitNoFirstDirectory;

  DrawMainScreen(p.ui);
  RedrawPage(p.edit);
  ShowDirectoryName(p.ui, p.dirs.Current().displayName.View());
  PlaceCursor(p.ui);
  RecolourMessageWindow(p.ui);

  RunMainLoop(p.edit);
  RestoreDosScreen(p.ui);
  return 0;
}

void RunCatching(Program& p, const std::vector<std::string>& args, Outcome& out) {
  try {
    out.exitCode = StartAndRun(p, args);
  } catch (const ProgramEnd& end) {
    out.exitCode = end.exitCode;
    // FirstFonNotLoaded is dealt with where it is shown, so an end with code
    // 0 before any directory is loaded is NoMemoryToOperate: no memory to
    // start.
    if (end.exitCode == 0 && p.dirs.currentFon == nullptr) {
      out.exitCode = kExitNoMemory;
      PrintError(p, "drx: not enough memory to start\n");
    }
  } catch (const InternalFailure& failure) {
    out.failed = true;
    out.errorNumber = failure.errorNumber;
    out.address = failure.address;
  } catch (...) {
    out.failed = true;
    out.errorNumber = kFailException;
  }
}

// The run in progress, for the fatal-signal path.
Program* g_program = nullptr;
const ProgramStack* g_stack = nullptr;

int FailureNumberOf(FatalKind kind) {
  switch (kind) {
    case FatalKind::StackExhausted: return kFailStackExhausted;
    case FatalKind::Arithmetic: return kFailArithmetic;
    case FatalKind::IllegalInstruction: return kFailIllegalInstruction;
    case FatalKind::Bus: return kFailBus;
    case FatalKind::Abort: return kFailAbort;
    case FatalKind::Fault: break;
  }
  return kFailFault;
}

// The directories that may hold unsaved changes.
std::array<const FonBuffer*, 2> LoadedDirectories(const Program& p) {
  return {p.dirs.firstFon, p.dirs.secondFon};
}

// On the way out without the user's say: the unsaved directories to files
// of their own, and what became of them for standard error.
std::string Rescue(Program& p) {
  return RescueDirectories(p.files.dos, LoadedDirectories(p), p.config.dateFormat.View(),
                           p.config.currentYear);
}

// After a fault, the entries are worth rescuing only while the heap that
// holds them checks out. An abort is the C library (or a check of the
// program's) finding memory damaged: nothing read now could be trusted,
// and the library's own allocator may be the part that is broken.
bool RescueAfterFault(const Program& p, FatalKind kind) {
  return kind != FatalKind::Abort && HeapSound(p.heap, LoadedDirectories(p));
}

// Some directory has unsaved changes (only flags are read, no heap chain
// followed).
bool UnsavedChanges(const Program& p) {
  for (const FonBuffer* fon : LoadedDirectories(p))
    if (fon && fon->changed) return true;
  return false;
}

// The terminal put back, the report written straight to standard error,
// the process ended. The rescue here is the one step that takes memory and
// touches files; a fault or a hang while it runs ends the process (exit
// code 1) with the report already out.
void OnFatalSignal(const FatalSignal& signal) {
  if (g_program && g_program->emergencyRestore) g_program->emergencyRestore();
  static ReportText report;
  const auto address = static_cast<std::uint32_t>(ImageOffset(signal.codeAddress));
  // Whether a rescue follows decides the report's words; finding out looks
  // at the heap, which the fault may have damaged: should that fault too,
  // the report goes out as it stands without a rescue.
  static ReportText plain;
  AddFailureReport(plain, FailureNumberOf(signal.kind), address);
  if (g_stack) AddStackReport(plain, g_stack->Size(), g_stack->Untouched());
  SetFatalFallback(plain.View());
  const bool rescue =
      g_program && UnsavedChanges(*g_program) && RescueAfterFault(*g_program, signal.kind);
  SetFatalFallback({});
  AddFailureReport(report, FailureNumberOf(signal.kind), address, rescue);
  if (g_stack) AddStackReport(report, g_stack->Size(), g_stack->Untouched());
  WriteStandardError(report.View());
  if (rescue) WriteStandardError(Rescue(*g_program));
  // The heap's figures come on their own, last: the damage behind the fault
  // may fault again while they are gathered, and the lines above are out.
  if (g_program) {
    static ReportText heap;
    AddHeapReport(heap, g_program->heap.Report());
    WriteStandardError(heap.View());
  }
  EndProcessNow(1);
}

void ClearForReport(Program& p) {
  try {
    p.term.screen.textAttr = p.screen.startupAttr;
    p.term.screen.cursorShape = CursorShape::Normal;
    p.term.screen.SetWindow({1, 1, 80, 25});
    p.term.screen.ClearWindow();
    p.term.Present();
  } catch (...) {
    // The report matters more than the screen.
  }
}

}  // namespace

int RunProgram(Program& p, const std::vector<std::string>& args) {
  Outcome out;
  ProgramStack stack(kProgramStackBytes);
  const std::function<void()> body = [&] { RunCatching(p, args, out); };

  g_program = &p;
  g_stack = stack.Valid() ? &stack : nullptr;
  InstallFatalHandlers(OnFatalSignal, g_stack);
  const bool ownStack = stack.Run(body);
  if (!ownStack) {
    g_stack = nullptr;
    body();
  }
  RemoveFatalHandlers();
  g_program = nullptr;
  g_stack = nullptr;

  // The exit step, on the caller's sound stack.
  if (out.failed) {
    ClearForReport(p);
    ReportText report;
    const bool rescue = HeapSound(p.heap, LoadedDirectories(p));
    AddFailureReport(report, out.errorNumber, static_cast<std::uint32_t>(ImageOffset(out.address)),
                     rescue && UnsavedChanges(p));
    if (ownStack) AddStackReport(report, stack.Size(), stack.Untouched());
    if (!p.dumpAtExit) AddHeapReport(report, p.heap.Report());
    PrintError(p, report.View());
    if (rescue) PrintError(p, Rescue(p));
  } else if (out.exitCode <= 128 && p.term.terminal.PendingSignal() != 0) {
    // An ending signal during the end the user asked for (the eXit's own
    // save): that end was carried out as asked, and the signal's code
    // tells the caller how it ended.
    out.exitCode = 128 + p.term.terminal.PendingSignal();
  } else if (out.exitCode > 128) {
    // A hang-up, the end of input or another ending signal.
    PrintError(p, Rescue(p));
  }
  if (p.dumpAtExit) {
    ReportText report;
    AddHeapReport(report, p.heap.Report());
    // After a failure the figures belong to its report, on the same stream.
    if (out.failed) {
      PrintError(p, report.View());
    } else {
      Print(p, report.View());
    }
  }
  return out.failed ? 1 : out.exitCode;
}

int RunOnRealHost(const std::vector<std::string>& args) {
  if (const std::optional<EarlyEnd> end = EndBeforeTerminal(ParseCommandLine(args))) {
    WriteStandardOutput(end->standardOutput);
    WriteStandardError(end->standardError);
    return end->exitCode;
  }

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
