/*
 * Answers file calls either from the wrapped DosFiles or with a chosen errno turned into a status,
 * and logs the outcome either way. Take decides whether a fault fires, Note writes the log entry
 * and runs afterCall, and Pass joins the two around the inner call. Calls with outputs to settle
 * on a fault, such as Open, Read and FreeSpace, spell out the same steps themselves. open_ ties
 * handles to names: Open, Create, CreateNew and Lock add entries, Close and Unlock drop them, and
 * handle calls look their name up there for fault filters and the log.
 */
#include "support/faulty_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "base/cp437.h"
#include "host/errno_status.h"

namespace drx {

namespace {

bool EndsWithFolded(std::string_view name, std::string_view suffix) {
  // The subtraction below is unsigned and would wrap for a suffix longer than the name.
  if (suffix.size() > name.size()) return false;
  return UpCase437(name.substr(name.size() - suffix.size())) == UpCase437(suffix);
}

// The steps that change the disk report EIO as a write fault, the rest as a
// read fault.
bool Writes(FileOp op) {
  // An op missing from this list counts as a read fault through the default, so a new op that
  // changes the disk has to be added here.
  switch (op) {
    case FileOp::Create:
    case FileOp::CreateNew:
    case FileOp::Write:
    case FileOp::Sync:
    case FileOp::Close:
    case FileOp::SetAttr:
    case FileOp::Erase:
    case FileOp::Rename:
    case FileOp::SyncDir:
    case FileOp::Replace:
    case FileOp::Link:
    case FileOp::SetOwner:
    case FileOp::SetMode:
    case FileOp::PrivateFolder: return true;
    default: return false;
  }
}

IoStatus StatusFor(FileOp op, int err) {
  if (op == FileOp::Read || op == FileOp::Write) return TransferStatusFromErrno(err, Writes(op));
  return IoStatusFromErrno(err, Writes(op));
}

}  // namespace

const char* FileOpName(FileOp op) {
  switch (op) {
    case FileOp::Probe: return "Probe";
    case FileOp::Open: return "Open";
    case FileOp::Create: return "Create";
    case FileOp::Read: return "Read";
    case FileOp::Write: return "Write";
    case FileOp::Seek: return "Seek";
    case FileOp::Sync: return "Sync";
    case FileOp::Close: return "Close";
    case FileOp::GetAttr: return "GetAttr";
    case FileOp::SetAttr: return "SetAttr";
    case FileOp::Erase: return "Erase";
    case FileOp::Rename: return "Rename";
    case FileOp::FreeSpace: return "FreeSpace";
    case FileOp::SyncDir: return "SyncDir";
    case FileOp::CreateNew: return "CreateNew";
    case FileOp::Lock: return "Lock";
    case FileOp::Unlock: return "Unlock";
    case FileOp::Replace: return "Replace";
    case FileOp::Link: return "Link";
    case FileOp::SetOwner: return "SetOwner";
    case FileOp::SetMode: return "SetMode";
    case FileOp::PrivateFolder: return "PrivateFolder";
    case FileOp::ListFolder: return "ListFolder";
  }
  return "?";
}

FaultyDosFiles::FaultyDosFiles(DosFiles& inner) : inner_(inner) {}

void FaultyDosFiles::FailCall(FileOp op, int err, int nth, std::string nameSuffix) {
  // Take fires when the count falls to exactly 0, so nth is raised to at least 1: a 0 would become
  // -1 on the first match and never fire.
  faults_.push_back({op, err, std::max(nth, 1), std::move(nameSuffix)});
}

void FaultyDosFiles::ShortTransfer(FileOp op, std::size_t bytes) {
  // Ops other than Read and Write change nothing. A limit of 0 is still a limit: the inner layer
  // is then asked for 0 bytes.
  if (op == FileOp::Read) shortRead_ = bytes;
  if (op == FileOp::Write) shortWrite_ = bytes;
}

void FaultyDosFiles::SetFreeSpace(std::int64_t bytes) { freeSpace_ = bytes; }

void FaultyDosFiles::ClearFaults() {
  // Only the arranged behaviour goes; log, open_ and afterCall stay, so CountCalls still counts
  // earlier calls and open handles keep their names.
  faults_.clear();
  shortRead_.reset();
  shortWrite_.reset();
  freeSpace_.reset();
}

int FaultyDosFiles::CountCalls(FileOp op) const {
  return static_cast<int>(
      std::count_if(log.begin(), log.end(), [op](const Call& c) { return c.op == op; }));
}

IoStatus FaultyDosFiles::Note(FileOp op, std::string name, IoStatus status, FileHandle h) {
  log.push_back({op, std::move(name), status, h >= 0 ? std::string(NameOf(h)) : std::string()});
  // The hook runs last, with the entry already in log, so a throw from it leaves the call on
  // record. Its argument refers into log and is good only until log grows.
  if (afterCall) afterCall(log.back());
  return status;
}

std::int64_t FaultyDosFiles::HeldByErasedFiles() const {
  std::int64_t held = 0;
  for (const auto& [handle, name] : open_) {
    struct stat st;
    // A link count of 0 on a descriptor that fstat still accepts means that no name is left but
    // the data is kept. An erased file 4096 bytes long adds 4096; one with another hard link adds
    // nothing.
    if (fstat(handle, &st) == 0 && st.st_nlink == 0) held += static_cast<std::int64_t>(st.st_size);
  }
  return held;
}

void FaultyDosFiles::Track(FileHandle h, std::string_view name) {
  // The system reuses descriptor numbers and NameOf takes the first match, so an old entry for h
  // must go before the new one is added.
  std::erase_if(open_, [h](const auto& entry) { return entry.first == h; });
  open_.emplace_back(h, std::string(name));
}

// The view points into open_ and lasts only until that changes. An unknown handle gives an empty
// name, which no non-empty suffix filter matches.
std::string_view FaultyDosFiles::NameOf(FileHandle h) const {
  for (const auto& [handle, name] : open_) {
    if (handle == h) return name;
  }
  return {};
}

bool FaultyDosFiles::Take(FileOp op, std::string_view name, int* err) {
  bool fire = false;
  for (auto it = faults_.begin(); it != faults_.end();) {
    // The decrement stands last so that only calls matching op and suffix are counted. With nth 2,
    // the first match takes remaining from 2 to 1 and passes; the second takes it to 0 and fires.
    if (it->op == op && (it->suffix.empty() || EndsWithFolded(name, it->suffix)) &&
        --it->remaining == 0) {
      // The loop goes on after a hit, so other faults count this call as well. If several fire at
      // once, the earliest chosen gives the errno and all of them are used up.
      if (!fire) *err = it->err;
      fire = true;
      it = faults_.erase(it);
    } else {
      ++it;
    }
  }
  return fire;
}

IoStatus FaultyDosFiles::Pass(FileOp op, std::string_view faultName, std::string logName,
                              const std::function<IoStatus()>& inner, FileHandle h) {
  int err = 0;
  // On a fault the inner call is not made, so the caller's output arguments stay as they were.
  const IoStatus st = Take(op, faultName, &err) ? StatusFor(op, err) : inner();
  return Note(op, std::move(logName), st, h);
}

IoStatus FaultyDosFiles::Probe(std::string_view name, FileInfo* info) {
  return Pass(FileOp::Probe, name, std::string(name), [&] { return inner_.Probe(name, info); });
}

IoStatus FaultyDosFiles::Open(std::string_view name, FileMode mode, FileHandle* handle) {
  int err = 0;
  IoStatus st;
  if (Take(FileOp::Open, name, &err)) {
    *handle = -1;
    st = StatusFor(FileOp::Open, err);
  } else {
    st = inner_.Open(name, mode, handle);
    // Tracked only on success, when *handle is a live descriptor.
    if (st == 0) Track(*handle, name);
  }
  return Note(FileOp::Open, std::string(name), st);
}

IoStatus FaultyDosFiles::Create(std::string_view name, FileHandle* handle) {
  int err = 0;
  IoStatus st;
  if (Take(FileOp::Create, name, &err)) {
    *handle = -1;
    st = StatusFor(FileOp::Create, err);
  } else {
    st = inner_.Create(name, handle);
    if (st == 0) Track(*handle, name);
  }
  return Note(FileOp::Create, std::string(name), st);
}

IoStatus FaultyDosFiles::CreateNew(std::string_view name, FileHandle* handle) {
  int err = 0;
  IoStatus st;
  if (Take(FileOp::CreateNew, name, &err)) {
    *handle = -1;
    st = StatusFor(FileOp::CreateNew, err);
  } else {
    st = inner_.CreateNew(name, handle);
    if (st == 0) Track(*handle, name);
  }
  return Note(FileOp::CreateNew, std::string(name), st);
}

IoStatus FaultyDosFiles::Read(FileHandle h, void* dest, std::size_t bytes, std::size_t* done) {
  int err = 0;
  IoStatus st;
  if (Take(FileOp::Read, NameOf(h), &err)) {
    if (done) *done = 0;
    st = StatusFor(FileOp::Read, err);
  } else {
    // The limit cuts the request, not the result: asked for 512 with a limit of 100, the inner
    // layer is asked for 100 and its own status and count go back.
    st = inner_.Read(h, dest, shortRead_ ? std::min(bytes, *shortRead_) : bytes, done);
  }
  return Note(FileOp::Read, {}, st, h);
}

IoStatus FaultyDosFiles::Write(FileHandle h, const void* src, std::size_t bytes,
                               std::size_t* done) {
  int err = 0;
  IoStatus st;
  // A chosen fault wins over a short transfer: the inner layer is not asked to write and the count
  // is 0.
  if (Take(FileOp::Write, NameOf(h), &err)) {
    if (done) *done = 0;
    st = StatusFor(FileOp::Write, err);
  } else {
    st = inner_.Write(h, src, shortWrite_ ? std::min(bytes, *shortWrite_) : bytes, done);
  }
  return Note(FileOp::Write, {}, st, h);
}

IoStatus FaultyDosFiles::Seek(FileHandle h, std::int64_t offset) {
  return Pass(
      FileOp::Seek, NameOf(h), {}, [&] { return inner_.Seek(h, offset); }, h);
}

IoStatus FaultyDosFiles::Sync(FileHandle h) {
  return Pass(
      FileOp::Sync, NameOf(h), {}, [&] { return inner_.Sync(h); }, h);
}

IoStatus FaultyDosFiles::Close(FileHandle h) {
  int err = 0;
  // A failed close still gives the descriptor up, as close(2) does.
  IoStatus st = inner_.Close(h);
  // The filter needs the handle's name, so this comes before the entry leaves open_.
  if (Take(FileOp::Close, NameOf(h), &err)) st = StatusFor(FileOp::Close, err);
  // A copy, because the erase below destroys the string that NameOf views. Note would look the
  // name up too late, so the entry is logged by hand.
  const std::string name(NameOf(h));
  std::erase_if(open_, [h](const auto& entry) { return entry.first == h; });
  log.push_back({FileOp::Close, {}, st, name});
  if (afterCall) afterCall(log.back());
  return st;
}

IoStatus FaultyDosFiles::GetAttr(std::string_view name, FileAttr* attr) {
  return Pass(FileOp::GetAttr, name, std::string(name), [&] { return inner_.GetAttr(name, attr); });
}

IoStatus FaultyDosFiles::SetAttr(std::string_view name, FileAttr attr) {
  return Pass(FileOp::SetAttr, name, std::string(name), [&] { return inner_.SetAttr(name, attr); });
}

IoStatus FaultyDosFiles::Erase(std::string_view name) {
  return Pass(FileOp::Erase, name, std::string(name), [&] { return inner_.Erase(name); });
}

IoStatus FaultyDosFiles::Rename(std::string_view from, std::string_view to) {
  // The fault filter and the log go by the old name: from "A.TMP" to "A.FON", the suffix ".TMP"
  // matches and ".FON" does not.
  return Pass(FileOp::Rename, from, std::string(from), [&] { return inner_.Rename(from, to); });
}

IoStatus FaultyDosFiles::FreeSpace(std::string_view name, std::int64_t* bytes) {
  int err = 0;
  IoStatus st;
  // A fault from FailCall comes first, then the figure from SetFreeSpace, then the inner layer's
  // answer. A figure of 0 is reported with status 0; -1 gives EIO.
  if (Take(FileOp::FreeSpace, name, &err)) {
    *bytes = 0;
    st = StatusFor(FileOp::FreeSpace, err);
  } else if (freeSpace_) {
    if (*freeSpace_ < 0) {
      *bytes = 0;
      st = StatusFor(FileOp::FreeSpace, EIO);
    } else {
      *bytes = *freeSpace_;
      st = 0;
    }
  } else {
    st = inner_.FreeSpace(name, bytes);
  }
  return Note(FileOp::FreeSpace, std::string(name), st);
}

IoStatus FaultyDosFiles::SyncDir(std::string_view name) {
  return Pass(FileOp::SyncDir, name, std::string(name), [&] { return inner_.SyncDir(name); });
}

IoStatus FaultyDosFiles::Lock(std::string_view name, FileHandle* handle, bool* heldElsewhere) {
  int err = 0;
  IoStatus st;
  if (Take(FileOp::Lock, name, &err)) {
    *handle = -1;
    *heldElsewhere = false;
    st = StatusFor(FileOp::Lock, err);
  } else {
    st = inner_.Lock(name, handle, heldElsewhere);
    // Status 0 alone is not enough: a negative handle must not enter open_.
    if (st == 0 && *handle >= 0) Track(*handle, name);
  }
  return Note(FileOp::Lock, std::string(name), st);
}

void FaultyDosFiles::Unlock(FileHandle handle) {
  // Take is not consulted: an unlock has no status to return, so a fault chosen for it stays
  // waiting.
  inner_.Unlock(handle);
  std::erase_if(open_, [handle](const auto& entry) { return entry.first == handle; });
  Note(FileOp::Unlock, {}, 0);
}

IoStatus FaultyDosFiles::Replace(std::string_view from, std::string_view to) {
  return Pass(FileOp::Replace, from, std::string(from), [&] { return inner_.Replace(from, to); });
}

IoStatus FaultyDosFiles::Link(std::string_view existing, std::string_view newName) {
  return Pass(FileOp::Link, existing, std::string(existing),
              [&] { return inner_.Link(existing, newName); });
}

IoStatus FaultyDosFiles::SetOwner(FileHandle h, std::int64_t owner, std::int64_t group) {
  return Pass(
      FileOp::SetOwner, NameOf(h), {}, [&] { return inner_.SetOwner(h, owner, group); }, h);
}

IoStatus FaultyDosFiles::SetMode(FileHandle h, unsigned mode) {
  return Pass(
      FileOp::SetMode, NameOf(h), {}, [&] { return inner_.SetMode(h, mode); }, h);
}

IoStatus FaultyDosFiles::PrivateFolder(std::string_view path) {
  return Pass(FileOp::PrivateFolder, path, std::string(path),
              [&] { return inner_.PrivateFolder(path); });
}

IoStatus FaultyDosFiles::ListFolder(std::string_view folder, std::vector<std::string>* names) {
  return Pass(FileOp::ListFolder, folder, std::string(folder),
              [&] { return inner_.ListFolder(folder, names); });
}

// This and the three queries below have no FileOp, so they cannot be made to fail and leave no log
// entry.
std::string FaultyDosFiles::HostPathOf(std::string_view name) { return inner_.HostPathOf(name); }

std::uint32_t FaultyDosFiles::UserId() { return inner_.UserId(); }

std::optional<std::string> FaultyDosFiles::GetEnv(std::string_view name) {
  return inner_.GetEnv(name);
}

std::string FaultyDosFiles::ProgramDir() { return inner_.ProgramDir(); }

}  // namespace drx
