/*
 * Serves a Unix-domain socket path with a non-blocking listening descriptor and an eventfd used
 * only to wake waiters. Accept waits in poll on both. Stop sets stopped_ and writes the eventfd,
 * so a waiting Accept returns an empty StreamSocket, and so does every later one. Close and the
 * destructor remove the socket file this listener bound.
 */
#include "platform/unix_listener.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/error_text.h"

namespace platform {

UnixStreamListener::~UnixStreamListener() {
  Close();
  if (wake_ >= 0) ::close(wake_);
}

bool UnixStreamListener::Open(const std::string& path, std::string* error) {
  struct sockaddr_un address {};
  address.sun_family = AF_UNIX;
  if (path.empty()) {
    *error = "no path given for the socket";
    return false;
  }
  // sun_path must hold the path and its terminating NUL, which the memcpy copies too.
  if (path.size() >= sizeof(address.sun_path)) {
    *error = "the path is too long for a socket (at most " +
             std::to_string(sizeof(address.sun_path) - 1) + " bytes)";
    return false;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  if (wake_ < 0) {
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_ < 0) {
      *error = "cannot make a wake-up descriptor: " + LastErrorText();
      return false;
    }
  }
  // Non-blocking, so an accept after a wake-up whose client has already gone gets EAGAIN instead
  // of blocking where Stop cannot reach it.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    *error = "cannot make a socket: " + LastErrorText();
    return false;
  }
  // Only one server serves an endpoint, so a socket left at the path is a dead one's.
  struct stat status {};
  // Only a socket is removed; any other file at the path makes bind fail.
  if (::lstat(path.c_str(), &status) == 0 && S_ISSOCK(status.st_mode)) ::unlink(path.c_str());
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    *error = LastErrorText();
    ::close(fd);
    return false;
  }
  // The directory already keeps others out; the socket's own mode says the same.
  if (::chmod(path.c_str(), S_IRUSR | S_IWUSR) != 0 || ::listen(fd, SOMAXCONN) != 0) {
    *error = LastErrorText();
    ::close(fd);
    ::unlink(path.c_str());
    return false;
  }
  Close();
  listening_ = fd;
  path_ = path;
  return true;
}

bool UnixStreamListener::IsTransient(int error) {
  switch (error) {
    case EMFILE:
    case ENFILE:
    case ENOBUFS:
    case ENOMEM:
    case ECONNABORTED:
    case EPROTO:
    case EINTR:
      return true;
    default:
      return false;
  }
}

bool UnixStreamListener::WaitForStop(int timeoutMs, int fd) {
  struct pollfd entries[2] = {};
  entries[0].fd = wake_;
  entries[0].events = POLLIN;
  entries[1].fd = fd;
  entries[1].events = POLLIN;
  while (!stopped_.load()) {
    // With no fd, only the eventfd is watched, so this is a plain sleep that Stop cuts short.
    const int ready = ::poll(entries, fd >= 0 ? 2 : 1, timeoutMs);
    if (ready == 0) return false;
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return stopped_.load();
    // A readable fd means a client may be waiting, so the caller goes on to accept unless Stop
    // came meanwhile.
    if (entries[1].revents != 0 && fd >= 0) return stopped_.load();
  }
  return true;
}

StreamSocket UnixStreamListener::Accept(const FailureReport& report) {
  while (listening_ >= 0) {
    if (WaitForStop(-1, listening_)) break;
    const int client = ::accept4(listening_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client >= 0) {
      burstError_ = 0;
      return StreamSocket(client);
    }
    const int error = errno;
    // Nothing waiting after all (the client gave up first), or a signal: try again now.
    if (error == EAGAIN || error == EWOULDBLOCK || error == EINTR) continue;
    // A run of one error is reported once: EMFILE, EMFILE, ENFILE reports EMFILE and then ENFILE,
    // and a success ends the run.
    if (error != burstError_ && report) report(error, IsTransient(error));
    burstError_ = error;
    if (WaitForStop(retryMs_)) break;
  }
  return StreamSocket();
}

void UnixStreamListener::Stop() {
  // The flag is set before the eventfd is written, so a waiter woken by that write finds it true.
  stopped_.store(true);
  if (wake_ >= 0) {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(wake_, &one, sizeof(one));
  }
}

void UnixStreamListener::Close() {
  if (listening_ < 0) return;
  ::close(listening_);
  listening_ = -1;
  ::unlink(path_.c_str());
  path_.clear();
}

}  // namespace platform
