/*
 * Lifts the RLIMIT_NOFILE soft limit to the hard limit, reporting any failure in *error.
 */
#include "platform/descriptor_limit.h"

#include <sys/resource.h>

#include "platform/error_text.h"

namespace platform {

bool RaiseDescriptorLimit(std::string* error) {
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) {
    *error = "cannot read the open-file limit: " + LastErrorText();
    return false;
  }
  // The soft limit is already at the hard limit, so setrlimit is skipped.
  if (limit.rlim_cur == limit.rlim_max) return true;
  // The old soft limit is kept for the error message, since rlim_cur is overwritten next.
  const rlim_t soft = limit.rlim_cur;
  limit.rlim_cur = limit.rlim_max;
  if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) {
    *error = "cannot raise the open-file limit from " + std::to_string(soft) + " to " +
             std::to_string(limit.rlim_max) + ": " + LastErrorText();
    return false;
  }
  return true;
}

}  // namespace platform
