// LoadDirectory: find the .FON, check it, read it and lay out its entries.
#include <algorithm>
#include <cstring>

#include "base/cp437.h"
#include "base/dos_names.h"
#include "directory/blank_line.h"
#include "directory/disk_file.h"
#include "directory/fon_names.h"
#include "directory/load.h"
#include "directory/record_conversion.h"
#include "files/guarded_files.h"

namespace drx {

namespace {

constexpr int kDisplayNameLength = 64;

// Two names of one file (a relative and an absolute name, a link) are the
// same directory as surely as two equal names are.
bool SameFile(const FonBuffer& other, std::string_view name, const FileInfo& identity) {
  if (other.fullName.View() == name) return true;
  return other.fileInode != 0 && identity.inode == other.fileInode &&
         identity.device == other.fileDevice;
}

}  // namespace

std::string ForceFonExtension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  const bool hasExtension =
      dot != std::string_view::npos &&
      std::none_of(name.begin() + static_cast<std::ptrdiff_t>(dot), name.end(), IsSeparator);
  const std::string_view base = hasExtension ? name.substr(0, dot) : name;
  if (hasExtension && UpCase437(name.substr(dot + 1)) == "FON") return std::string(name);
  // A name spelt all in small letters gets its extension so too, so that
  // "mylist" means mylist.fon where MYLIST.FON is there as well.
  const bool small = SpeltInSmallLetters(base.substr(DirectoryPartLength(base)));
  return std::string(base) + (small ? ".fon" : ".FON");
}

std::string MakeDisplayName(std::string_view fullName) {
  const std::size_t length = fullName.size();
  if (length <= kDisplayNameLength) {
    std::string shown(fullName);
    shown.resize(kDisplayNameLength, ' ');
    return shown;
  }
  std::string name(fullName);
  const auto firstSep = std::find_if(name.begin(), name.end(), IsSeparator);
  const std::size_t start =
      firstSep == name.end() ? 0 : static_cast<std::size_t>(firstSep - name.begin()) + 1;
  const auto lastSep = std::find_if(name.rbegin(), name.rend(), IsSeparator);
  std::size_t k = start;
  if (lastSep != name.rend()) {
    const std::size_t at = static_cast<std::size_t>(name.rend() - lastSep) - 1;
    if (at >= start) k = at;
  }
  for (int i = 0; i < 3 && k > start; ++i) name[--k] = '.';
  const std::size_t tail = length - k;
  if (tail > kDisplayNameLength) {
    // The file's own name is longer than the field: its end tells it apart.
    return "..." + name.substr(length - (kDisplayNameLength - 3));
  }
  return name.substr(0, kDisplayNameLength - tail) + name.substr(k);
}

std::string NameToLoad(FilesState& files, std::string_view givenName) {
  std::string name = ForceFonExtension(givenName);
  if (!FileExists(files, name) && DirectoryPartLength(name) == 0) {
    // Joined as a directory, even when it came without its separator.
    std::string dir = files.kolterDir;
    if (!dir.empty() && !IsSeparator(dir.back()) && dir.back() != ':') dir += '/';
    name = dir + name;
  }
  return name;
}

namespace {

// Finds the file and checks that it can be this directory; false with the
// message shown. name becomes the full name found, info its identity.
bool FindFileToLoad(const LoadContext& s, std::string_view givenName, const FonBuffer* other,
                    std::string& name, FileInfo& info) {
  name = NameToLoad(s.files, givenName);
  std::int32_t size = 0;
  // A whole directory's size means info holds its identity too. A name too
  // long to keep could not be saved under the name it was read from, so it
  // counts as not found.
  if (!LocateFile(s.files, "", name, size, &info) ||
      name.size() > decltype(FonBuffer::fullName)::Capacity()) {
    s.up.ShowMessage(Message::FonNotFound);
    return false;
  }
  if (size != kFonFileSize) {
    s.up.ShowMessage(Message::FonWrongSize);
    return false;
  }
  // Once another program has written the file since the other directory was
  // read, it is no longer that directory: the user may want it beside DRX's
  // copy, to Kopy from one to the other.
  if (other && SameFile(*other, name, info) &&
      CompareStamps(other->diskStamp, StampOf(info)) == DiskChange::None) {
    s.up.ShowMessage(Message::AlreadyLoaded);
    return false;
  }
  return true;
}

// Set while a load takes memory, and put back as it was however it ends.
struct LoadingFlag {
  bool& flag;
  const bool before;
  explicit LoadingFlag(bool& f) : flag(f), before(f) { flag = true; }
  ~LoadingFlag() { flag = before; }
  LoadingFlag(const LoadingFlag&) = delete;
  LoadingFlag& operator=(const LoadingFlag&) = delete;
};

// The slot a load fills and the buffer it reads into: a new one when no
// directory is current, else the current one, read aside first so that a
// failed read leaves it intact. Every failure leaves the slot as it was: a
// buffer made for this load is given back, a reused one still holds its
// directory.
class LoadTarget {
 public:
  LoadTarget(const LoadContext& s, bool intoFirstSlot)
      : s_(s),
        dirs_(s.dirs),
        intoFirst_(intoFirstSlot),
        slot_(intoFirstSlot ? dirs_.firstFon : dirs_.secondFon),
        slotBefore_(slot_) {}
  ~LoadTarget() { Done(); }
  LoadTarget(const LoadTarget&) = delete;
  LoadTarget& operator=(const LoadTarget&) = delete;

