/*
 * Wraps fcntl's open-file-description lock commands on a one-byte range at an absolute offset.
 * TryLockByte and UnlockByte use the non-waiting F_OFD_SETLK, and WaitLockByte uses the blocking
 * F_OFD_SETLKW, each through RetryInterrupted.
 */
#include "platform/byte_lock.h"

#include <fcntl.h>

#include <cerrno>

#include "platform/retry_interrupted.h"

namespace platform {
namespace {

struct flock ByteRange(int64_t offset, short type) {
  struct flock range = {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = static_cast<off_t>(offset);
  range.l_len = 1;
  range.l_pid = 0;  // required for open-file-description locks
  return range;
}

short LockType(ByteLockKind kind) { return kind == ByteLockKind::kShared ? F_RDLCK : F_WRLCK; }

bool Apply(int fd, int command, struct flock range) {
  return RetryInterrupted([&] { return ::fcntl(fd, command, &range); }) == 0;
}

}  // namespace

bool TryLockByte(int fd, int64_t offset, ByteLockKind kind) {
  return Apply(fd, F_OFD_SETLK, ByteRange(offset, LockType(kind)));
}

bool WaitLockByte(int fd, int64_t offset, ByteLockKind kind) {
  return Apply(fd, F_OFD_SETLKW, ByteRange(offset, LockType(kind)));
}

// The result is dropped, because unlocking a byte that this description does not hold is not an
// error.
void UnlockByte(int fd, int64_t offset) { Apply(fd, F_OFD_SETLK, ByteRange(offset, F_UNLCK)); }

bool ByteLockedElsewhere(int fd, int64_t offset) {
  // An exclusive lock conflicts with every lock of another description, and never with
  // this description's own.
  struct flock range = ByteRange(offset, F_WRLCK);
  if (::fcntl(fd, F_OFD_GETLK, &range) != 0) return true;
  // F_OFD_GETLK rewrote range to describe a conflicting lock, or set l_type to F_UNLCK when
  // nothing would block the probe.
  return range.l_type != F_UNLCK;
}

}  // namespace platform
