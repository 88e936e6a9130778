#pragma once
// errno folded into the 16-bit IoStatus the program reports.
#include "base/dos_files.h"

namespace drx {

// errno to IoStatus. writing tells a failed write from a failed read (EIO is a
// read fault, 11, or a write fault, 10, in the high byte).
IoStatus IoStatusFromErrno(int err, bool writing);
// The same for a failed read or write of data: ordinary errors become the
// file layer's 100 (read) or 101 (write); critical errors and a bad handle
// keep their own numbers.
IoStatus TransferStatusFromErrno(int err, bool writing);

}  // namespace drx
