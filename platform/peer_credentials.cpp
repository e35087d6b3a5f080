/*
 * Asks the kernel, through SO_PEERCRED, for the user id at the far end of a Unix-domain socket,
 * and reports this process's effective user id.
 */
#include "platform/peer_credentials.h"

#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

namespace platform {

std::optional<uint32_t> PeerUserId(int fd) {
  struct ucred credentials {};
  socklen_t size = sizeof(credentials);
  // A reply of another size than struct ucred counts as not told.
  if (fd < 0 || ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 ||
      size != sizeof(credentials)) {
    return std::nullopt;
  }
  return static_cast<uint32_t>(credentials.uid);
}

uint32_t OwnUserId() { return static_cast<uint32_t>(::geteuid()); }

}  // namespace platform
