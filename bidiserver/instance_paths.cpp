/*
 * Builds the endpoint socket path and the record file path under the runtime directory from the
 * escaped record name. Each path falls back to a fixed-length hash name when the long form is too
 * long for a socket or is not a usable path.
 */
#include "bidiserver/instance_paths.h"

#include <cstdint>
#include <cstdio>

#include "platform/file.h"

namespace {

// sun_path holds 108 bytes, its terminator included.
constexpr size_t kMaxSocketPath = 107;
constexpr const char* kRecordSuffix = ".record";

// FNV-1a over the whole name: stable across processes and builds, and spreads long names
// that differ only near their end.
std::string ShortName(const std::string& recordName) {
  uint64_t hash = 0xcbf29ce484222325ull;
  for (const unsigned char c : recordName) {
    hash ^= c;
    hash *= 0x100000001b3ull;
  }
  char text[32];
  // "bidi-" plus 16 hex digits gives 21 characters, well within the 32-byte buffer.
  std::snprintf(text, sizeof(text), "bidi-%016llx", static_cast<unsigned long long>(hash));
  return text;
}

bool FitsSocket(const std::string& path) {
  return path.size() <= kMaxSocketPath && platform::IsUsablePath(path);
}

}  // namespace

std::optional<InstancePaths> InstancePathsFor(const std::string& runtimeDirectory,
                                              const std::string& recordName, std::string* error) {
  const auto fail = [&](const std::string& why) -> std::optional<InstancePaths> {
    if (error != nullptr) *error = why;
    return std::nullopt;
  };
  if (runtimeDirectory.empty() || recordName.empty()) return fail("no instance record name");
  const std::string directory = runtimeDirectory + "/";
  const std::string fullName = platform::EscapeFileName(recordName);
  const std::string shortName = ShortName(recordName);

  InstancePaths paths;
  paths.endpoint = directory + fullName;
  // The endpoint and the record choose between the long and the short name independently, so one
  // may use the full name while the other uses the hash.
  if (!FitsSocket(paths.endpoint)) paths.endpoint = directory + shortName;
  // The short name fails only when the directory itself is too long: for example, a 90-byte
  // directory plus "/" plus 21 bytes makes 112, over the limit of 107.
  if (!FitsSocket(paths.endpoint)) {
    return fail("runtime directory " + runtimeDirectory +
                ": its path is too long for a socket in it");
  }
  paths.record = directory + fullName + kRecordSuffix;
  // The record path is checked only for usability, since it is never used as a socket.
  if (!platform::IsUsablePath(paths.record)) paths.record = directory + shortName + kRecordSuffix;
  if (!platform::IsUsablePath(paths.record)) {
    return fail("runtime directory " + runtimeDirectory + ": not a usable path");
  }
  return paths;
}
