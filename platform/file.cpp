#include "platform/file.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/error_text.h"
#include "platform/process.h"
#include "platform/retry_interrupted.h"

namespace platform {
namespace {

int OpenFlags(File::Mode mode) {
  switch (mode) {
    case File::Mode::CreateTruncate:
      return O_WRONLY | O_CREAT | O_TRUNC;
    case File::Mode::Read:
      return O_RDONLY;
    case File::Mode::ReadWrite:
      return O_RDWR;
  }
  return -1;
}

int OpenRetrying(const std::string& path, int flags, mode_t perms = 0666) {
  return RetryInterrupted([&] { return ::open(path.c_str(), flags | O_CLOEXEC, perms); });
}

// Opens a regular file only. A device, a FIFO or a directory named as a PPD or cache file
// could block the open or never end, so the open does not wait and the type is checked
// before the descriptor is handed out. O_NONBLOCK stays set: it has no effect on a regular
// file, and clearing it would cost two more system calls per open.
int OpenRegularFile(const std::string& path, int flags) {
  const int fd = OpenRetrying(path, flags | O_NONBLOCK);
  if (fd < 0) return -1;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

constexpr char kTempMarker[] = ".tmp-";

std::string BaseNameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The part after the process id in a temporary name: a counter keeps the names of one
// process apart.
std::string TempSuffix() {
  static std::atomic<uint32_t> counter{0};
  return std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
}

// Writes until all of `count` bytes went out; the bytes written, or -1 on failure.
int64_t WriteAll(int fd, const void* buffer, size_t count) {
  if (count > static_cast<size_t>(SSIZE_MAX)) count = SSIZE_MAX;
  const auto* bytes = static_cast<const char*>(buffer);
  size_t done = 0;
  while (done < count) {
    const ssize_t n = ::write(fd, bytes + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    done += static_cast<size_t>(n);
  }
  return static_cast<int64_t>(done);
}

// A new, empty temporary file of `besidePath`, open for writing as `fd`; errno says why
// when there is none. A name taken by an earlier process of the same id is skipped.
std::optional<std::string> CreateTempFile(const std::string& besidePath, int& fd) {
  if (!IsUsablePath(besidePath)) {
    errno = ENAMETOOLONG;
    return std::nullopt;
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string path = besidePath + kTempMarker + TempSuffix();
    if (!IsUsablePath(path)) {
      errno = ENAMETOOLONG;
      return std::nullopt;
    }
    fd = OpenRetrying(path, O_WRONLY | O_CREAT | O_EXCL);
    if (fd >= 0) return path;
    if (errno != EEXIST) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

File::~File() { Close(); }

File::File(File&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

bool File::Open(const std::string& path, Mode mode) {
  if (fd_ >= 0 || !IsUsablePath(path)) return false;
  const int flags = OpenFlags(mode);
  if (flags < 0) return false;
  const int fd = OpenRegularFile(path, flags);
  if (fd < 0) return false;
  fd_ = fd;
  return true;
}

void File::Close() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

// Fills the buffer until end of file, so that a short count always means the end.
int64_t File::Read(void* buffer, size_t count) {
  if (fd_ < 0 || (buffer == nullptr && count > 0)) return -1;
  if (count > static_cast<size_t>(SSIZE_MAX)) count = SSIZE_MAX;
  auto* bytes = static_cast<char*>(buffer);
  size_t done = 0;
  while (done < count) {
    const ssize_t n = ::read(fd_, bytes + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<int64_t>(done);
}

int64_t File::Write(const void* buffer, size_t count) {
  if (fd_ < 0 || (buffer == nullptr && count > 0)) return -1;
  return WriteAll(fd_, buffer, count);
}

bool File::Seek(uint64_t offset) {
  if (fd_ < 0 || offset > static_cast<uint64_t>(INT64_MAX)) return false;
  return ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) >= 0;
}

std::optional<uint64_t> File::Size() const {
  struct stat st;
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return std::nullopt;
  return static_cast<uint64_t>(st.st_size);
}

std::optional<int64_t> FileModifiedTime(const std::string& path) {
  struct stat st;
  if (!IsUsablePath(path) || ::stat(path.c_str(), &st) != 0) return std::nullopt;
  return static_cast<int64_t>(st.st_mtime);
}

std::optional<FileTime> FileModifiedTimeExact(const std::string& path) {
  struct stat st;
  if (!IsUsablePath(path) || ::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileTime{static_cast<int64_t>(st.st_mtim.tv_sec),
                  static_cast<int64_t>(st.st_mtim.tv_nsec)};
}

bool FileExists(const std::string& path) {
  struct stat st;
  return IsUsablePath(path) && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
  if (!IsUsablePath(path)) return std::nullopt;
  const int fd = OpenRegularFile(path, O_RDONLY);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> result;
  struct stat st;
  if (::fstat(fd, &st) == 0) {
    std::string content;
    content.reserve(static_cast<size_t>(st.st_size));
    char chunk[65536];
    for (;;) {
      const ssize_t n = ::read(fd, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) break;
      if (n == 0) {
        result = std::move(content);
        break;
      }
      content.append(chunk, static_cast<size_t>(n));
    }
  }
  ::close(fd);
  return result;
}

std::optional<std::string> CreateTempFileBeside(const std::string& besidePath) {
  int fd = -1;
  std::optional<std::string> path = CreateTempFile(besidePath, fd);
  if (path) ::close(fd);
  return path;
}

bool ReplaceFileContent(const std::string& target, const void* content, size_t size,
                        const FileTime* modifiedTime, std::string* whyNot) {
  int fd = -1;
  const std::optional<std::string> temporary = CreateTempFile(target, fd);
  if (!temporary) {
    if (whyNot) *whyNot = LastErrorText();
    return false;
  }
  // Readers see the old file or the whole new one, never a half-written one. There is no
  // sync before the rename: what this replaces is derived data that is rebuilt when it is
  // short or missing, and Linux file systems in their default modes write a file renamed
  // over another before the rename itself (ext4's auto_da_alloc, XFS, btrfs). A sync would
  // hold every caller on the disk, several milliseconds on a spinning one.
  errno = EINVAL;
  bool done = (size == 0 || content) && WriteAll(fd, content, size) == static_cast<int64_t>(size);
  if (done && modifiedTime) {
    const timespec times[2] = {
        {0, UTIME_OMIT},
        {static_cast<time_t>(modifiedTime->seconds), static_cast<long>(modifiedTime->nanoseconds)}};
    done = ::futimens(fd, times) == 0;
  }
  // A full disk may only show when the file is closed.
  done = ::close(fd) == 0 && done;
  done = done && ::rename(temporary->c_str(), target.c_str()) == 0;
  if (done) return true;
  const int error = errno;
  ::unlink(temporary->c_str());
  if (whyNot) *whyNot = ErrorText(error);
  return false;
}

std::optional<int> TempFileWriter(const std::string& target, const std::string& name) {
  const std::string prefix = BaseNameOf(target) + kTempMarker;
  if (!name.starts_with(prefix)) return std::nullopt;
  const char* const end = name.data() + name.size();
  const char* at = name.data() + prefix.size();
  int pid = 0;
  const auto [pidEnd, pidError] = std::from_chars(at, end, pid);
  if (pidError != std::errc() || pidEnd == at || pid <= 0 || pidEnd == end || *pidEnd != '-') {
    return std::nullopt;
  }
  at = pidEnd + 1;
  uint32_t counter = 0;
  const auto [counterEnd, counterError] = std::from_chars(at, end, counter);
  if (counterError != std::errc() || counterEnd == at || counterEnd != end) return std::nullopt;
  return pid;
}

int RemoveStaleTempFiles(const std::string& target) {
  if (!IsUsablePath(target)) return 0;
  const std::string directory = DirectoryOf(target);
  const std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(directory.c_str()), ::closedir);
  if (!listing) return 0;
  int removed = 0;
  while (const dirent* item = ::readdir(listing.get())) {
    const std::string name = item->d_name;
    const std::optional<int> writer = TempFileWriter(target, name);
    if (!writer || *writer == ::getpid() || ProcessRuns(*writer)) continue;
    if (::unlink((directory + "/" + name).c_str()) == 0) ++removed;
  }
  return removed;
}

bool RemoveFile(const std::string& path) {
  return IsUsablePath(path) && ::unlink(path.c_str()) == 0;
}

std::string CanonicalPath(const std::string& path) {
  if (!IsUsablePath(path)) return path;
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) == nullptr) return path;
  return resolved;
}

bool IsUsablePath(const std::string& path) {
  if (path.empty() || path.size() >= PATH_MAX) return false;
  size_t partLength = 0;
  for (const char c : path) {
    if (c == '\0') return false;
    if (c == '/') {
      partLength = 0;
    } else if (++partLength > NAME_MAX) {
      return false;
    }
  }
  return true;
}

std::string EscapeFileName(const std::string& name) {
  std::string escaped;
  escaped.reserve(name.size());
  for (const char c : name) {
    switch (c) {
      case '/':
        escaped += "%2F";
        break;
      case '%':
        escaped += "%25";
        break;
      case '\0':
        escaped += "%00";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

}  // namespace platform
