// Files and file times over POSIX. Windows sharing flags have no equivalent here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace platform {

class File {
 public:
  enum class Mode {
    CreateTruncate,  // write, always create
    Read,            // read, open existing
    ReadWrite,       // read and write, open existing
  };

  File() = default;
  ~File();  // closes
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;

  bool Open(const std::string& path, Mode mode);  // false when already open or on failure
  void Close();
  bool IsOpen() const { return fd_ >= 0; }

  // Bytes read (0 at end of file), or -1 on failure. Retries interrupted calls.
  int64_t Read(void* buffer, size_t count);
  // Bytes written, or -1 on failure.
  int64_t Write(const void* buffer, size_t count);
  // Absolute offset from the start of the file.
  bool Seek(uint64_t offset);
  std::optional<uint64_t> Size() const;

 private:
  int fd_ = -1;
};

// Modification time in seconds (st_mtime), or nullopt when the file does not exist.
std::optional<int64_t> FileModifiedTime(const std::string& path);
// True for an existing file that is not a directory.
bool FileExists(const std::string& path);
// Reads a whole file; nullopt when it cannot be read.
std::optional<std::string> ReadWholeFile(const std::string& path);
// Atomically replaces the file `target` with one holding `size` bytes of `content`: they
// are written to a new file beside it, which then takes its name. False, leaving `target`
// as it was and no new file behind, when any step fails.
bool ReplaceFileContent(const std::string& target, const void* content, size_t size);
// A new, empty, uniquely named file in the directory of `besidePath`; its path, or nullopt.
std::optional<std::string> CreateTempFileBeside(const std::string& besidePath);
bool RemoveFile(const std::string& path);
// The canonical absolute path of an existing file; the given path when it does not exist.
std::string CanonicalPath(const std::string& path);

// True when `path` can be handed to the system as it stands: not empty, no NUL, shorter
// than PATH_MAX and no part longer than NAME_MAX. Paths that fail are refused, never cut.
bool IsUsablePath(const std::string& path);
// `name` made fit for one path part: '/' becomes "%2F" and '%' becomes "%25", so distinct
// names stay distinct. NUL becomes "%00".
std::string EscapeFileName(const std::string& name);

}  // namespace platform
