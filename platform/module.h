// Loading shared libraries (the hosted controller library, OEM plug-ins) and finding their
// entry points by name.
#pragma once

#include <memory>
#include <string>

namespace platform {

class SharedLibrary {
 public:
  // dlopen(RTLD_NOW | RTLD_LOCAL) of the file at `path`; a bare file name is taken as one in
  // the working directory. Null on failure; `error` (if given) receives dlerror().
  static std::unique_ptr<SharedLibrary> Load(const std::string& path, std::string* error = nullptr);
  ~SharedLibrary();  // dlclose
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  // The address of the exported symbol `name`, or null.
  void* Symbol(const char* name) const;
  const std::string& path() const { return path_; }

 private:
  SharedLibrary(void* handle, std::string path) : handle_(handle), path_(std::move(path)) {}
  void* handle_;
  std::string path_;
};

}  // namespace platform
