#include "host/fatal_signals.h"

#include <dlfcn.h>
#include <signal.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstring>
#include <iterator>

#include "host/program_stack.h"
#include "host/standard_output.h"

namespace drx {

namespace {

FatalHandler g_handler = nullptr;
const ProgramStack* g_guard = nullptr;
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
struct sigaction g_previous[std::size(kFatalSignals)];
bool g_installed = false;
std::uintptr_t g_imageBase = 0;

std::uintptr_t CodeAddressOf(void* context) {
  auto* uc = static_cast<ucontext_t*>(context);
  if (!uc) return 0;
#if defined(__x86_64__)
  return static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
  return static_cast<std::uintptr_t>(uc->uc_mcontext.pc);
#else
  return 0;
#endif
}

volatile sig_atomic_t g_inFatal = 0;
const char* volatile g_fallback = nullptr;
volatile std::size_t g_fallbackLength = 0;

extern "C" void OnReportTimeout(int) { _exit(1); }

void OnFatalSignal(int sig, siginfo_t* info, void* context) {
  // A fault while the report is being made (the damage that caused the first
  // one): what has been written stands, and the end is still exit code 1.
  if (g_inFatal) {
    if (const char* text = g_fallback) WriteStandardError(std::string_view(text, g_fallbackLength));
    _exit(1);
  }
  g_inFatal = 1;
  // A report that hangs on a damaged heap still ends the process, with the
  // failure's exit code.
  struct sigaction timeout;
  std::memset(&timeout, 0, sizeof timeout);
  timeout.sa_handler = OnReportTimeout;
  sigemptyset(&timeout.sa_mask);
  sigaction(SIGALRM, &timeout, nullptr);
  alarm(5);
  FatalSignal f;
  switch (sig) {
    case SIGFPE: f.kind = FatalKind::Arithmetic; break;
    case SIGILL: f.kind = FatalKind::IllegalInstruction; break;
    case SIGBUS: f.kind = FatalKind::Bus; break;
    case SIGABRT: f.kind = FatalKind::Abort; break;
    default:
      f.kind = FatalKind::Fault;
      if (info && g_guard && g_guard->InGuard(reinterpret_cast<std::uintptr_t>(info->si_addr)))
        f.kind = FatalKind::StackExhausted;
      break;
  }
  f.codeAddress = CodeAddressOf(context);
  if (g_handler) g_handler(f);
  _exit(1);
}

}  // namespace

void InstallFatalHandlers(FatalHandler handler, const ProgramStack* guard) {
  ImageOffset(0);  // finds the image base now, outside any signal handler
  g_handler = handler;
  g_guard = guard;
  if (g_installed) return;
  struct sigaction sa {};
  sa.sa_sigaction = OnFatalSignal;
  // Not blocked while handled, so a second fault comes back to the handler
  // instead of killing the process outright.
  sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
  sigemptyset(&sa.sa_mask);
  for (std::size_t i = 0; i < std::size(kFatalSignals); ++i)
    sigaction(kFatalSignals[i], &sa, &g_previous[i]);
  g_installed = true;
}

void RemoveFatalHandlers() {
  if (!g_installed) return;
  for (std::size_t i = 0; i < std::size(kFatalSignals); ++i)
    sigaction(kFatalSignals[i], &g_previous[i], nullptr);
  g_installed = false;
  g_handler = nullptr;
  g_guard = nullptr;
}

void SetFatalFallback(std::string_view text) {
  g_fallback = nullptr;
  g_fallbackLength = text.size();
  g_fallback = text.empty() ? nullptr : text.data();
}

std::uintptr_t ImageOffset(std::uintptr_t address) {
  if (!g_imageBase) {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&InstallFatalHandlers), &info) && info.dli_fbase)
      g_imageBase = reinterpret_cast<std::uintptr_t>(info.dli_fbase);
  }
  return g_imageBase && address >= g_imageBase ? address - g_imageBase : address;
}

}  // namespace drx
