#include "host/host_paths.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "base/cp437.h"
#include "base/dos_names.h"
#include "host/errno_status.h"

namespace drx {

namespace {

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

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

// The parts of a name between its separators (either slash), empty ones
// left out.
std::vector<std::string_view> NameParts(std::string_view name) {
  std::vector<std::string_view> parts;
  std::size_t i = 0;
  while (i < name.size()) {
    while (i < name.size() && IsSeparator(name[i])) ++i;
    const std::size_t start = i;
    while (i < name.size() && !IsSeparator(name[i])) ++i;
    if (i > start) parts.push_back(name.substr(start, i - start));
  }
  return parts;
}

}  // namespace

ResolvedName ResolveName(const std::string& currentDir, std::string_view name, bool mustExist) {
  ResolvedName r;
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

  const std::vector<std::string_view> parts = NameParts(name);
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

std::string NewEntryPath(const ResolvedName& r) {
  std::string p = r.hostParent;
  if (p != "/") p += '/';
  return p + r.lastGiven;
}

ResolvedName ResolveDirectoryOf(const std::string& currentDir, std::string_view name) {
  std::string_view dir = name.substr(0, DirectoryPartLength(name));
  if (dir.empty()) {
    ResolvedName r;
    r.host = currentDir.empty() ? "." : currentDir;
    return r;
  }
  // "C:" alone and "C:NAME" stand for the root, as every drive does here.
  if (dir.size() == 2 && dir[1] == ':' && IsDriveLetter(dir[0])) {
    ResolvedName r;
    r.host = "/";
    return r;
  }
  ResolvedName r = ResolveName(currentDir, dir, true);
  if (r.status == 2) r.status = 3;  // a missing directory is a bad path
  return r;
}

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

std::optional<std::string> HostPath(const std::string& currentDir, std::string_view name,
                                    bool mustExist) {
  ResolvedName r = ResolveName(currentDir, name, mustExist);
  if (r.status != 0) return std::nullopt;
  return r.host;
}

}  // namespace drx
