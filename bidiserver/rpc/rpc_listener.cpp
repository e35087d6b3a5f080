#include "bidiserver/rpc/rpc_listener.h"

#include <sys/un.h>
#include <thrift/TOutput.h>
#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/server/TThreadedServer.h>
#include <thrift/transport/TBufferTransports.h>
#include <thrift/transport/TServerSocket.h>
#include <thrift/transport/TSocket.h>

#include <filesystem>
#include <semaphore>

#include "bidiserver/rpc/rpc_handler.h"
#include "platform/peer_credentials.h"

using apache::thrift::TProcessor;
using apache::thrift::protocol::TProtocol;
using apache::thrift::transport::TSocket;
using apache::thrift::transport::TTransportException;

namespace {

// An incoming string longer than this ends the client connection.
constexpr int32_t kMaxStringBytes = 1 << 20;

std::counting_semaphore<RpcListener::kMaxConcurrentCalls> callSlots(
    RpcListener::kMaxConcurrentCalls);

// Admits only peers that run as this user or as root.
class PeerCheckedServerSocket : public apache::thrift::transport::TServerSocket {
 public:
  using TServerSocket::TServerSocket;

  // Registration binds early so that a refused endpoint stops the start; serving then
  // finds the socket listening.
  void listen() override {
    if (!isOpen()) TServerSocket::listen();
  }

 protected:
  std::shared_ptr<TSocket> createSocket(THRIFT_SOCKET client) override {
    std::shared_ptr<TSocket> socket = TServerSocket::createSocket(client);
    const std::optional<uint32_t> peer = platform::PeerUserId(client);
    if (!peer || (*peer != platform::OwnUserId() && *peer != 0)) {
      socket->close();
      throw TTransportException(TTransportException::CLIENT_DISCONNECT, "peer refused");
    }
    return socket;
  }
};

// One client connection's processor: limits concurrent procedures, and runs the
// connection's handles down as soon as the client goes away.
class ConnectionProcessor : public bidi::rpc::BiDiProcessor {
 public:
  explicit ConnectionProcessor(std::shared_ptr<RpcHandler> handler)
      : BiDiProcessor(handler), handler_(std::move(handler)) {}
  ~ConnectionProcessor() override { handler_->RunDown(); }

  bool process(std::shared_ptr<TProtocol> in, std::shared_ptr<TProtocol> out,
               void* context) override {
    try {
      if (BiDiProcessor::process(in, out, context)) return true;
    } catch (...) {
      handler_->RunDown();
      throw;
    }
    handler_->RunDown();
    return false;
  }

 protected:
  bool dispatchCall(TProtocol* in, TProtocol* out, const std::string& name, int32_t sequence,
                    void* context) override {
    callSlots.acquire();
    struct Slot {
      ~Slot() { callSlots.release(); }
    } slot;
    return BiDiProcessor::dispatchCall(in, out, name, sequence, context);
  }

 private:
  std::shared_ptr<RpcHandler> handler_;
};

class ConnectionProcessorFactory : public apache::thrift::TProcessorFactory {
 public:
  std::shared_ptr<TProcessor> getProcessor(const apache::thrift::TConnectionInfo&) override {
    return std::make_shared<ConnectionProcessor>(std::make_shared<RpcHandler>());
  }
};

}  // namespace

RpcListener::RpcListener() = default;

RpcListener::~RpcListener() {
  if (!endpointPath_.empty()) {
    std::error_code ignored;
    std::filesystem::remove(endpointPath_, ignored);
  }
}

bool RpcListener::Register(const std::string& endpointPath, std::string* error) {
  // Thrift reports its own troubles on standard error; the server keeps silent.
  apache::thrift::GlobalOutput.setOutputFunction([](const char*) {});
  if (endpointPath.empty() || endpointPath.size() >= sizeof(sockaddr_un::sun_path)) {
    *error = "the path is too long for a socket";
    return false;
  }
  std::error_code failure;
  // Only one server serves this record, so a socket left at the path is a dead one's.
  if (std::filesystem::is_socket(endpointPath, failure)) {
    std::filesystem::remove(endpointPath, failure);
  }
  auto socket = std::make_shared<PeerCheckedServerSocket>(endpointPath);
  try {
    socket->listen();
  } catch (const TTransportException& refused) {
    *error = refused.what();
    return false;
  }
  endpointPath_ = endpointPath;
  std::filesystem::permissions(
      endpointPath, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
      failure);
  if (failure) {
    *error = failure.message();
    return false;
  }
  server_ = std::make_shared<apache::thrift::server::TThreadedServer>(
      std::make_shared<ConnectionProcessorFactory>(), socket,
      std::make_shared<apache::thrift::transport::TBufferedTransportFactory>(),
      std::make_shared<apache::thrift::protocol::TBinaryProtocolFactory>(kMaxStringBytes, 0, false,
                                                                         true));
  return true;
}

void RpcListener::Listen() {
  if (!server_) return;
  try {
    server_->serve();
  } catch (const std::exception&) {
    // Listening ended; the clients are gone either way.
  }
}

bool RpcListener::StopListening() {
  if (!server_) return false;
  server_->stop();
  return true;
}
