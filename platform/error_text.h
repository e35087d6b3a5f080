// The text of a system error number, for diagnostics.
#pragma once

#include <string>

namespace platform {

// strerror's text for `error`, thread-safe.
std::string ErrorText(int error);
// The text of the calling thread's current errno.
std::string LastErrorText();

}  // namespace platform
