#include "platform/shared_memory.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/byte_lock.h"
#include "platform/error_text.h"
#include "platform/own_file.h"
#include "platform/retry_interrupted.h"

namespace platform {
namespace {

// The lock bytes lie far beyond any contents: the holders' byte, then one byte per mark.
constexpr int64_t kHoldersByte = int64_t{1} << 40;
constexpr int64_t MarkByte(int mark) { return kHoldersByte + 1 + mark; }

// True while `path` still names the file open as `fd`: a last holder may have removed it
// between our open and our lock.
bool StillNamed(int fd, const std::string& path) {
  struct stat opened, named;
  return ::fstat(fd, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 &&
         opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

bool Resize(int fd, size_t size) {
  return RetryInterrupted([&] { return ::ftruncate(fd, static_cast<off_t>(size)); }) == 0;
}

}  // namespace

std::unique_ptr<SharedMemory> SharedMemory::Open(const std::string& path, size_t size,
                                                 std::string* why,
                                                 const std::function<void(void*)>& initialise) {
  std::string problem;
  const auto fail = [&](int fd, const std::string& text) -> std::unique_ptr<SharedMemory> {
    if (fd >= 0) ::close(fd);
    if (why != nullptr) *why = text;
    return nullptr;
  };
  if (size == 0 || static_cast<uint64_t>(size) >= static_cast<uint64_t>(kHoldersByte)) {
    return fail(-1, "a size of " + std::to_string(size) + " bytes cannot be shared");
  }
  // Each round either keeps the file or meets one that a last holder removed meanwhile; only
  // an opener racing ever more last holders goes round again and again.
  for (int round = 0; round < 1000; ++round) {
    const int fd = OpenOwnFile(path, &problem);
    if (fd < 0) return fail(-1, problem);
    const bool created = TryLockByte(fd, kHoldersByte, ByteLockKind::kExclusive);
    if (!created && !WaitLockByte(fd, kHoldersByte, ByteLockKind::kShared)) {
      return fail(fd, LastErrorText());
    }
    if (!StillNamed(fd, path)) {
      ::close(fd);
      continue;
    }
    if (created) {
      // Whatever a holder that died left in the file goes.
      if (!Resize(fd, 0) || !Resize(fd, size)) return fail(fd, LastErrorText());
    } else {
      struct stat st;
      if (::fstat(fd, &st) != 0) return fail(fd, LastErrorText());
      // Memory smaller than asked for would fault when touched past its end.
      if (static_cast<uint64_t>(st.st_size) < size) {
        return fail(fd, "its holders share " + std::to_string(st.st_size) + " bytes, not " +
                            std::to_string(size));
      }
    }
    void* data = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (data == MAP_FAILED) return fail(fd, LastErrorText());
    if (created) {
      if (initialise) initialise(data);
      // The conversion is one step: no other opener can take the file for its own meanwhile.
      if (!TryLockByte(fd, kHoldersByte, ByteLockKind::kShared)) {
        problem = LastErrorText();
        ::munmap(data, size);
        return fail(fd, problem);
      }
    }
    return std::unique_ptr<SharedMemory>(new SharedMemory(path, fd, data, size, created));
  }
  return fail(-1, "it was removed again and again while being opened");
}

SharedMemory::~SharedMemory() {
  ::munmap(data_, size_);
  // The exclusive lock, had at once, means no other holder: the file goes. Openers that
  // opened it meanwhile find it no longer named once they have their lock, and start anew.
  if (TryLockByte(fd_, kHoldersByte, ByteLockKind::kExclusive) && StillNamed(fd_, path_)) {
    ::unlink(path_.c_str());
  }
  ::close(fd_);
}

bool SharedMemory::ShowMark(int mark) {
  if (mark < 0 || mark >= kMarks) return false;
  return TryLockByte(fd_, MarkByte(mark), ByteLockKind::kShared);
}

void SharedMemory::HideMark(int mark) {
  if (mark >= 0 && mark < kMarks) UnlockByte(fd_, MarkByte(mark));
}

bool SharedMemory::MarkShownElsewhere(int mark) const {
  if (mark < 0 || mark >= kMarks) return false;
  return ByteLockedElsewhere(fd_, MarkByte(mark));
}

}  // namespace platform
