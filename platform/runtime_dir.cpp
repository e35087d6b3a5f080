/*
 * Picks the runtime directory once per process. On each call it creates the directory with mode
 * 0700 and uses lstat to check that it is a directory owned by this effective user and writable by
 * neither group nor others.
 */
#include "platform/runtime_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/error_text.h"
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
  // Without either setting, the uid in the name keeps users apart in the shared /tmp.
  return "/tmp/bidiserver-" + std::to_string(::geteuid());
}

// Sockets and lock files go only into a real directory of ours that nobody else can write.
// Empty when it is; otherwise why not.
std::string WhyNotOurs(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return LastErrorText();
  if (!S_ISDIR(st.st_mode)) return "not a directory";
  if (st.st_uid != ::geteuid()) return "it belongs to user " + std::to_string(st.st_uid);
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) return "others may write into it";
  return {};
}

}  // namespace

std::string RuntimeDirectory(std::string* error) {
  static const std::string directory = ChosenDirectory();
  auto fail = [&](const std::string& why) {
    if (error != nullptr) *error = "runtime directory " + directory + ": " + why;
    return std::string();
  };
  if (!IsUsablePath(directory)) return fail("not a usable path");
  // EEXIST is accepted here: the existing path is then judged by WhyNotOurs, whose lstat reports a
  // symlink itself rather than its target.
  if (::mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST) return fail(LastErrorText());
  const std::string why = WhyNotOurs(directory);
  return why.empty() ? directory : fail(why);
}

}  // namespace platform
