/*
 * Wraps one owned socket descriptor, -1 when none. Receive and SendAll wait with poll, then call
 * recv or send with MSG_DONTWAIT, so readiness that proves spurious loops back instead of
 * blocking. Each new wait starts its time limit afresh.
 */
#include "platform/stream_socket.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace platform {

namespace {

// Waits for `events` on `fd`: 1 ready, 0 timed out, -1 failed (errno set).
int WaitFor(int fd, short events, int timeoutMs) {
  struct pollfd entry {};
  entry.fd = fd;
  entry.events = events;
  // A signal restarts the poll with the full time-out again.
  for (;;) {
    const int ready = ::poll(&entry, 1, timeoutMs);
    if (ready >= 0) return ready;
    if (errno != EINTR) return -1;
  }
}

}  // namespace

StreamSocket::~StreamSocket() { Close(); }

StreamSocket::StreamSocket(StreamSocket&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)) {}

StreamSocket& StreamSocket::operator=(StreamSocket&& other) noexcept {
  if (this != &other) {
    Close();
    descriptor_ = std::exchange(other.descriptor_, -1);
  }
  return *this;
}

StreamSocket::Received StreamSocket::Receive(void* buffer, size_t size, int timeoutMs) {
  Received result;
  for (;;) {
    const int ready = WaitFor(descriptor_, POLLIN, timeoutMs);
    if (ready == 0) {
      result.status = Received::Status::kTimedOut;
      return result;
    }
    if (ready < 0) {
      // status stays kFailed, the Received default.
      result.error = errno;
      return result;
    }
    // A peer that has shut its sending side makes recv return 0, reported as kEnd.
    const ssize_t got = ::recv(descriptor_, buffer, size, MSG_DONTWAIT);
    if (got > 0) {
      result.status = Received::Status::kData;
      result.size = static_cast<size_t>(got);
      return result;
    }
    if (got == 0) {
      result.status = Received::Status::kEnd;
      return result;
    }
    // Readiness can be spurious; anything else is the connection failing.
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
      result.error = errno;
      return result;
    }
  }
}

bool StreamSocket::SendAll(const void* data, size_t size, int stallMs, int* error) {
  const char* next = static_cast<const char*>(data);
  while (size > 0) {
    // Sending is tried before any wait; MSG_NOSIGNAL turns a vanished reader into EPIPE instead of
    // SIGPIPE.
    const ssize_t sent = ::send(descriptor_, next, size, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent > 0) {
      next += sent;
      size -= static_cast<size_t>(sent);
      continue;
    }
    if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
      *error = errno;
      return false;
    }
    // stallMs bounds each wait for room, not the whole send: any progress restarts the clock.
    const int ready = WaitFor(descriptor_, POLLOUT, stallMs);
    if (ready <= 0) {
      *error = ready == 0 ? ETIMEDOUT : errno;
      return false;
    }
  }
  return true;
}

void StreamSocket::ShutdownReceiving() {
  if (descriptor_ >= 0) ::shutdown(descriptor_, SHUT_RD);
}

void StreamSocket::ShutdownBoth() {
  if (descriptor_ >= 0) ::shutdown(descriptor_, SHUT_RDWR);
}

void StreamSocket::Close() {
  if (descriptor_ >= 0) ::close(descriptor_);
  // Reset to -1 so a second Close or the destructor cannot close a descriptor number reused by
  // then.
  descriptor_ = -1;
}

}  // namespace platform
