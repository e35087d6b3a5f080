// A named shared-memory object whose life follows its holders, as a Windows named mapping's
// does. Every holder keeps a shared flock on the object; the opener that can take the
// exclusive lock without waiting is alone, so it is the creator: it zeroes the object and
// then holds it shared. An object left behind by killed processes is therefore reset.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace platform {

class SharedMemory {
 public:
  // Opens or creates the object `name` (any text; characters a POSIX name cannot carry are
  // replaced) of `size` bytes. Null on failure.
  static std::unique_ptr<SharedMemory> Open(const std::string& name, size_t size);
  ~SharedMemory();  // unmaps and drops the lock; the name stays for the next opener
  SharedMemory(const SharedMemory&) = delete;
  SharedMemory& operator=(const SharedMemory&) = delete;

  void* data() const { return data_; }
  size_t size() const { return size_; }
  // True when this opener created (and zeroed) the object.
  bool created() const { return created_; }

 private:
  SharedMemory(int fd, void* data, size_t size, bool created)
      : fd_(fd), data_(data), size_(size), created_(created) {}
  int fd_;
  void* data_;
  size_t size_;
  bool created_;
};

}  // namespace platform