  // False with the message shown when there is no memory for it.
  bool Take() {
    if (!dirs_.currentFon) {
      created_ = HeapNew<FonBuffer>(s_.heap);  // value-initialised: all zero
      if (!created_) {
        if (dirs_.firstFon || dirs_.secondFon) {
          dirs_.currentFon = intoFirst_ ? dirs_.secondFon : dirs_.firstFon;
          s_.up.ShowMessage(Message::NotEnoughMemory);
        } else {
          s_.up.ShowMessage(Message::NoMemoryToOperate);  // ends the program
        }
        return false;
      }
      dirs_.currentFon = created_;
      BuildBlankLine(dirs_, s_.config);
    }
    slot_ = dirs_.currentFon;
    fileBlock_ = s_.heap.Allocate(kFileBlockSize);
    if (!fileBlock_) return Fail(Message::NotEnoughMemory);
    dest_ = reinterpret_cast<std::uint8_t*>(dirs_.currentFon->lines.data());
    if (!created_) {
      readBuffer_ = s_.heap.Allocate(kFonFileSize);
      if (!readBuffer_) return Fail(Message::NotEnoughMemory);
      dest_ = static_cast<std::uint8_t*>(readBuffer_);
    }
    return true;
  }
  // The memory the reading took goes back; the directory stays.
  void Done() {
    s_.heap.Release(readBuffer_);
    s_.heap.Release(fileBlock_);
    readBuffer_ = fileBlock_ = nullptr;
  }
  bool Fail(Message message) {
    Done();
    if (created_) {
      HeapDelete(s_.heap, created_);
      created_ = nullptr;
      slot_ = slotBefore_;
      dirs_.currentFon = intoFirst_ ? dirs_.secondFon : dirs_.firstFon;
    }
    s_.up.ShowMessage(message);
    return false;
  }
  FonBuffer& Fon() { return *dirs_.currentFon; }
  std::uint8_t* Dest() { return dest_; }

 private:
  const LoadContext& s_;
  DirectoryState& dirs_;
  const bool intoFirst_;
  FonBuffer*& slot_;
  FonBuffer* const slotBefore_;
  FonBuffer* created_ = nullptr;
  void* fileBlock_ = nullptr;
  void* readBuffer_ = nullptr;
  std::uint8_t* dest_ = nullptr;
};

// The directory's state made that of a directory just read from name.
void ResetDirectory(const LoadContext& s, FonBuffer& fon, const std::string& name, FileAttr attr) {
  DirectoryState& dirs = s.dirs;
  ReleaseBackups(s.heap, fon);
  fon.changed = false;
  fon.marksOn = false;
  fon.markStart = 0;
  fon.markEnd = 0;
  fon.lineColours.fill(s.colours[NormalColour]);
  fon.savedPage = fon.savedRow = fon.savedColumn = 1;
  fon.savedView = 0;
  dirs.currentPage = dirs.cursorRow = dirs.cursorColumn = 1;
  fon.fullName.Assign(name);
  // Shown in code page 437, though the name stays the host's.
  fon.displayName.Assign(MakeDisplayName(Utf8ToCp437Shown(name)));
  fon.fileAttr = attr;
}

// Takes the lock on the file loaded; true when another program holds one.
// The other directory's lock on this same file is DRX's own, not another
// program's: it steps aside while this one looks.
bool LockLoadedFile(const LoadContext& s, FonBuffer& fon, FonBuffer* other, const std::string& name,
                    const FileInfo& info) {
  const bool sharesFile = other && other->fileLock >= 0 && other->fileDevice == info.device &&
                          other->fileInode == info.inode;
  if (sharesFile) ReleaseFileLock(s.files.dos, other->fileLock);
  const bool inUseElsewhere = RelockFile(s.files.dos, fon.fileLock, name);
  if (sharesFile) RelockFile(s.files.dos, other->fileLock, name);
  return inUseElsewhere;
}

}  // namespace

