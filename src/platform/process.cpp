#include "platform/process.h"

#include <dlfcn.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace drx {

namespace {

std::size_t PageSize() {
  static const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  return page;
}

constexpr std::size_t kAltStackBytes = 256 * 1024;

// Only the top of the program's stack is filled with 0xAA when it is made:
// a run uses a few kilobytes, and filling all of it would make every page
// of it resident. Below the filled part a page the program never reached
// is still not resident, and holds zeros where nothing was written.
constexpr std::size_t kMarkedStackBytes = 256 * 1024;

std::size_t MarkedBytes(std::size_t size) {
  return size < kMarkedStackBytes ? size : kMarkedStackBytes;
}

struct ThreadStart {
  const std::function<void()>* body;
};

void* ThreadMain(void* arg) {
  // The fatal-signal handler has to run even when this stack is used up.
  void* alt = mmap(nullptr, kAltStackBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                   -1, 0);
  stack_t ss{};
  if (alt != MAP_FAILED) {
    ss.ss_sp = alt;
    ss.ss_size = kAltStackBytes;
    sigaltstack(&ss, nullptr);
  }
  (*static_cast<ThreadStart*>(arg)->body)();
  if (alt != MAP_FAILED) {
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    sigaltstack(&off, nullptr);
    munmap(alt, kAltStackBytes);
  }
  return nullptr;
}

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

extern "C" void OnReportTimeout(int) { _exit(1); }

void OnFatalSignal(int sig, siginfo_t* info, void* context) {
  // A fault while the report is being made (the damage that caused the first
  // one): what has been written stands, and the end is still exit code 1.
  if (g_inFatal) _exit(1);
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

ProgramStack::ProgramStack(std::size_t bytes) {
  const std::size_t page = PageSize();
  size_ = (bytes + page - 1) / page * page;
  mappingSize_ = size_ + page;
  void* m = mmap(nullptr, mappingSize_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (m == MAP_FAILED) {
    size_ = mappingSize_ = 0;
    return;
  }
  mapping_ = static_cast<std::uint8_t*>(m);
  mprotect(mapping_, page, PROT_NONE);
  base_ = mapping_ + page;
  const std::size_t marked = MarkedBytes(size_);
  std::memset(base_ + size_ - marked, 0xAA, marked);
}

ProgramStack::~ProgramStack() {
  if (mapping_) munmap(mapping_, mappingSize_);
}

bool ProgramStack::Run(const std::function<void()>& body) {
  if (!base_) return false;
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  ThreadStart start{&body};
  pthread_t thread;
  bool ok = pthread_attr_setstack(&attr, base_, size_) == 0 &&
            pthread_create(&thread, &attr, ThreadMain, &start) == 0;
  pthread_attr_destroy(&attr);
  if (ok) pthread_join(thread, nullptr);
  return ok;
}

// Reads stack memory that may hold the poisoned frames of a finished thread.
__attribute__((no_sanitize("address"))) std::size_t ProgramStack::Untouched() const {
  const volatile std::uint8_t* p = base_;
  const std::size_t unmarked = size_ - MarkedBytes(size_);
  const std::size_t page = PageSize();
  std::size_t n = 0;
  // Pages below the filled top that the program never reached.
  while (n < unmarked) {
    unsigned char resident = 0;
    if (mincore(base_ + n, page, &resident) != 0 || (resident & 1)) break;
    n += page;
  }
  // A page it did reach: the bytes below its deepest write are still zero.
  while (n < unmarked && p[n] == 0) ++n;
  if (n < unmarked) return n;
  while (n < size_ && p[n] == 0xAA) ++n;
  return n;
}

bool ProgramStack::InGuard(std::uintptr_t address) const {
  auto start = reinterpret_cast<std::uintptr_t>(mapping_);
  return mapping_ && address >= start && address < start + PageSize();
}

void InstallFatalHandlers(FatalHandler handler, const ProgramStack* guard) {
  ImageOffset(0);  // finds the image base now, outside any signal handler
  g_handler = handler;
  g_guard = guard;
  if (g_installed) return;
  struct sigaction sa{};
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

void WriteStandardOutput(const char* data, std::size_t bytes) {
  while (bytes > 0) {
    ssize_t n = write(STDOUT_FILENO, data, bytes);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    data += n;
    bytes -= static_cast<std::size_t>(n);
  }
}

void EndProcessNow(int code) { _exit(code); }

std::uintptr_t ImageOffset(std::uintptr_t address) {
  if (!g_imageBase) {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&InstallFatalHandlers), &info) && info.dli_fbase)
      g_imageBase = reinterpret_cast<std::uintptr_t>(info.dli_fbase);
  }
  return g_imageBase && address >= g_imageBase ? address - g_imageBase : address;
}

}  // namespace drx
