// Opening the files that name an instance (records, lock files) in the runtime directory,
// where nothing but a regular file of this user may stand.
#pragma once

#include <string>

namespace platform {

// Opens `path` for reading and writing, creating it (mode 0600) when missing. Refuses, and
// says why in `why`, a symbolic link, anything that is not a regular file and a file of
// another user. The descriptor (close-on-exec), or -1.
int OpenOwnFile(const std::string& path, std::string* why);

}  // namespace platform
