/*
 * One switch turns errno into a status for general calls; a second, for data transfers, defers to
 * it for device faults and bad handles.
 */
#include "host/errno_status.h"

#include <cerrno>

namespace drx {

namespace {

constexpr IoStatus Critical(IoStatus code) {
  // The code moves to the high byte: 13 becomes 0x0D00 before the low byte is merged in.
  return static_cast<IoStatus>((code << 8) | kCriticalFailLowByte);
}

}  // namespace

IoStatus IoStatusFromErrno(int err, bool writing) {
  switch (err) {
    case 0: return 0;
    case ENOENT: return 2;
    case ENOTDIR: return 3;
    case EMFILE:
    case ENFILE: return 4;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EEXIST: return 5;
    case EBADF: return 6;
    case EXDEV: return 17;
    case ENOSPC: return kWriteFailed;
    case EROFS: return Critical(13);
    case ENOMEDIUM:
    case ENXIO:
    case ENODEV: return Critical(2);
    case EIO: return Critical(writing ? 10 : 11);
    // Unlisted errors still give a nonzero status, so no failure reads as success.
    default: return 5;
  }
}

IoStatus TransferStatusFromErrno(int err, bool writing) {
  switch (err) {
    case 0: return 0;
    case EBADF:
    case EROFS:
    case ENOMEDIUM:
    case ENXIO:
    case ENODEV:
    case EIO: return IoStatusFromErrno(err, writing);
    // EACCES, 5 in the general mapping, lands here instead.
    default: return writing ? kWriteFailed : kReadFailed;
  }
}

}  // namespace drx
