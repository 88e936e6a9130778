#pragma once
// DOS-style names found on the host, component by component: the entry
// spelt so when the host has it, else the single entry that matches it
// without regard to case. A leading drive "X:" stands for the root.
#include <optional>
#include <string>
#include <string_view>

#include "base/dos_files.h"

namespace drx {

// A DOS-style name taken apart and found on the host.
struct ResolvedName {
  IoStatus status = 0;
  std::string host;         // host path of the whole name
  std::string hostParent;   // host path of the directory holding the last component
  std::string real;         // the name in its real spelling ("/" separators)
  std::string lastGiven;    // the last component as the caller spelt it
  bool lastExists = false;  // the last component names an entry that is there
};

// The name resolved against currentDir (a host path; empty: the process's
// working directory). mustExist: a last component that is not there is
// "not found" (2) instead of a new entry's place.
ResolvedName ResolveName(const std::string& currentDir, std::string_view name, bool mustExist);
// Where a new entry of the last component goes: in the caller's spelling.
std::string NewEntryPath(const ResolvedName& r);
// A name's directory on the host (for free space and directory sync); a
// missing directory is a bad path (3).
ResolvedName ResolveDirectoryOf(const std::string& currentDir, std::string_view name);
// Where a chain of symbolic links ends: the host path of the first name in
// it that is no link (it need not exist); empty for a chain that loops or
// cannot be read.
std::string FollowLinks(std::string path);
// The host path a name resolves to; nothing when a component cannot be
// found.
std::optional<std::string> HostPath(const std::string& currentDir, std::string_view name,
                                    bool mustExist);

}  // namespace drx
