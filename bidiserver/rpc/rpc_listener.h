// The server's listening end: a Thrift server on a Unix-domain socket with a thread per
// client connection, a handler per client connection, at most 20 procedures at once, and
// only peers of this user (or root) admitted.
#pragma once

#include <memory>
#include <string>

namespace apache::thrift::server {
class TThreadedServer;
}

class RpcListener {
 public:
  static constexpr int kMaxConcurrentCalls = 20;

  RpcListener();
  ~RpcListener();
  RpcListener(const RpcListener&) = delete;
  RpcListener& operator=(const RpcListener&) = delete;

  // Binds the socket at `endpointPath` (mode 0600), replacing a stale one. False when the
  // endpoint cannot be made, with `error` saying why.
  bool Register(const std::string& endpointPath, std::string* error);
  // Serves until StopListening; then lets procedures in progress finish, closes the
  // remaining client connections (running their handles down) and returns.
  void Listen();
  // Ends Listen. False when there is nothing listening.
  bool StopListening();

 private:
  std::string endpointPath_;
  std::shared_ptr<apache::thrift::server::TThreadedServer> server_;
};
