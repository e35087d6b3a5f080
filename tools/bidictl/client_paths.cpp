/*
 * Resolves a path against the current working directory, and returns the input unchanged when it
 * is empty or cannot be resolved.
 */
#include "tools/bidictl/client_paths.h"

#include <filesystem>
#include <system_error>

std::string AbsolutePath(const std::string& path) {
  if (path.empty()) return path;
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  return error ? path : absolute.string();
}
