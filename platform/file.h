// Files and file times over POSIX. Windows sharing flags have no equivalent here.
#pragma once

#include <compare>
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

// A modification time as finely as the file system keeps it.
struct FileTime {
  int64_t seconds = 0;
  int64_t nanoseconds = 0;  // 0 to 999999999
  friend auto operator<=>(const FileTime&, const FileTime&) = default;
};
// The full modification time, or nullopt when the file does not exist.
std::optional<FileTime> FileModifiedTimeExact(const std::string& path);
// True for an existing file that is not a directory.
bool FileExists(const std::string& path);
// Reads a whole file; nullopt when it cannot be read.
std::optional<std::string> ReadWholeFile(const std::string& path);
// Atomically replaces the file `target` with one holding `size` bytes of `content`: they
// are written to a temporary file beside it (see CreateTempFileBeside), which then takes
// its name. With `modifiedTime` the new file carries that modification time instead of the
// time of the write. False, leaving `target` as it was and no new file behind, when any
// step fails; `whyNot` (if given) then gets the system's text for the failure.
bool ReplaceFileContent(const std::string& target, const void* content, size_t size,
                        const FileTime* modifiedTime = nullptr, std::string* whyNot = nullptr);
// A new, empty file named "<besidePath>.tmp-<pid>-<n>": recognisable as a temporary of
// `besidePath` and of the process that made it. Its path, or nullopt.
std::optional<std::string> CreateTempFileBeside(const std::string& besidePath);
// The process id in the name of a temporary file of `target` (as CreateTempFileBeside
// makes them), or nullopt when `name` (the file's name, without directory) is none.
std::optional<int> TempFileWriter(const std::string& target, const std::string& name);
// Removes the temporary files of `target` whose writer process no longer runs, left by a
// writer killed before it could rename or remove them. A running writer's stay. Returns
// how many were removed.
int RemoveStaleTempFiles(const std::string& target);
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
