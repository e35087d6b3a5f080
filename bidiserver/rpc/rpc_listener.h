// The server's listening end: a Unix-domain socket that admits only peers of this user (or
// root), a thread per client connection (bounded only by descriptors), whole messages
// checked before dispatch, at most 20 procedures at once. Accept failures, a descriptor
// shortage among them, are ridden out rather than ending the listening.
#pragma once

#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <string>

#include "bidiserver/rpc/message_reader.h"
#include "platform/stream_socket.h"

namespace platform {
class UnixStreamListener;
}

class RpcListener {
 public:
  // Reads the receive timeout: BIDI_RECEIVE_TIMEOUT_MS, which tests may shorten; 5 s else.
  RpcListener();
  ~RpcListener();
  RpcListener(const RpcListener&) = delete;
  RpcListener& operator=(const RpcListener&) = delete;

  // Makes the socket at `endpointPath` (mode 0600), replacing a stale one. False when the
  // endpoint cannot be made, with `error` saying why.
  bool Register(const std::string& endpointPath, std::string* error);
  // Serves until StopListening; then removes the endpoint, lets procedures in progress
  // finish, ends the client connections (running their handles down) and returns.
  void Listen();
  // Makes Listen return; any thread. False when there is nothing listening.
  bool StopListening();

 private:
  struct Session;

  void Admit(platform::StreamSocket client);
  void ReapEnded();
  void EndSessions();

  MessageLimits limits_;
  std::string endpointPath_;
  std::unique_ptr<platform::UnixStreamListener> listener_;
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;                              // guards the sessions' sockets
  std::list<std::unique_ptr<Session>> sessions_;  // changed by the listening thread only
  bool startFailed_ = false;                      // a thread could not be started last time
};
