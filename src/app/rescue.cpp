#include "app/rescue.h"

#include <algorithm>
#include <array>

#include "base/cp437.h"
#include "base/dos_names.h"
#include "directory/directory.h"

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
  const std::string folded = UpCase437(name);
  return std::any_of(fons.begin(), fons.end(), [&](const FonBuffer* f) {
    return f && UpCase437(f->fullName.View()) == folded;
  });
}

std::string Reason(IoStatus status) { return "error " + std::to_string(status & 0xFFFFu); }

// Writes the image to a new file at name; 0, or why it failed (the file
// removed again).
IoStatus WriteNewFile(DosFiles& files, const std::string& name, FileHandle handle) {
  std::size_t done = 0;
  IoStatus status = files.Write(handle, g_image.data(), g_image.size(), &done);
  if (status == 0 && done != g_image.size()) status = kWriteFailed;
  if (status == 0) status = files.Sync(handle);
  const IoStatus closed = files.Close(handle);
  if (status == 0) status = closed;
  // Part of a directory would pass for a whole one at a glance.
  if (status != 0) files.Erase(name);
  return status;
}

std::string RescueOne(DosFiles& files, const FonBuffer& fon, std::span<const FonBuffer* const> fons,
                      std::string_view datePicture, int currentYear) {
  const std::string fonName(fon.fullName.View());
  BuildFonImage(fon, datePicture, currentYear, g_image);
  for (int n = 0; n < kRescueNames; ++n) {
    const std::string name = RescueName(fonName, n);
    if (NamesALoadedDirectory(name, fons)) continue;
    FileHandle handle = -1;
    IoStatus status = files.CreateNew(name, &handle);
    // Taken: a file, a link or a folder stands at the name already.
    if (status != 0 && files.Probe(name, nullptr) == 0) continue;
    if (status == 0) status = WriteNewFile(files, name, handle);
    if (status != 0)
      return "drx: unsaved changes to " + fonName + " lost: " + name + " cannot be written (" +
             Reason(status) + ")\n";
    // The new name is durable only once its directory is.
    files.SyncDir(name);
    return "drx: unsaved changes to " + fonName + " kept in " + name + "\n";
  }
  return "drx: unsaved changes to " + fonName + " lost: no free name for them beside it\n";
}

}  // namespace

std::string RescueName(std::string_view fonName, int n) {
  const std::size_t dirLength = DirectoryPartLength(fonName);
  const std::string_view file = fonName.substr(dirLength);
  const std::size_t dot = file.rfind('.');
  const std::string_view base = dot == std::string_view::npos ? file : file.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view() : file.substr(dot + 1);
  const bool small = SpeltInSmallLetters(ext.empty() ? base : ext);
  std::string name(fonName.substr(0, dirLength));
  name += base;
  name += small ? "-save" : "-SAVE";
  if (n > 0) name += std::to_string(n);
  name += '.';
  if (ext.empty()) ext = small ? "fon" : "FON";
  name += ext;
  return name;
}

std::string RescueDirectories(DosFiles& files, std::span<const FonBuffer* const> fons,
                              std::string_view datePicture, int currentYear) {
  std::string said;
  for (const FonBuffer* fon : fons)
    if (fon && fon->changed) said += RescueOne(files, *fon, fons, datePicture, currentYear);
  return said;
}

bool HeapSound(const Heap& heap, std::span<const FonBuffer* const> fons) {
  if (!heap.CheckConsistent()) return false;
  return std::all_of(fons.begin(), fons.end(), [&](const FonBuffer* f) {
    return !f || heap.IsLiveBlock(f, sizeof(FonBuffer));
  });
}

}  // namespace drx
