// bidictl's link to a server: one client connection over the endpoint socket, started for
// a hosted library when nothing listens, with the shared record's client count held above
// 0 while the session lasts and its activity tick updated on every call.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "bidiserver/rpc/gen/BiDi.h"  // generated from bidiserver/rpc/bidi.thrift

class CBiDiShare;
class AutoMutex;

namespace apache::thrift::transport {
class TTransport;
}

class ServerSession {
 public:
  struct Options {
    std::string library;   // find (and start) the server of this hosted library
    std::string endpoint;  // or talk to this socket
    std::string server;    // the server program to start
    bool start = true;
  };

  ~ServerSession();

  // Connects; nullptr with `error` set when no server could be reached.
  static std::unique_ptr<ServerSession> Open(const Options& options, std::string& error);

  // The client, after recording activity in the shared record.
  bidi::rpc::BiDiClient& Call();

 private:
  ServerSession() = default;
  bool Connect(const std::string& endpoint);

  std::unique_ptr<CBiDiShare> record_;
  std::unique_ptr<AutoMutex> instanceMutex_;
  std::shared_ptr<apache::thrift::transport::TTransport> transport_;
  std::unique_ptr<bidi::rpc::BiDiClient> client_;
};
