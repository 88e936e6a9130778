#include "platform/dos_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/cp437.h"

namespace drx {

namespace {

constexpr IoStatus Critical(IoStatus code) {
  return static_cast<IoStatus>((code << 8) | kCriticalFailLowByte);
}

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A DOS-style name taken apart and found on the host.
struct Resolved {
  IoStatus status = 0;
  std::string host;        // host path of the whole name
  std::string hostParent;  // host path of the directory holding the last component
  std::string real;        // the name in its real spelling ("/" separators)
  std::string lastGiven;   // the last component as the caller spelt it
  bool lastExists = false;  // the last component names an entry that is there
};

// The single entry of a host directory that matches `component` without
// regard to the case of its letters (FoldHostName). Ambiguous matches count
// as none.
std::optional<std::string> FindFolded(const std::string& hostDir, std::string_view component) {
  DIR* dir = opendir(hostDir.c_str());
  if (!dir) return std::nullopt;
  const std::string wanted = FoldHostName(component);
  std::optional<std::string> match;
  int count = 0;
  while (dirent* e = readdir(dir)) {
    std::string_view entry = e->d_name;
    if (entry == "." || entry == "..") continue;
    if (FoldHostName(entry) != wanted) continue;
    if (++count > 1) break;
    match.emplace(entry);
  }
  closedir(dir);
  if (count != 1) return std::nullopt;
  return match;
}

Resolved Resolve(const std::string& currentDir, std::string_view name, bool mustExist) {
  Resolved r;
  if (name.empty() || name.find('\0') != std::string_view::npos) {
    r.status = 2;
    return r;
  }
  bool rooted = false;
  if (name.size() >= 2 && name[1] == ':' && IsDriveLetter(name[0])) {
    // The host has no drives: every drive is the root.
    name.remove_prefix(2);
    rooted = true;
  }
  if (!name.empty() && IsSeparator(name[0])) rooted = true;

  std::vector<std::string_view> parts;
  std::size_t i = 0;
  while (i < name.size()) {
    while (i < name.size() && IsSeparator(name[i])) ++i;
    std::size_t start = i;
    while (i < name.size() && !IsSeparator(name[i])) ++i;
    if (i > start) parts.push_back(name.substr(start, i - start));
  }

  std::string host = rooted ? std::string() : (currentDir.empty() ? std::string(".") : currentDir);
  r.real = rooted ? "/" : "";
  if (parts.empty()) {
    // The root or the current directory itself.
    r.host = rooted ? "/" : host;
    r.hostParent = r.host;
    r.lastExists = true;
    return r;
  }
  for (std::size_t k = 0; k < parts.size(); ++k) {
    const bool last = k + 1 == parts.size();
    std::string_view part = parts[k];
    if (last) {
      r.hostParent = host.empty() ? "/" : host;
      r.lastGiven = std::string(part);
    }
    if (k > 0) r.real += '/';
    if (part == "." || part == "..") {
      host += '/';
      host += part;
      r.real += part;
      if (last) r.lastExists = true;
      continue;
    }
    // The spelling given wins whenever the host has it; only a part it does
    // not have is looked for without regard to case.
    struct stat st;
    std::string candidate = host + "/" + std::string(part);
    if (lstat(candidate.c_str(), &st) == 0) {
      host = std::move(candidate);
      r.real += part;
      if (last) r.lastExists = true;
      continue;
    }
    const int err = errno;
    if (err != ENOENT) {
      r.status = err == ENOTDIR ? 3 : IoStatusFromErrno(err, false);
      return r;
    }
    if (auto folded = FindFolded(host.empty() ? "/" : host, part)) {
      host += "/" + *folded;
      r.real += *folded;
      if (last) r.lastExists = true;
      continue;
    }
    if (!last) {
      r.status = 3;
      return r;
    }
    if (mustExist) {
      r.status = 2;
      return r;
    }
    host = std::move(candidate);
    r.real += part;
  }
  r.host = std::move(host);
  return r;
}

// Where a new entry of the last component goes: in the caller's spelling.
std::string NewEntryPath(const Resolved& r) {
  std::string p = r.hostParent;
  if (p != "/") p += '/';
  return p + r.lastGiven;
}

// A name's directory on the host (for free space and directory sync).
Resolved ResolveDirectoryOf(const std::string& currentDir, std::string_view name) {
  std::string_view dir = name.substr(0, DirectoryPartLength(name));
  if (dir.empty()) {
    Resolved r;
    r.host = currentDir.empty() ? "." : currentDir;
    return r;
  }
  // "C:" alone and "C:NAME" stand for the root, as every drive does here.
  if (dir.size() == 2 && dir[1] == ':' && IsDriveLetter(dir[0])) {
    Resolved r;
    r.host = "/";
    return r;
  }
  Resolved r = Resolve(currentDir, dir, true);
  if (r.status == 2) r.status = 3;  // a missing directory is a bad path
  return r;
}

// Where a chain of symbolic links ends: the host path of the first name in
// it that is no link (it need not exist); empty for a chain that loops or
// cannot be read.
std::string FollowLinks(std::string path) {
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return errno == ENOENT ? path : std::string();
    if (!S_ISLNK(st.st_mode)) return path;
    char buf[4096];
    const ssize_t n = readlink(path.c_str(), buf, sizeof buf);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buf) return {};
    std::string to(buf, static_cast<std::size_t>(n));
    if (to[0] != '/') {
      // Relative to the folder holding the link.
      const std::size_t slash = path.rfind('/');
      const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
      to = folder + "/" + to;
    }
    path = std::move(to);
  }
  return {};
}

}  // namespace

