// The real drx in a real session: started on a pseudo-terminal of 80x25
// (TERM=xterm-256color) in a scratch folder with the sample directory, fed
// the recorded session key by key, its peak resident memory read from
// /proc before the last keys and from the kernel's account at its end.
//
//   drx_bench_memory [path/to/drx]
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "bench/session.h"
#include "terminal/terminal.h"

using namespace drx;
using namespace drx::bench;

namespace {

using Steady = std::chrono::steady_clock;

// Reads what drx sent until nothing more comes for quietMs, or until the
// text is seen; returns false when drx is gone.
struct Reader {
  int fd = -1;
  std::size_t bytes = 0;
  std::string recent;  // the tail of the output, to look for a text
  bool Pump(int quietMs, const std::string& until = "", int limitMs = 10000) {
    const auto end = Steady::now() + std::chrono::milliseconds(limitMs);
    char buffer[65536];
    while (Steady::now() < end) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, quietMs) <= 0) {
        if (until.empty()) return true;
        continue;
      }
      const ssize_t n = read(fd, buffer, sizeof buffer);
      if (n <= 0) return false;
      bytes += static_cast<std::size_t>(n);
      recent.append(buffer, static_cast<std::size_t>(n));
      if (recent.size() > 8192) recent.erase(0, recent.size() - 8192);
      if (!until.empty() && recent.find(until) != std::string::npos) return true;
    }
    return false;
  }
};

long StatusKiB(pid_t pid, const std::string& field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field + ":", 0) == 0) return std::atol(line.c_str() + field.size() + 1);
  return -1;
}

// drx waits for a key: every byte sent has been read from the terminal,
// and no thread runs or sits in a delay (a beep, the sign-on), only in a
// wait for input or for another thread.
bool WaitsForKey(pid_t pid, int slave) {
  int unread = 0;
  if (ioctl(slave, FIONREAD, &unread) != 0 || unread > 0) return false;
  std::error_code ec;
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
  for (const auto& task : std::filesystem::directory_iterator(tasks, ec)) {
    std::ifstream in(task.path() / "stat");
    const std::string stat((std::istreambuf_iterator<char>(in)), {});
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] != 'S')
      return false;
    std::ifstream w(task.path() / "wchan");
    std::string wchan;
    w >> wchan;
    if (wchan.find("sleep") != std::string::npos) return false;
  }
  return !ec;
}

// Reads drx's output until it waits for the next key.
void Settle(Reader& reader, pid_t pid, int slave) {
  for (int i = 0; i < 5000; ++i) {
    reader.Pump(1);
    if (WaitsForKey(pid, slave)) {
      reader.Pump(2);
      if (WaitsForKey(pid, slave)) return;
    }
  }
}

// The mappings holding the most resident memory, largest first.
std::vector<std::pair<long, std::string>> LargestMappings(pid_t pid, std::size_t count) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps");
  std::vector<std::pair<long, std::string>> all;
  std::string line, current;
  while (std::getline(in, line)) {
    if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) &&
        line.find(':') > line.find('-')) {
      current = line;
    } else if (line.rfind("Rss:", 0) == 0) {
      all.emplace_back(std::atol(line.c_str() + 4), current);
    }
  }
  std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  if (all.size() > count) all.resize(count);
  return all;
}

void Send(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string program = argc > 1 ? argv[1] : DRX_PROGRAM;
  Scratch folder;
  folder.CopyFromBuild("KOLTER.FON");
  folder.CopyFromBuild("KOLTER.CNF");
  folder.CopyFromBuild("DRX.HLP");

  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) {
    std::perror("forkpty");
    return 1;
  }
  if (pid == 0) {
    if (chdir(folder.path().c_str()) != 0) _exit(126);
    setenv("TERM", "xterm-256color", 1);
    setenv("KOLTER", folder.path().c_str(), 1);
    unsetenv("TMUX");
    execl(program.c_str(), "drx", "KOLTER.FON", static_cast<char*>(nullptr));
    _exit(127);
  }

  // The terminal's other end, only to see how much input drx has not read.
  const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  const auto started = Steady::now();
  Reader reader;
  reader.fd = master;
  if (!reader.Pump(50, "Mode is COMMAND", 20000)) {
    std::fprintf(stderr, "drx did not show its main screen\n");
    kill(pid, SIGTERM);
    return 1;
  }
  const double startSeconds = std::chrono::duration<double>(Steady::now() - started).count();

  const std::vector<SessionKey> keys = SampleSession();
  long peakBeforeEnd = -1;
  std::vector<std::pair<long, std::string>> largest;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (keys[i].kind == "end" && peakBeforeEnd < 0) {
      peakBeforeEnd = StatusKiB(pid, "VmHWM");
      largest = LargestMappings(pid, 4);
    }
    for (const ScriptItem& item : ParseKeyScript(keys[i].key)) {
      if (item.pause) {
        // Longer than the Esc timeout, so that the Esc stands alone.
        reader.Pump(50);
        Settle(reader, pid, slave);
        continue;
      }
      Send(master, std::string_view(reinterpret_cast<const char*>(&item.byte), 1));
    }
    Settle(reader, pid, slave);
  }
  reader.Pump(100);

  int status = 0;
  rusage usage{};
  const auto deadline = Steady::now() + std::chrono::seconds(10);
  pid_t done = 0;
  while ((done = wait4(pid, &status, WNOHANG, &usage)) == 0 && Steady::now() < deadline) {
    reader.Pump(20);
  }
  if (done != pid) {
    kill(pid, SIGTERM);
    wait4(pid, &status, 0, &usage);
  }
  close(slave);
  close(master);

  std::printf("Real session: %zu keys on a pty, 80x25, TERM=xterm-256color\n", keys.size());
  std::printf("  start-up to the main screen: %.2f s (the sign-on delays included)\n",
              startSeconds);
  std::printf("  peak resident memory: VmHWM %ld KiB before the last keys, %ld KiB at the end\n",
              peakBeforeEnd, usage.ru_maxrss);
  for (const auto& [kib, mapping] : largest)
    std::printf("    %6ld KiB  %s\n", kib, mapping.c_str());
  std::printf("  bytes drx sent to the terminal: %zu\n", reader.bytes);
  std::printf("  CPU: %.3f s user, %.3f s system\n",
              static_cast<double>(usage.ru_utime.tv_sec) +
                  1e-6 * static_cast<double>(usage.ru_utime.tv_usec),
              static_cast<double>(usage.ru_stime.tv_sec) +
                  1e-6 * static_cast<double>(usage.ru_stime.tv_usec));
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::printf("  exit code: %d\n", code);
  return code == 0 ? 0 : 1;
}
