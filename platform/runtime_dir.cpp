#include "platform/runtime_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/file.h"
#include "platform/settings.h"

namespace platform {
namespace {

std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string ChosenDirectory() {
  if (!GetSettings().runtimeDir.empty()) return WithoutTrailingSlashes(GetSettings().runtimeDir);
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  if (xdg != nullptr && *xdg != '\0') return WithoutTrailingSlashes(xdg) + "/bidiserver";
  return "/tmp/bidiserver-" + std::to_string(::geteuid());
}

// Sockets and lock files go only into a real directory of ours that nobody else can write.
bool IsOurs(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
         (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

std::string RuntimeDirectory() {
  static const std::string directory = ChosenDirectory();
  if (!IsUsablePath(directory)) return {};
  if (::mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST) return {};
  return IsOurs(directory) ? directory : std::string();
}

}  // namespace platform
