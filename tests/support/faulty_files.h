#pragma once
// A DosFiles that passes every call to another one, except the calls a test
// has chosen to fail, to transfer short, or to report a chosen free space.
// Tests also read its log of calls.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/dos_files.h"

namespace drx {

enum class FileOp {
  // clang-format off
  Probe, Open, Create, Read, Write, Seek, Sync, Close,
  GetAttr, SetAttr, Erase, Rename, FreeSpace, SyncDir, CreateNew, Lock, Unlock,
  Replace, Link, SetOwner, SetMode, PrivateFolder, ListFolder
  // clang-format on
};
const char* FileOpName(FileOp op);

class FaultyDosFiles : public DosFiles {
 public:
  explicit FaultyDosFiles(DosFiles& inner);

  // The nth call (1-based, counted from now) of op fails with errno err,
  // mapped to an IoStatus as the host would. A name filter, when not empty,
  // counts only calls whose (first) name ends with it, case-insensitively;
  // for the handle calls, the name the file was opened or created under.
  void FailCall(FileOp op, int err, int nth = 1, std::string nameSuffix = {});
  // Read or Write calls transfer at most `bytes` from now on (no error).
  void ShortTransfer(FileOp op, std::size_t bytes);
  // FreeSpace reports this figure (negative: the call fails with EIO).
  void SetFreeSpace(std::int64_t bytes);
  void ClearFaults();
  // The calls chosen to fail that have not failed yet.
  std::size_t FaultsWaiting() const { return faults_.size(); }

  struct Call {
    FileOp op;
    std::string name;  // first name argument, or "" for handle calls
    IoStatus status;
    std::string handleName = {};  // for handle calls: the name the file was opened under
  };
  std::vector<Call> log;
  int CountCalls(FileOp op) const;
  // Called after each call has been made and logged: a test looks at the
  // disk there, or throws to stop the program at that call as a kill would.
  std::function<void(const Call&)> afterCall;
  // The bytes that files erased while a handle of this layer (a lock's
  // included) keeps them open still take on the disk.
  std::int64_t HeldByErasedFiles() const;

  IoStatus Probe(std::string_view name, FileInfo* info) override;
  IoStatus Open(std::string_view name, FileMode mode, FileHandle* handle) override;
  IoStatus Create(std::string_view name, FileHandle* handle) override;
  IoStatus CreateNew(std::string_view name, FileHandle* handle) override;
  IoStatus Read(FileHandle h, void* dest, std::size_t bytes, std::size_t* done) override;
  IoStatus Write(FileHandle h, const void* src, std::size_t bytes, std::size_t* done) override;
  IoStatus Seek(FileHandle h, std::int64_t offset) override;
  IoStatus Sync(FileHandle h) override;
  IoStatus Close(FileHandle h) override;
  IoStatus GetAttr(std::string_view name, FileAttr* attr) override;
  IoStatus SetAttr(std::string_view name, FileAttr attr) override;
  IoStatus Erase(std::string_view name) override;
  IoStatus Rename(std::string_view from, std::string_view to) override;
  IoStatus Replace(std::string_view from, std::string_view to) override;
  IoStatus Link(std::string_view existing, std::string_view newName) override;
  IoStatus SetOwner(FileHandle h, std::int64_t owner, std::int64_t group) override;
  IoStatus SetMode(FileHandle h, unsigned mode) override;
  IoStatus FreeSpace(std::string_view name, std::int64_t* bytes) override;
  IoStatus SyncDir(std::string_view name) override;
  IoStatus Lock(std::string_view name, FileHandle* handle, bool* heldElsewhere) override;
  void Unlock(FileHandle handle) override;
  IoStatus PrivateFolder(std::string_view path) override;
  IoStatus ListFolder(std::string_view folder, std::vector<std::string>* names) override;
  std::string HostPathOf(std::string_view name) override;
  std::optional<std::string> GetEnv(std::string_view name) override;
  std::string ProgramDir() override;
  std::uint32_t UserId() override;

 private:
  struct Fault {
    FileOp op;
    int err;
    int remaining;  // calls still to let through before failing
    std::string suffix;
  };
  bool Take(FileOp op, std::string_view name, int* err);
  // The inner call, unless a fault chosen for op fires for faultName; logged
  // under logName either way.
  IoStatus Pass(FileOp op, std::string_view faultName, std::string logName,
                const std::function<IoStatus()>& inner, FileHandle h = -1);
  std::string_view NameOf(FileHandle h) const;
  void Track(FileHandle h, std::string_view name);
  IoStatus Note(FileOp op, std::string name, IoStatus status, FileHandle h = -1);
  DosFiles& inner_;
  std::vector<std::pair<FileHandle, std::string>> open_;  // handle -> name it was opened under
  std::vector<Fault> faults_;
  std::optional<std::size_t> shortRead_, shortWrite_;
  std::optional<std::int64_t> freeSpace_;
};

}  // namespace drx
