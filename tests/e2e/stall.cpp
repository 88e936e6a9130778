// Preloaded into drx by the kill-during-save scenario: stops the process for
// good at one chosen file step, so the scenario can kill it exactly there.
//
//   DRX_STALL=<call>:<suffix>:<when>   call: write, fsync, unlink, renameat2,
//                                      rename, linkat
//                                      suffix: the file's name ends with it
//                                      when: before, after, or half (write:
//                                      the first half of the bytes only)
//   DRX_STALL_MARK=<path>              created once the process has stopped
//   DRX_STALL_RESUME=<path>            when set, the process goes on once this
//                                      file exists (otherwise it stops for good)
//
// A process left stopped by a scenario that failed before it could kill it
// ends by itself after a minute.
//
// For write and fsync the name is the one the descriptor was opened under;
// for renameat2, rename and linkat it is the source name. Nothing else is
// changed.
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <cstddef>
#include <string>

namespace {

struct Plan {
  bool parsed = false;
  std::string call, suffix, when;
};

Plan& ThePlan() {
  static Plan plan;
  if (!plan.parsed) {
    plan.parsed = true;
    if (const char* text = getenv("DRX_STALL")) {
      const std::string s(text);
      const std::size_t a = s.find(':');
      const std::size_t b = a == std::string::npos ? a : s.find(':', a + 1);
      if (b != std::string::npos) {
        plan.call = s.substr(0, a);
        plan.suffix = s.substr(a + 1, b - a - 1);
        plan.when = s.substr(b + 1);
      }
    }
  }
  return plan;
}

bool EndsWith(const std::string& s, const std::string& suffix) {
  return !suffix.empty() && s.size() >= suffix.size() &&
         s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string NameOfFd(int fd) {
  char link[64], target[4096];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, target, sizeof target - 1);
  return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
}

bool Matches(const char* call, const std::string& name, const char* when) {
  const Plan& p = ThePlan();
  return p.call == call && p.when == when && EndsWith(name, p.suffix);
}

void Stall() {
  if (const char* mark = getenv("DRX_STALL_MARK")) {
    const int fd = open(mark, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) close(fd);
  }
  const char* resume = getenv("DRX_STALL_RESUME");
  for (int waited = 0; !resume || access(resume, F_OK) != 0; ++waited) {
    if (waited == 6000) _exit(111);
    usleep(10000);
  }
}

template <typename F>
F Next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

ssize_t write(int fd, const void* buf, size_t count) {
  static auto real = Next<ssize_t (*)(int, const void*, size_t)>("write");
  if (ThePlan().call == "write" && fd > 2) {
    const std::string name = NameOfFd(fd);
    if (Matches("write", name, "before")) Stall();
    if (Matches("write", name, "half") && count > 1) {
      // A short write: the caller writes the rest when it goes on.
      const ssize_t n = real(fd, buf, count / 2);
      Stall();
      return n;
    }
    const ssize_t n = real(fd, buf, count);
    if (Matches("write", name, "after")) Stall();
    return n;
  }
  return real(fd, buf, count);
}

int fsync(int fd) {
  static auto real = Next<int (*)(int)>("fsync");
  if (ThePlan().call != "fsync") return real(fd);
  const std::string name = NameOfFd(fd);
  if (Matches("fsync", name, "before")) Stall();
  const int r = real(fd);
  if (Matches("fsync", name, "after")) Stall();
  return r;
}

int unlink(const char* path) {
  static auto real = Next<int (*)(const char*)>("unlink");
  const std::string name(path);
  if (Matches("unlink", name, "before")) Stall();
  const int r = real(path);
  if (r == 0 && Matches("unlink", name, "after")) Stall();
  return r;
}

int renameat2(int olddirfd, const char* oldpath, int newdirfd, const char* newpath,
              unsigned int flags) {
  static auto real = Next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
  const std::string name(oldpath);
  if (Matches("renameat2", name, "before")) Stall();
  const int r = real(olddirfd, oldpath, newdirfd, newpath, flags);
  if (r == 0 && Matches("renameat2", name, "after")) Stall();
  return r;
}

int rename(const char* oldpath, const char* newpath) {
  static auto real = Next<int (*)(const char*, const char*)>("rename");
  const std::string name(oldpath);
  if (Matches("rename", name, "before")) Stall();
  const int r = real(oldpath, newpath);
  if (r == 0 && Matches("rename", name, "after")) Stall();
  return r;
}

int linkat(int olddirfd, const char* oldpath, int newdirfd, const char* newpath, int flags) {
  static auto real = Next<int (*)(int, const char*, int, const char*, int)>("linkat");
  const std::string name(oldpath);
  if (Matches("linkat", name, "before")) Stall();
  const int r = real(olddirfd, oldpath, newdirfd, newpath, flags);
  if (r == 0 && Matches("linkat", name, "after")) Stall();
  return r;
}

}  // extern "C"
