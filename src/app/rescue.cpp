/*
 * Keeps unsaved directories on the way out and finds them again in a later run. Writing builds a
 * changed directory's image in one static buffer, tries numbered names beside the .FON, then the
 * fallback folders, and reports what was kept or lost. Finding rebuilds the same name patterns, so
 * both sides must agree on the parts of a name and on the path that is hashed. The newest match is
 * then worded as a notice. The overloads without a places argument use the places stored by
 * SetRescuePlaces, which has to be called before them for the fallback folders to count.
 */
#include "app/rescue.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <ctime>
#include <optional>
#include <utility>

#include "base/cp437.h"
#include "base/display_escape.h"
#include "base/dos_names.h"
#include "directory/fon_image.h"
#include "screen/prompts.h"

namespace drx {

namespace {

// The image lives outside the program's heap: the way out must not depend
// on memory the program may have run short of, nor on the heap after a
// fault.
std::array<std::uint8_t, kFonFileSize> g_image;

// A loaded directory's own name is never a rescue's, even when its file
// is gone from the disk: the rescue would stand where that directory's
// save goes.
bool NamesALoadedDirectory(std::string_view name, std::span<const FonBuffer* const> fons) {
  // Both sides are folded, so a name that differs from a loaded one only in case is refused too.
  // Empty slots are passed over.
  const std::string folded = UpCase437(name);
  return std::any_of(fons.begin(), fons.end(), [&](const FonBuffer* f) {
    return f && UpCase437(f->fullName.View()) == folded;
  });
}

std::string Reason(IoStatus status) { return "error " + std::to_string(status & 0xFFFFu); }

// The places set at start-up.
RescuePlaces g_places;

// Writes the image to a new file at name; 0, or why it failed (the file
// removed again).
IoStatus WriteNewFile(DosFiles& files, const std::string& name, FileHandle handle) {
  std::size_t done = 0;
  IoStatus status = files.Write(handle, g_image.data(), g_image.size(), &done);
  // A write can report success and still store fewer bytes than the image has; that counts as a
  // failure.
  if (status == 0 && done != g_image.size()) status = kWriteFailed;
  if (status == 0) status = files.Sync(handle);
  // The handle is closed whatever happened before. The close's own status counts only when nothing
  // failed earlier, so the first cause is the one reported.
  const IoStatus closed = files.Close(handle);
  if (status == 0) status = closed;
  // Part of a directory would pass for a whole one at a glance.
  if (status != 0) files.Erase(name);
  return status;
}

// One folder's try: the first free name of nameAt(n) made and written.
// Empty `failure` once the image is there, under `name`; else what went
// wrong, for the line on standard error.
struct Attempt {
  std::string name;
  std::string failure;
};

// Tries n from 0 up to kRescueNames - 1. A taken name, or that of a loaded directory, leads to the
// next number: with KOLTER-SAVE.FON on the disk, KOLTER-SAVE1.FON is tried. Any other failure
// gives this folder up at once.
template <typename NameAt>
Attempt TryNames(DosFiles& files, std::span<const FonBuffer* const> fons, const NameAt& nameAt) {
  for (int n = 0; n < kRescueNames; ++n) {
    const std::string name = nameAt(n);
    if (NamesALoadedDirectory(name, fons)) continue;
    FileHandle handle = -1;
    IoStatus status = files.CreateNew(name, &handle);
    // Taken: a file, a link or a folder stands at the name already.
    if (status != 0 && files.Probe(name, nullptr) == 0) continue;
    if (status == 0) status = WriteNewFile(files, name, handle);
    if (status != 0)
      return {name, EscapeForDisplay(name) + " cannot be written (" + Reason(status) + ")"};
    // The new name is durable only once its directory is.
    files.SyncDir(name);
    return {name, {}};
  }
  // Reached only when every number was skipped, so name 0 stands for the folder in the message.
  return {nameAt(0), "no free name for them in the folder of " + EscapeForDisplay(nameAt(0))};
}

// FNV-1a: a short, stable hash of a path, to tell two folders' files apart.
std::uint64_t PathHash(std::string_view path) {
  // The product below wraps modulo 2^64, as unsigned arithmetic does and the hash needs. Changing
  // either constant would leave fallback rescues written by earlier runs unfound, since
  // FindRescues computes the hash anew.
  std::uint64_t h = 14695981039346656037ull;
  for (const char c : path) {
    // A plain char may be signed. Without the cast, a byte above 127 would be sign-extended and
    // change the upper bits as well.
    h ^= static_cast<std::uint8_t>(c);
    h *= 1099511628211ull;
  }
  return h;
}

std::string HashText(std::string_view path) {
  static const char kHex[] = "0123456789abcdef";
  const std::uint64_t h = PathHash(path);
  std::string text(16, '0');
  // Highest four bits first: i = 0 shifts by 60, i = 15 by 0. The text has 16 digits whatever the
  // value, leading zeros included.
  for (int i = 0; i < 16; ++i) text[i] = kHex[(h >> (60 - 4 * i)) & 0xF];
  return text;
}

// The parts of a rescue's file name: the .FON's base, "-SAVE" spelt as its
// extension is, and the extension.
struct NameParts {
  std::string base, save, ext;
};

// Splits at the last dot of the file part, so A.B.FON has the base A.B. A missing or empty
// extension becomes fon or FON after the spelling of the base; otherwise the extension's own
// spelling decides how the save part is written.
NameParts PartsOf(std::string_view fonName) {
  const std::string_view file = fonName.substr(DirectoryPartLength(fonName));
  const std::size_t dot = file.rfind('.');
  const std::string_view base = dot == std::string_view::npos ? file : file.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view() : file.substr(dot + 1);
  const bool small = SpeltInSmallLetters(ext.empty() ? base : ext);
  if (ext.empty()) ext = small ? "fon" : "FON";
  return {std::string(base), small ? "-save" : "-SAVE", std::string(ext)};
}

// An empty folder adds no slash, which keeps the name relative. An empty file leaves the folder
// with its slash, as RescueOne shows it in messages.
std::string FolderJoin(std::string_view folder, std::string_view file) {
  std::string name(folder);
  if (!name.empty() && name.back() != '/') name += '/';
  return name + std::string(file);
}

// Returns exactly one line for the directory, kept or lost. The image is built once and serves
// every try; the next directory overwrites it, so this one must be finished with before then.
std::string RescueOne(DosFiles& files, const FonBuffer& fon, std::span<const FonBuffer* const> fons,
                      std::string_view datePicture, int currentYear, const RescuePlaces& places) {
  const std::string fonName(fon.fullName.View());
  const std::string shown = EscapeForDisplay(fonName);
  BuildFonImage(fon, datePicture, currentYear, g_image);
  Attempt beside = TryNames(files, fons, [&](int n) { return RescueName(fonName, n); });
  if (beside.failure.empty())
    return "drx: unsaved changes to " + shown + " kept in " + EscapeForDisplay(beside.name) + "\n";
  std::string tried = beside.failure;
  // The host path gives the hash one spelling of the file. FindRescues falls back to the .FON name
  // in the same way when it is empty; the two must stay alike, or rescues would be written but not
  // found.
  const std::string hostPath = files.HostPathOf(fonName);
  for (const std::string& folder : places.folders) {
    // A folder that fails this check gets no file; the reason joins the list and the next folder
    // is tried.
    if (const IoStatus status = files.PrivateFolder(folder); status != 0) {
      tried += "; " + EscapeForDisplay(FolderJoin(folder, "")) +
               " is no private folder of this user's (" + Reason(status) + ")";
      continue;
    }
    const Attempt there = TryNames(files, fons, [&](int n) {
      return FallbackRescueName(folder, fonName, hostPath.empty() ? fonName : hostPath, n);
    });
    if (there.failure.empty())
      return "drx: unsaved changes to " + shown + " kept in " + EscapeForDisplay(there.name) +
             " (tried first: " + tried + ")\n";
    tried += "; " + there.failure;
  }
  return "drx: unsaved changes to " + shown + " lost: " + tried + "\n";
}

}  // namespace

// For KOLTER.FON, n = 0 gives KOLTER-SAVE.FON and n = 2 gives KOLTER-SAVE2.FON, in the same
// folder. Zero is never written out, and the matching in FindRescues relies on that.
std::string RescueName(std::string_view fonName, int n) {
  const NameParts parts = PartsOf(fonName);
  std::string name(fonName.substr(0, DirectoryPartLength(fonName)));
  name += parts.base + parts.save;
  if (n > 0) name += std::to_string(n);
  return name + "." + parts.ext;
}

// The state folder comes first, the temporary one last. A variable that is unset, empty or not an
// absolute path is ignored. With only HOME=/home/user set and user id 1000, the places are
// /home/user/.local/state/drx and /tmp/drx-1000. The second is always there, so the list is never
// empty.
RescuePlaces FallbackPlaces(DosFiles& files) {
  auto absolute = [&](std::string_view variable) -> std::string {
    const std::optional<std::string> value = files.GetEnv(variable);
    return value && !value->empty() && value->front() == '/' ? *value : std::string();
  };
  RescuePlaces places;
  std::string state = absolute("XDG_STATE_HOME");
  if (state.empty()) {
    const std::string home = absolute("HOME");
    if (!home.empty()) state = FolderJoin(home, ".local/state");
  }
  if (!state.empty()) places.folders.push_back(FolderJoin(state, "drx"));
  std::string tmp = absolute("TMPDIR");
  if (tmp.empty()) tmp = "/tmp";
  places.folders.push_back(FolderJoin(tmp, "drx-" + std::to_string(files.UserId())));
  return places;
}

void SetRescuePlaces(RescuePlaces places) { g_places = std::move(places); }

// One fallback folder takes rescues from many folders, so the hash keeps two files both called
// KOLTER.FON apart. The number stands before the hash: KOLTER-SAVE1-, 16 hex digits, then .FON.
std::string FallbackRescueName(std::string_view folder, std::string_view fonName,
                               std::string_view fonHostPath, int n) {
  const NameParts parts = PartsOf(fonName);
  std::string file = parts.base + parts.save;
  if (n > 0) file += std::to_string(n);
  file += "-" + HashText(fonHostPath) + "." + parts.ext;
  return FolderJoin(folder, file);
}

// Returns the matches beside the .FON first, then those of each fallback folder in order, whatever
// their age.
std::vector<std::string> FindRescues(DosFiles& files, std::string_view fonName,
                                     const RescuePlaces& places) {
  const NameParts parts = PartsOf(fonName);
  const std::string hostPath = files.HostPathOf(fonName);
  const std::string hash = HashText(hostPath.empty() ? fonName : hostPath);
  // <base><save>[n]<tail>, n a number without leading zeros, all without
  // regard to case as the names are found.
  auto matches = [&](const std::string& name, const std::string& tail) {
    const std::string head = UpCase437(parts.base + parts.save);
    const std::string upper = UpCase437(name), upperTail = UpCase437(tail);
    // The length test comes first: it keeps head and tail from overlapping and the subtraction
    // below from going under zero.
    if (upper.size() < head.size() + upperTail.size() || !upper.starts_with(head) ||
        !upper.ends_with(upperTail))
      return false;
    // What is left between head and tail: nothing for KOLTER-SAVE.FON, 12 for KOLTER-SAVE12.FON.
    // KOLTER-SAVE01.FON and KOLTER-SAVEX.FON are turned down, as RescueName makes no such names.
    const std::string n = upper.substr(head.size(), upper.size() - head.size() - upperTail.size());
    return n.empty() ||
           (n.size() <= 3 && n[0] != '0' &&
            std::all_of(n.begin(), n.end(), [](char c) { return c >= '0' && c <= '9'; }));
  };
  std::vector<std::string> found;
  auto look = [&](std::string_view folder, const std::string& tail, bool dosFolder) {
    std::vector<std::string> names;
    // A folder that cannot be listed, such as a fallback folder not made yet, adds nothing and is
    // no error.
    if (files.ListFolder(folder, &names) != 0) return;
    // Sorted, so that the result does not hang on the order in which the host lists a folder.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names)
      if (matches(name, tail))
        found.push_back(dosFolder ? std::string(folder) + name : FolderJoin(folder, name));
  };
  look(fonName.substr(0, DirectoryPartLength(fonName)), "." + parts.ext, true);
  for (const std::string& folder : places.folders)
    look(folder, "-" + hash + "." + parts.ext, false);
  return found;
}

// Only changed directories are written, and one that fails does not keep the next from being
// tried. The whole list goes along with each, so no rescue takes the name of another loaded
// directory. Empty text means there was nothing to rescue.
std::string RescueDirectories(DosFiles& files, std::span<const FonBuffer* const> fons,
                              std::string_view datePicture, int currentYear,
                              const RescuePlaces& places) {
  std::string said;
  for (const FonBuffer* fon : fons)
    if (fon && fon->changed) said += RescueOne(files, *fon, fons, datePicture, currentYear, places);
  return said;
}

std::string RescueDirectories(DosFiles& files, std::span<const FonBuffer* const> fons,
                              std::string_view datePicture, int currentYear) {
  return RescueDirectories(files, fons, datePicture, currentYear, g_places);
}

namespace {

// A file's time as the user reads a clock: local time, to the minute.
std::string LocalTimeText(std::int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  char text[32] = "";
  // localtime gives null for a time it cannot convert; the text then stays empty.
  if (const std::tm* local = std::localtime(&t))
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", local);
  return text;
}

// Strictly later: nanoseconds decide only when the seconds are equal, and equal times give false
// both ways.
bool WrittenAfter(const FileInfo& a, const FileInfo& b) {
  return a.modifiedSec != b.modifiedSec ? a.modifiedSec > b.modifiedSec
                                        : a.modifiedNsec > b.modifiedNsec;
}

}  // namespace

// A null fonInfo means the .FON is not there, and then a rescue of any age counts. Otherwise only
// one written after the time given does. The result is empty when none qualifies.
std::optional<RescueNotice> FindRescueNotice(DosFiles& files, std::string_view fonName,
                                             const FileInfo* fonInfo, const RescuePlaces& places,
                                             bool offer) {
  const bool fonThere = fonInfo != nullptr;
  const FileInfo fon = fonThere ? *fonInfo : FileInfo{};
  const std::vector<std::string> rescues = FindRescues(files, fonName, places);
  // Points into rescues, which must not change from here on; the count of the others below tells
  // the newest by its address.
  const std::string* newest = nullptr;
  FileInfo newestInfo;
  for (const std::string& name : rescues) {
    FileInfo info;
    if (files.Probe(name, &info) != 0 || !info.regular) continue;
    // One the directory was saved after holds nothing newer than it.
    if (fonThere && !WrittenAfter(info, fon)) continue;
    // On equal times the one found first stays, so a rescue beside the .FON wins over one in a
    // fallback folder.
    if (!newest || WrittenAfter(info, newestInfo)) {
      newest = &name;
      newestInfo = info;
    }
  }
  if (!newest) return std::nullopt;

  // Where the others lie: a count for each folder, in the order found.
  const std::string_view fonFolder = fonName.substr(0, DirectoryPartLength(fonName));
  std::vector<std::pair<std::string, int>> folders;
  for (const std::string& name : rescues) {
    // Rescues older than the .FON were passed over above but are counted here.
    if (&name == newest) continue;
    const std::string folder = name.substr(0, DirectoryPartLength(name));
    auto at = std::find_if(folders.begin(), folders.end(),
                           [&](const auto& f) { return f.first == folder; });
    if (at == folders.end()) {
      folders.emplace_back(folder, 1);
    } else {
      ++at->second;
    }
  }
  const std::string fonShown = ShownFileName(fonName.substr(DirectoryPartLength(fonName)));
  std::string text = "is a rescue of " + fonShown + ": the changes DRX kept when it was ended " +
                     "without a save, written " + LocalTimeText(newestInfo.modifiedSec) + ", " +
                     (fonThere ? "after " + fonShown + " was last written."
                               : "and " + fonShown + " is not there.");
  if (!folders.empty()) {
    int others = 0;
    for (const auto& f : folders) others += f.second;
    text += " " + std::to_string(others) +
            (others == 1 ? " other rescue file lies" : " other rescue files lie");
    bool first = true;
    for (const auto& [folder, count] : folders) {
      text += first ? " " : ", ";
      first = false;
      // The count for each folder is given only when there are several: two beside the .FON and
      // one elsewhere read as 3 in all, then 2 beside it and 1 in the other folder. With one
      // folder the total already says it.
      if (folders.size() > 1) text += std::to_string(count) + " ";
      text += folder == fonFolder ? std::string("beside it") : "in " + ShownFileName(folder);
    }
    text += ".";
  }
  if (offer) {
    text += " Load it as the second directory? [Y/N/Esc]";
  } else {
    text += fonThere ? " To look at it, load it with L (Load new .FON)."
                     : " Load it by its name to go on with it.";
  }
  RescueNotice notice;
  // The name as found, which the caller can load; the lines hold only its form for display.
  notice.newest = *newest;
  notice.lines.push_back(ShownFileName(*newest));
  for (std::string& line : WrapNotice(text)) notice.lines.push_back(std::move(line));
  // Put on after the wrapping, to the line that ends the question. The name was added first, so
  // there is always a last line.
  if (offer) notice.lines.back() += ' ';
  return notice;
}

std::optional<RescueNotice> FindRescueNotice(DosFiles& files, std::string_view fonName,
                                             const FileInfo* fon, bool offer) {
  return FindRescueNotice(files, fonName, fon, g_places, offer);
}

// The heap's own structure is checked before it is asked about single blocks. Each directory must
// then be a live block of full FonBuffer size, since RescueDirectories reads the buffers without a
// check of its own. Empty slots pass.
bool HeapSound(const Heap& heap, std::span<const FonBuffer* const> fons) {
  if (!heap.CheckConsistent()) return false;
  return std::all_of(fons.begin(), fons.end(), [&](const FonBuffer* f) {
    return !f || heap.IsLiveBlock(f, sizeof(FonBuffer));
  });
}

}  // namespace drx
