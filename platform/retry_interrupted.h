// System calls that a signal may interrupt before they did anything (EINTR) are simply made
// again; every platform module retries them this one way.
#pragma once

#include <cerrno>

namespace platform {

// Calls `call` until it does not fail with EINTR; returns its last result. A failure is a
// result of -1, as the system calls give it.
template <typename Call>
auto RetryInterrupted(Call call) {
  auto result = call();
  while (result == -1 && errno == EINTR) result = call();
  return result;
}

}  // namespace platform
