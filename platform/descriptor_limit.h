// The number of descriptors this process may hold open.
#pragma once

#include <string>

namespace platform {

// Raises the soft limit on open descriptors to the hard limit, so that a burst of client
// connections does not run the process out of them at the usual 1024. False, with `error`
// saying why, when the limit cannot be read or changed.
bool RaiseDescriptorLimit(std::string* error);

}  // namespace platform
