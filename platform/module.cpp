#include "platform/module.h"

#include <dlfcn.h>

#include "platform/file.h"

namespace platform {

std::unique_ptr<SharedLibrary> SharedLibrary::Load(const std::string& path, std::string* error) {
  if (!IsUsablePath(path)) {
    if (error != nullptr) *error = "unusable library path";
    return nullptr;
  }
  // A bare file name is a file in the working directory, never a search of the loader's path.
  const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
  void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    if (error != nullptr) {
      const char* message = ::dlerror();
      *error = message != nullptr ? message : "cannot load " + path;
    }
    return nullptr;
  }
  return std::unique_ptr<SharedLibrary>(new SharedLibrary(handle, path));
}

SharedLibrary::~SharedLibrary() { ::dlclose(handle_); }

void* SharedLibrary::Symbol(const char* name) const {
  if (name == nullptr || *name == '\0') return nullptr;
  return ::dlsym(handle_, name);
}

}  // namespace platform