IoStatus IoStatusFromErrno(int err, bool writing) {
  switch (err) {
    case 0: return 0;
    case ENOENT: return 2;
    case ENOTDIR: return 3;
    case EMFILE:
    case ENFILE: return 4;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EEXIST: return 5;
    case EBADF: return 6;
    case EXDEV: return 17;
    case ENOSPC: return kWriteFailed;
    case EROFS: return Critical(13);
    case ENOMEDIUM:
    case ENXIO:
    case ENODEV: return Critical(2);
    case EIO: return Critical(writing ? 10 : 11);
    default: return 5;
  }
}

IoStatus TransferStatusFromErrno(int err, bool writing) {
  switch (err) {
    case 0: return 0;
    case EBADF:
    case EROFS:
    case ENOMEDIUM:
    case ENXIO:
    case ENODEV:
    case EIO: return IoStatusFromErrno(err, writing);
    default: return writing ? kWriteFailed : kReadFailed;
  }
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

std::size_t DirectoryPartLength(std::string_view name) {
  for (std::size_t i = name.size(); i > 0; --i) {
    if (IsSeparator(name[i - 1]) || name[i - 1] == ':') return i;
  }
  return 0;
}

std::string ReplaceExtension(std::string_view name, std::string_view ext) {
  const std::size_t dirLen = DirectoryPartLength(name);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot < dirLen) {
    std::string out(name);
    out += '.';
    for (char c : ext) out += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
    return out;
  }
  std::string_view old = name.substr(dot + 1);
  std::string out(name.substr(0, dot + 1));
  // Each letter follows the case of the old extension's letter in its place;
  // past the old one's end, the case of its last letter; upper case when it
  // had none.
  bool lower = false;
  for (std::size_t i = 0; i < ext.size(); ++i) {
    if (i < old.size()) {
      char o = old[i];
      if (o >= 'a' && o <= 'z') lower = true;
      if (o >= 'A' && o <= 'Z') lower = false;
    }
    char c = ext[i];
    if (lower && c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (!lower && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    out += c;
  }
  return out;
}

HostDosFiles::HostDosFiles() = default;

void HostDosFiles::SetEnv(std::string name, std::string value) {
  for (auto& v : env_) {
    if (v.name == name) {
      v.value = std::move(value);
      return;
    }
  }
  env_.push_back({std::move(name), std::move(value)});
}

std::optional<std::string> HostDosFiles::HostPath(std::string_view name, bool mustExist) const {
  Resolved r = Resolve(currentDir, name, mustExist);
  if (r.status != 0) return std::nullopt;
  return r.host;
}

IoStatus HostDosFiles::Probe(std::string_view name, FileInfo* info) {
  Resolved r = Resolve(currentDir, name, true);
  if (r.status != 0) return r.status;
  struct stat st;
  if (lstat(r.host.c_str(), &st) != 0) return IoStatusFromErrno(errno, false);
  if (info) {
    info->linkTarget = S_ISLNK(st.st_mode) ? FollowLinks(r.host) : std::string();
    struct stat target;
    if (S_ISLNK(st.st_mode) && stat(r.host.c_str(), &target) == 0) st = target;
    info->realName = r.real;
    info->regular = S_ISREG(st.st_mode);
    info->size = info->regular ? static_cast<std::int64_t>(st.st_size) : 0;
    info->attr = AttrFromMode(st.st_mode);
    info->device = static_cast<std::uint64_t>(st.st_dev);
    info->inode = static_cast<std::uint64_t>(st.st_ino);
  }
  return 0;
}

IoStatus HostDosFiles::Open(std::string_view name, FileMode mode, FileHandle* handle) {
  *handle = -1;
  Resolved r = Resolve(currentDir, name, true);
  if (r.status != 0) return r.status;
  const bool writing = mode == FileMode::ReadWrite;
  // Look before opening: opening a device can have effects of its own.
  struct stat st;
  if (stat(r.host.c_str(), &st) != 0) return IoStatusFromErrno(errno, writing);
  if (!S_ISREG(st.st_mode)) return 5;
  const int flags = (writing ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  int fd = open(r.host.c_str(), flags);
  if (fd < 0) return IoStatusFromErrno(errno, writing);
  // The name may have been swapped for a FIFO since the look.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return 5;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  *handle = fd;
  return 0;
}

IoStatus HostDosFiles::Create(std::string_view name, FileHandle* handle) {
  *handle = -1;
  Resolved r = Resolve(currentDir, name, false);
  if (r.status != 0) return r.status;
  const std::string target = NewEntryPath(r);
  // Whatever stands at the name goes first, so a link never leads the new
  // contents into another file.
  auto removeExisting = [](const std::string& path) -> IoStatus {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return errno == ENOENT ? 0 : IoStatusFromErrno(errno, true);
    if (S_ISDIR(st.st_mode)) return 5;
    if (unlink(path.c_str()) != 0 && errno != ENOENT) return IoStatusFromErrno(errno, true);
    return 0;
  };
  if (r.lastExists) {
    if (IoStatus st = removeExisting(r.host)) return st;
  }
  for (int attempt = 0; attempt < 3; ++attempt) {
    int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC,
                  0600);
    if (fd >= 0) {
      *handle = fd;
      return 0;
    }
    if (errno != EEXIST) return IoStatusFromErrno(errno, true);
    // Something appeared at the name in the meantime.
    if (IoStatus st = removeExisting(target)) return st;
  }
  return 5;
}

IoStatus HostDosFiles::Read(FileHandle h, void* dest, std::size_t bytes, std::size_t* done) {
  auto* p = static_cast<unsigned char*>(dest);
  std::size_t total = 0;
  IoStatus status = 0;
  while (total < bytes) {
    ssize_t n = read(h, p + total, bytes - total);
    if (n < 0) {
      if (errno == EINTR) continue;
      status = TransferStatusFromErrno(errno, false);
      break;
    }
    if (n == 0) break;  // end of file
    total += static_cast<std::size_t>(n);
  }
  if (done) *done = total;
  return status;
}

IoStatus HostDosFiles::Write(FileHandle h, const void* src, std::size_t bytes, std::size_t* done) {
  const auto* p = static_cast<const unsigned char*>(src);
  std::size_t total = 0;
  IoStatus status = 0;
  while (total < bytes) {
    ssize_t n = write(h, p + total, bytes - total);
    if (n < 0) {
      if (errno == EINTR) continue;
      status = TransferStatusFromErrno(errno, true);
      break;
    }
    if (n == 0) {
      status = kWriteFailed;
      break;
    }
    total += static_cast<std::size_t>(n);
  }
  if (done) *done = total;
  return status;
}

IoStatus HostDosFiles::Seek(FileHandle h, std::int64_t offset) {
  if (lseek(h, static_cast<off_t>(offset), SEEK_SET) < 0) return IoStatusFromErrno(errno, false);
  return 0;
}

IoStatus HostDosFiles::Sync(FileHandle h) {
  // EINVAL: a file that cannot be synced has nothing to sync.
  if (fsync(h) != 0 && errno != EINVAL) return IoStatusFromErrno(errno, true);
  return 0;
}

IoStatus HostDosFiles::Close(FileHandle h) {
  // After EINTR the descriptor is gone all the same on Linux.
  if (close(h) != 0 && errno != EINTR) return IoStatusFromErrno(errno, true);
  return 0;
}

IoStatus HostDosFiles::GetAttr(std::string_view name, FileAttr* attr) {
  Resolved r = Resolve(currentDir, name, true);
  if (r.status != 0) return r.status;
  struct stat st;
  if (stat(r.host.c_str(), &st) != 0) return IoStatusFromErrno(errno, false);
  *attr = AttrFromMode(st.st_mode);
  return 0;
}

IoStatus HostDosFiles::SetAttr(std::string_view name, FileAttr attr) {
  Resolved r = Resolve(currentDir, name, true);
  if (r.status != 0) return r.status;
  struct stat st;
  if (lstat(r.host.c_str(), &st) != 0) return IoStatusFromErrno(errno, true);
  // A link has no permission bits of its own: changing them would change the
  // file it points to, which the save never means to touch.
  if (S_ISLNK(st.st_mode)) return 0;
  const mode_t current = st.st_mode & 07777;
  mode_t wanted;
  if (attr & kAttrHostMode) {
    wanted = static_cast<mode_t>(ModeFromAttr(attr));
  } else {
    wanted = (attr & kAttrReadOnly) ? (current & ~mode_t{0200}) : (current | 0200);
  }
  // Nothing to change needs no right to change it (a file of another user).
  if (wanted == current) return 0;
  if (chmod(r.host.c_str(), wanted) != 0) return IoStatusFromErrno(errno, true);
  return 0;
}

IoStatus HostDosFiles::Erase(std::string_view name) {
  Resolved r = Resolve(currentDir, name, true);
  if (r.status != 0) return r.status;
  struct stat st;
  if (lstat(r.host.c_str(), &st) != 0) return IoStatusFromErrno(errno, true);
  if (S_ISDIR(st.st_mode)) return 5;
  if (unlink(r.host.c_str()) != 0) return IoStatusFromErrno(errno, true);
  return 0;
}

IoStatus HostDosFiles::Rename(std::string_view from, std::string_view to) {
  Resolved src = Resolve(currentDir, from, true);
  if (src.status != 0) return src.status;
  Resolved dst = Resolve(currentDir, to, false);
  if (dst.status != 0) return dst.status;
  // As on DOS, an existing file under the new name (in any letter case) is
  // never replaced.
  if (dst.lastExists) return 5;
  const std::string target = NewEntryPath(dst);
  if (renameat2(AT_FDCWD, src.host.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
    return 0;
  }
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
    return IoStatusFromErrno(errno, true);
  }
  // A file system without the no-replace flag: look, then rename.
  struct stat st;
  if (lstat(target.c_str(), &st) == 0) return 5;
  if (rename(src.host.c_str(), target.c_str()) != 0) return IoStatusFromErrno(errno, true);
  return 0;
}

IoStatus HostDosFiles::FreeSpace(std::string_view name, std::int64_t* bytes) {
  *bytes = 0;
  Resolved r = ResolveDirectoryOf(currentDir, name);
  if (r.status != 0) return r.status;
  struct statvfs vfs;
  if (statvfs(r.host.c_str(), &vfs) != 0) return IoStatusFromErrno(errno, false);
  const unsigned long long freeBytes =
      static_cast<unsigned long long>(vfs.f_bavail) * static_cast<unsigned long long>(vfs.f_frsize);
  const auto limit = static_cast<unsigned long long>(std::numeric_limits<std::int64_t>::max());
  *bytes = static_cast<std::int64_t>(freeBytes > limit ? limit : freeBytes);
  return 0;
}

IoStatus HostDosFiles::SyncDir(std::string_view name) {
  Resolved r = ResolveDirectoryOf(currentDir, name);
  if (r.status != 0) return r.status;
  int fd = open(r.host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return IoStatusFromErrno(errno, false);
  IoStatus status = 0;
  if (fsync(fd) != 0 && errno != EINVAL) status = IoStatusFromErrno(errno, true);
  close(fd);
  return status;
}

std::optional<std::string> HostDosFiles::GetEnv(std::string_view name) {
  if (useRealEnvironment) {
    const char* v = std::getenv(std::string(name).c_str());
    if (!v) return std::nullopt;
    return std::string(v);
  }
  for (const auto& v : env_) {
    if (v.name == name) return v.value;
  }
  return std::nullopt;
}

std::string HostDosFiles::ProgramDir() {
  std::string path;
  if (programDirOverride) {
    path = *programDirOverride;
  } else {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    path.assign(buf, static_cast<std::size_t>(n));
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {};
    path.resize(slash == 0 ? 1 : slash);
  }
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace drx
