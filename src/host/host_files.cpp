#include "host/host_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <utility>

#include "host/errno_status.h"
#include "host/host_paths.h"

namespace drx {

HostDosFiles::HostDosFiles(HostProcess process) : process_(std::move(process)) {}

HostDosFiles::~HostDosFiles() {
  for (int fd : locks_) close(fd);
}

HostDosFiles& HostDosFiles::operator=(HostDosFiles&& other) noexcept {
  if (this == &other) return *this;
  for (int fd : locks_) close(fd);
  process_ = std::move(other.process_);
  locks_ = std::move(other.locks_);
  other.locks_.clear();
  return *this;
}

IoStatus HostDosFiles::Probe(std::string_view name, FileInfo* info) {
  ResolvedName r = ResolveName(process_.currentDir, name, true);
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
    info->owner = static_cast<std::uint32_t>(st.st_uid);
    info->group = static_cast<std::uint32_t>(st.st_gid);
    info->modifiedSec = static_cast<std::int64_t>(st.st_mtim.tv_sec);
    info->modifiedNsec = static_cast<std::int32_t>(st.st_mtim.tv_nsec);
  }
  return 0;
}

IoStatus HostDosFiles::Open(std::string_view name, FileMode mode, FileHandle* handle) {
  *handle = -1;
  ResolvedName r = ResolveName(process_.currentDir, name, true);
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
  ResolvedName r = ResolveName(process_.currentDir, name, false);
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
    int fd =
        open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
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

IoStatus HostDosFiles::CreateNew(std::string_view name, FileHandle* handle) {
  *handle = -1;
  ResolvedName r = ResolveName(process_.currentDir, name, false);
  if (r.status != 0) return r.status;
  // A name that differs only in case counts as taken: DRX would find either.
  if (r.lastExists) return 5;
  const int fd = open(NewEntryPath(r).c_str(),
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
  if (fd < 0) return IoStatusFromErrno(errno, true);
  *handle = fd;
  return 0;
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
  ResolvedName r = ResolveName(process_.currentDir, name, true);
  if (r.status != 0) return r.status;
  struct stat st;
  if (stat(r.host.c_str(), &st) != 0) return IoStatusFromErrno(errno, false);
  *attr = AttrFromMode(st.st_mode);
  return 0;
}

IoStatus HostDosFiles::SetAttr(std::string_view name, FileAttr attr) {
  ResolvedName r = ResolveName(process_.currentDir, name, true);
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
  ResolvedName r = ResolveName(process_.currentDir, name, true);
  if (r.status != 0) return r.status;
  struct stat st;
  if (lstat(r.host.c_str(), &st) != 0) return IoStatusFromErrno(errno, true);
  if (S_ISDIR(st.st_mode)) return 5;
  if (unlink(r.host.c_str()) != 0) return IoStatusFromErrno(errno, true);
  return 0;
}

namespace {

// The name a file has, which must exist, and the name it is to have.
IoStatus ResolveFromTo(const std::string& currentDir, std::string_view from, std::string_view to,
                       ResolvedName& src, ResolvedName& dst) {
  src = ResolveName(currentDir, from, true);
  if (src.status != 0) return src.status;
  dst = ResolveName(currentDir, to, false);
  return dst.status;
}

}  // namespace

IoStatus HostDosFiles::Rename(std::string_view from, std::string_view to) {
  ResolvedName src, dst;
  if (const IoStatus status = ResolveFromTo(process_.currentDir, from, to, src, dst)) return status;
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

IoStatus HostDosFiles::Replace(std::string_view from, std::string_view to) {
  ResolvedName src, dst;
  if (const IoStatus status = ResolveFromTo(process_.currentDir, from, to, src, dst)) return status;
  // The entry that is there, in whatever letter case, is the one replaced:
  // two names differing only in case would both be found as the .FON.
  const std::string target = dst.lastExists ? dst.host : NewEntryPath(dst);
  struct stat st;
  if (lstat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return 5;
  if (rename(src.host.c_str(), target.c_str()) != 0) return IoStatusFromErrno(errno, true);
  return 0;
}

IoStatus HostDosFiles::Link(std::string_view existing, std::string_view newName) {
  ResolvedName src, dst;
  if (const IoStatus status = ResolveFromTo(process_.currentDir, existing, newName, src, dst))
    return status;
  if (dst.lastExists) return 5;
  // The name itself, not what a link there leads to: the save links the
  // file it has already followed to its end.
  if (linkat(AT_FDCWD, src.host.c_str(), AT_FDCWD, NewEntryPath(dst).c_str(), 0) != 0)
    return IoStatusFromErrno(errno, true);
  return 0;
}

IoStatus HostDosFiles::SetOwner(FileHandle h, std::int64_t owner, std::int64_t group) {
  const auto id = [](std::int64_t v) {
    return v < 0 ? static_cast<uid_t>(-1) : static_cast<uid_t>(v);
  };
  if (fchown(h, id(owner), static_cast<gid_t>(id(group))) != 0)
    return IoStatusFromErrno(errno, true);
  return 0;
}

IoStatus HostDosFiles::SetMode(FileHandle h, unsigned mode) {
  if (fchmod(h, static_cast<mode_t>(mode & 07777u)) != 0) return IoStatusFromErrno(errno, true);
  return 0;
}

IoStatus HostDosFiles::PrivateFolder(std::string_view path) {
  std::string full(path);
  if (full.empty()) return 3;
  if (full.front() != '/') {
    std::string base = process_.currentDir;
    if (base.empty()) {
      char here[4096];
      if (!getcwd(here, sizeof here)) return 3;
      base = here;
    }
    full = base + "/" + full;
  }
  while (full.size() > 1 && full.back() == '/') full.pop_back();
  // Every folder missing on the way is made as private as the last.
  for (std::size_t at = full.find('/', 1);; at = full.find('/', at + 1)) {
    const std::string part = full.substr(0, at);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return IoStatusFromErrno(errno, true);
    if (at == std::string::npos) break;
  }
  // Not followed: a link planted at a shared folder's name (in /tmp) would
  // lead the rescue into someone else's folder.
  struct stat st;
  if (lstat(full.c_str(), &st) != 0) return IoStatusFromErrno(errno, false);
  if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 077) != 0) return 5;
  return 0;
}

IoStatus HostDosFiles::ListFolder(std::string_view folder, std::vector<std::string>* names) {
  names->clear();
  std::string host = process_.currentDir.empty() ? std::string(".") : process_.currentDir;
  if (!folder.empty()) {
    ResolvedName r = ResolveName(process_.currentDir, folder, true);
    if (r.status != 0) return r.status;
    host = r.host;
  }
  DIR* dir = opendir(host.c_str());
  if (!dir) return IoStatusFromErrno(errno, false);
  while (const dirent* e = readdir(dir)) {
    const std::string_view name = e->d_name;
    if (name != "." && name != "..") names->emplace_back(name);
  }
  closedir(dir);
  return 0;
}

std::string HostDosFiles::HostPathOf(std::string_view name) {
  ResolvedName r = ResolveName(process_.currentDir, name, false);
  if (r.status != 0) return {};
  std::string path = r.lastExists ? r.host : NewEntryPath(r);
  if (!path.empty() && path.front() == '/') return path;
  std::string base = process_.currentDir;
  if (base.empty()) {
    char here[4096];
    if (!getcwd(here, sizeof here)) return {};
    base = here;
  }
  if (path.starts_with("./")) path.erase(0, 2);
  return base + "/" + path;
}

IoStatus HostDosFiles::FreeSpace(std::string_view name, std::int64_t* bytes) {
  *bytes = 0;
  ResolvedName r = ResolveDirectoryOf(process_.currentDir, name);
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
  ResolvedName r = ResolveDirectoryOf(process_.currentDir, name);
  if (r.status != 0) return r.status;
  int fd = open(r.host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return IoStatusFromErrno(errno, false);
  IoStatus status = 0;
  if (fsync(fd) != 0 && errno != EINVAL) status = IoStatusFromErrno(errno, true);
  close(fd);
  return status;
}

IoStatus HostDosFiles::Lock(std::string_view name, FileHandle* handle, bool* heldElsewhere) {
  *handle = -1;
  *heldElsewhere = false;
  ResolvedName r = ResolveName(process_.currentDir, name, true);
  if (r.status != 0) return r.status;
  // Look before opening: opening a device can have effects of its own.
  struct stat st;
  if (stat(r.host.c_str(), &st) != 0) return IoStatusFromErrno(errno, false);
  if (!S_ISREG(st.st_mode)) return 5;
  int fd = open(r.host.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return IoStatusFromErrno(errno, false);
  // Locks of the open file description belong to this descriptor alone: the
  // process's own locks would go the moment any other descriptor of the
  // file closed (the load's, the same file loaded again), and they would not
  // tell two file layers of one process apart. A kernel that lacks them gets
  // the process's locks, which other programs see all the same.
  int getLock = F_OFD_GETLK, setLock = F_OFD_SETLK;
  auto whole = [](short type) {
    struct flock l {};
    l.l_type = type;
    l.l_whence = SEEK_SET;
    return l;
  };
  // Would a write lock be refused? Then someone holds a lock of some kind.
  struct flock probe = whole(F_WRLCK);
  int asked = fcntl(fd, getLock, &probe);
  if (asked != 0 && errno == EINVAL) {
    getLock = F_GETLK;
    setLock = F_SETLK;
    probe = whole(F_WRLCK);
    asked = fcntl(fd, getLock, &probe);
  }
  *heldElsewhere = asked == 0 && probe.l_type != F_UNLCK;
  struct flock shared = whole(F_RDLCK);
  if (fcntl(fd, setLock, &shared) != 0) {
    const int err = errno;
    close(fd);
    if (err == EAGAIN || err == EACCES) {
      *heldElsewhere = true;
      return 0;
    }
    return IoStatusFromErrno(err, false);
  }
  locks_.push_back(fd);
  *handle = fd;
  return 0;
}

void HostDosFiles::Unlock(FileHandle handle) {
  // Only a descriptor this layer locked with is closed here.
  const auto found = std::find(locks_.begin(), locks_.end(), handle);
  if (found == locks_.end()) return;
  close(*found);
  locks_.erase(found);
}

std::optional<std::string> HostDosFiles::GetEnv(std::string_view name) {
  const auto found = process_.environment.find(name);
  if (found == process_.environment.end()) return std::nullopt;
  return found->second;
}

std::uint32_t HostDosFiles::UserId() { return static_cast<std::uint32_t>(geteuid()); }

std::string HostDosFiles::ProgramDir() {
  std::string path = process_.programDir;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace drx
