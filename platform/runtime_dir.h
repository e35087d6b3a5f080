// The runtime directory for endpoint sockets and lock files: BIDI_RUNTIME_DIR, else
// $XDG_RUNTIME_DIR/bidiserver, else /tmp/bidiserver-<uid>; created with mode 0700.
#pragma once

#include <string>

namespace platform {

// The directory, created when missing; empty when it cannot be made or is not ours, with
// `error` (if given) saying which directory and why.
std::string RuntimeDirectory(std::string* error = nullptr);

}  // namespace platform
