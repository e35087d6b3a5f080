// A named piece of memory that the processes holding it share and whose life follows its
// holders, as a Windows named mapping's does: a file of this user (in the runtime
// directory), mapped shared. Every holder keeps a shared lock on the file; the opener that
// can take it exclusively without waiting is alone, so it is the creator and resets the
// contents before it turns its lock into a shared one. Memory left behind by killed
// processes is therefore reset, and the last holder to close removes the file.
//
// Holders may also show marks (one lock byte each) that others can see while the holder
// lives: the kernel drops them with the holder, however it ends.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace platform {

class SharedMemory {
 public:
  static constexpr int kMarks = 8;

  // Opens or creates the file at `path` and maps `size` bytes of it. A creator's bytes are
  // zeroed and handed to `initialise` (when given) before any other opener can see them.
  // Null on failure, with `why` (when given) saying why.
  static std::unique_ptr<SharedMemory> Open(const std::string& path, size_t size,
                                            std::string* why = nullptr,
                                            const std::function<void(void*)>& initialise = {});
  ~SharedMemory();  // unmaps; the last holder removes the file
  SharedMemory(const SharedMemory&) = delete;
  SharedMemory& operator=(const SharedMemory&) = delete;

  void* data() const { return data_; }
  size_t size() const { return size_; }
  // True when this opener created (and reset) the memory.
  bool created() const { return created_; }

  // Shows or hides mark `mark` (0 to kMarks - 1) of this holder. False on failure.
  bool ShowMark(int mark);
  void HideMark(int mark);
  // True when another holder, alive, shows `mark`.
  bool MarkShownElsewhere(int mark) const;

 private:
  SharedMemory(std::string path, int fd, void* data, size_t size, bool created)
      : path_(std::move(path)), fd_(fd), data_(data), size_(size), created_(created) {}
  std::string path_;
  int fd_;
  void* data_;
  size_t size_;
  bool created_;
};

}  // namespace platform