std::string LeftoverNoticeFor(FilesState& files, std::string_view givenName) {
  return LeftoverNotice(files.dos, NameToLoad(files, givenName));
}

bool LoadDirectory(const LoadContext& s, std::string_view givenName, bool intoFirstSlot) {
  s.helpTopic = Topic::Loading;
  DirectoryState& dirs = s.dirs;
  FonBuffer* const other = dirs.currentFon == dirs.firstFon ? dirs.secondFon : dirs.firstFon;
  std::string name;
  FileInfo info;
  if (!FindFileToLoad(s, givenName, other, name, info)) return false;

  // From here on the load takes memory; a shortage may then be met from the
  // kept directory's backups too (see HeapShortageHandler).
  const LoadingFlag loading(dirs.loadingDirectory);
  LoadTarget target(s, intoFirstSlot);
  if (!target.Take()) return false;

  GuardedFile file;
  FileAttr attr = 0;
  IoStatus status = 0;
  if (!GuardedOpen(s.files, name, file, kFonFileSize, attr, status, false, Access::ReadOnly)) {
    s.files.ioErrorCode = status;
    return target.Fail(Message::FonOpenFailed);
  }
  std::uint8_t* const dest = target.Dest();
  std::size_t done = 0;
  if (!GuardedRead(s.files, file, dest, 1, done, status)) {  // a short read fails too (100)
    IoStatus closeStatus = 0;
    GuardedClose(s.files, file, attr, closeStatus);
    s.files.ioErrorCode = status;
    return target.Fail(Message::FonReadFailed);
  }

  FonBuffer& fon = target.Fon();
  ResetDirectory(s, fon, name, attr);
  fon.fileDevice = info.device;
  fon.fileInode = info.inode;
  // What the file holds, before the entries are laid out over it.
  fon.diskStamp = StampOf(info, std::span<const std::uint8_t>(dest, kFonFileSize));
  const bool inUseElsewhere = LockLoadedFile(s, fon, other, name, info);

  // Downwards, so that reading in place a line never covers a record not yet
  // converted.
  const std::string_view picture = s.config.dateFormat.View();
  for (int n = kEntries; n >= 1; --n) {
    FonRecord record;
    std::memcpy(record.bytes.data(), dest + (n - 1) * kFonRecordSize, kFonRecordSize);
    fon.Entry(n) = RecordToEntryLine(record, n, picture);
  }

  GuardedClose(s.files, file, attr, status);  // a failure here does not undo the load
  target.Done();
  // Only a warning: a lock left behind on a network file system must not
  // keep the user from the file.
  if (inUseElsewhere) s.up.ShowMessage(Message::FileInUse);
  return true;
}

bool LoadEmptyDirectory(const LoadContext& s, std::string_view name, bool intoFirstSlot) {
  s.helpTopic = Topic::Loading;
  DirectoryState& dirs = s.dirs;
  FonBuffer* const other = dirs.currentFon == dirs.firstFon ? dirs.secondFon : dirs.firstFon;
  if (name.size() > decltype(FonBuffer::fullName)::Capacity()) {
    s.up.ShowMessage(Message::FonNotFound);
    return false;
  }
  // Two new directories of one name would save over each other.
  if (other && other->fullName.View() == name) {
    s.up.ShowMessage(Message::AlreadyLoaded);
    return false;
  }
  const LoadingFlag loading(dirs.loadingDirectory);
  LoadTarget target(s, intoFirstSlot);
  if (!target.Take()) return false;
  FonBuffer& fon = target.Fon();
  // Its passwords are nobody else's business: the first save makes the
  // file readable by its owner alone.
  ResetDirectory(s, fon, std::string(name), AttrFromMode(0600));
  ReleaseFileLock(s.files.dos, fon.fileLock);
  fon.fileDevice = fon.fileInode = 0;
  fon.diskStamp = FileStamp{};  // no file: the first save asks nothing
  const FonRecord empty = EmptyFonRecord(s.config);
  const std::string_view picture = s.config.dateFormat.View();
  for (int n = 1; n <= kEntries; ++n) fon.Entry(n) = RecordToEntryLine(empty, n, picture);
  target.Done();
  return true;
}

}  // namespace drx
