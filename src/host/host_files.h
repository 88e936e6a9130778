#pragma once
// The DOS file services on the Linux host: names found case-insensitively,
// permission bits for attributes, errno folded into IoStatus.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/dos_files.h"
#include "host/host_process.h"

namespace drx {

// Relative names resolve against the process's current folder, and the
// environment and the program's folder are the process's: main takes them
// from the real process, a test gives a folder of its own.
class HostDosFiles : public DosFiles {
 public:
  explicit HostDosFiles(HostProcess process);
  // The locks still held go with the file layer.
  ~HostDosFiles() override;
  HostDosFiles(const HostDosFiles&) = delete;
  HostDosFiles& operator=(const HostDosFiles&) = delete;
  // Made anew in place of another: its own locks go, the other's come over.
  HostDosFiles& operator=(HostDosFiles&& other) noexcept;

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
  HostProcess process_;
  std::vector<int> locks_;  // the descriptors that hold the locks
};

}  // namespace drx
