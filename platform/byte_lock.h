// Locks on single bytes of an open file that belong to the open file description (Linux
// "OFD" locks): two opens of one file exclude each other even inside one process, a lock
// held is changed from exclusive to shared (or back) in one step, and the kernel drops the
// locks when the last descriptor of the description closes, also when its holder dies.
// The byte need not exist in the file.
#pragma once

#include <cstdint>

namespace platform {

enum class ByteLockKind { kShared, kExclusive };

// Takes (or converts to) a lock on byte `offset` of `fd` without waiting. False when another
// description holds a conflicting lock, or on failure; a lock already held then stays.
bool TryLockByte(int fd, int64_t offset, ByteLockKind kind);
// The same, waiting for conflicting locks to go. False on failure.
bool WaitLockByte(int fd, int64_t offset, ByteLockKind kind);
void UnlockByte(int fd, int64_t offset);
// True when another description holds any lock on the byte (its holder is alive). Also true
// when the question cannot be asked, so that a caller never counts a holder out by mistake.
bool ByteLockedElsewhere(int fd, int64_t offset);

}  // namespace platform
