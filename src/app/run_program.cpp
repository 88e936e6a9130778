// The run on a stack of its own, its end through the exit handler, and the
// way out after a fatal signal.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/exit_handler.h"
#include "app/program.h"
#include "app/rescue.h"
#include "app/startup.h"
#include "base/control.h"
#include "host/fatal_signals.h"
#include "host/program_stack.h"
#include "host/standard_output.h"

namespace drx {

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
  // The heap is checked first: a directory's flags are read only once it is
  // known to be a block of the heap still.
  const bool rescue =
      g_program && RescueAfterFault(*g_program, signal.kind) && UnsavedChanges(*g_program);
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
  // Where a rescue may go when a .FON's own folder cannot take it: worked
  // out now, since the way out must look nothing up.
  SetRescuePlaces(FallbackPlaces(p.files.dos));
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

}  // namespace drx
