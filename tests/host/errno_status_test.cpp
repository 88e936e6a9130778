/*
 * Pins two translations of errno values into status numbers, one for calls in general and one for
 * a read or write that failed. Each test walks a table of rows, and the writing flag matters where
 * one errno, such as EIO, has a different result for each direction.
 */
#include "host/errno_status.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace drx {
namespace {

TEST(IoStatus, FromErrno) {
  struct Row {
    int err;
    bool writing;
    IoStatus want;
  } rows[] = {
      {0, false, 0},
      {ENOENT, false, 2},
      {ENOTDIR, false, 3},
      {EMFILE, false, 4},
      {ENFILE, true, 4},
      {EACCES, false, 5},
      {EPERM, true, 5},
      {EISDIR, false, 5},
      {EEXIST, true, 5},
      {EBADF, false, 6},
      {EXDEV, true, 17},
      {ENOSPC, true, 101},
      {ELOOP, false, 5},  // anything else
      {EROFS, true, 13 * 256 + 83},
      {ENOMEDIUM, false, 2 * 256 + 83},
      {ENXIO, false, 2 * 256 + 83},
      {ENODEV, true, 2 * 256 + 83},
      {EIO, false, 11 * 256 + 83},
      {EIO, true, 10 * 256 + 83},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(IoStatusFromErrno(r.err, r.writing), r.want)
        << "errno " << r.err << " writing " << r.writing;
  }
}

// EINVAL depends on the direction here: 100 for a read, and for a write 101, the number ENOSPC has
// too.
TEST(IoStatus, FromFailedTransfer) {
  struct Row {
    int err;
    bool writing;
    IoStatus want;
  } rows[] = {
      {EINVAL, false, 100},         {EINVAL, true, 101},
      {ENOSPC, true, 101},          {EBADF, false, 6},
      {EIO, false, 11 * 256 + 83},  {EIO, true, 10 * 256 + 83},
      {EROFS, true, 13 * 256 + 83},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(TransferStatusFromErrno(r.err, r.writing), r.want) << "errno " << r.err;
  }
}

}  // namespace
}  // namespace drx
