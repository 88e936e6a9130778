#pragma once
// State of the file layer: the host's file services, the status of the
// latest step, and the folders the program's files are looked for in.
#include <cstdint>
#include <string>

#include "base/dos_files.h"

namespace drx {

struct FilesState {
  explicit FilesState(DosFiles& dos_) : dos(dos_) {}
  FilesState(const FilesState&) = delete;
  FilesState& operator=(const FilesState&) = delete;

  DosFiles& dos;

  // The IoStatus of the latest file step, until ReadIoStatus takes it.
  IoStatus pendingStatus = 0;
  // The copy of an IoStatus that the file messages show.
  std::uint16_t ioErrorCode = 0;

  // Folders in the host's spelling, as every name the file layer takes.
  std::string kolterEnvDir;  // KOLTER, one trailing separator removed
  std::string kolterDir;     // where KOLTER.EXE was found
};

}  // namespace drx
