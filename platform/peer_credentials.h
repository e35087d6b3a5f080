// Who is at the other end of a connected Unix-domain socket.
#pragma once

#include <cstdint>
#include <optional>

namespace platform {

// The effective user id of the peer process of socket `fd`, or nullopt when it cannot be
// told (not a Unix-domain socket, closed).
std::optional<uint32_t> PeerUserId(int fd);

// The effective user id of this process.
uint32_t OwnUserId();

}  // namespace platform
