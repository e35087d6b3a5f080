/*
 * Serves one client connection: the socket is wrapped as the ByteSource a MessageReader pulls
 * whole messages from. Each message goes to a CallDispatcher built over a handler made for this
 * connection, and any reply it fills in is sent back on the same socket. The loop ends at the
 * client's end of stream, a refused or broken message, a failed dispatch, a failed send, or once
 * `stopping` is seen between messages. The handler's RunDown is called after the loop whichever
 * way it ended.
 */
#include "bidiserver/rpc/rpc_session.h"

#include <cerrno>
#include <memory>
#include <string>

#include "bidiserver/rpc/call_dispatcher.h"
#include "bidiserver/rpc/rpc_handler.h"
#include "bidiserver/server_log.h"
#include "platform/error_text.h"

namespace {

// Maps the socket's receive status onto ByteSource's one case for one case, so the reader never
// depends on the socket type.
class SocketSource : public ByteSource {
 public:
  explicit SocketSource(platform::StreamSocket& socket) : socket_(socket) {}

  Result Receive(uint8_t* buffer, size_t size, int timeoutMs) override {
    using Status = platform::StreamSocket::Received::Status;
    const platform::StreamSocket::Received got = socket_.Receive(buffer, size, timeoutMs);
    Result result;
    result.size = got.size;
    switch (got.status) {
      case Status::kData:
        result.status = Result::Status::kData;
        break;
      case Status::kEnd:
        result.status = Result::Status::kEnd;
        break;
      case Status::kTimedOut:
        result.status = Result::Status::kTimedOut;
        break;
      case Status::kFailed:
        result.status = Result::Status::kFailed;
        // Only a failure carries text; the other statuses leave `failure` at its default.
        result.failure = platform::ErrorText(got.error);
        break;
    }
    return result;
  }

 private:
  platform::StreamSocket& socket_;
};

}  // namespace

void ServeClientConnection(platform::StreamSocket& socket, const MessageLimits& limits,
                           const std::atomic<bool>& stopping) {
  SocketSource source(socket);
  MessageReader reader(source, limits);
  // Kept in a local, not only inside the dispatcher, so that RunDown can be called on it after the
  // loop.
  auto handler = std::make_shared<RpcHandler>();
  CallDispatcher dispatcher(handler);
  // Reused for every message; `why` receives the reason whenever the reader or the dispatcher
  // fails.
  std::string message, reply, why;
  while (!stopping.load()) {
    const MessageReader::Outcome outcome = reader.Next(&message, &why);
    if (outcome == MessageReader::Outcome::kEnd) break;
    if (outcome == MessageReader::Outcome::kRefused) {
      LogWarning("closing a client connection that sent a message the server does not take: " +
                 why);
      break;
    }
    if (outcome != MessageReader::Outcome::kMessage) {
      // While the server stops, a message cut short is the server's doing, not the client's.
      if (!stopping.load()) LogWarning("closing a client connection: " + why);
      break;
    }
    // Cleared first so that a reply still empty after Dispatch means there is nothing to send,
    // which the check below skips.
    reply.clear();
    if (!dispatcher.Dispatch(message, &reply, &why)) {
      LogWarning("closing a client connection whose call could not be served: " + why);
      break;
    }
    int error = 0;
    // The receive timeout also bounds the send, so a client that stops reading cannot hold this
    // thread indefinitely.
    if (!reply.empty() &&
        !socket.SendAll(reply.data(), reply.size(), limits.receiveTimeoutMs, &error)) {
      // A client that left before its answer is no news; one that stopped reading is.
      if (error == ETIMEDOUT) {
        LogWarning("closing a client connection that took no reply for " +
                   std::to_string(limits.receiveTimeoutMs) + " ms");
      }
      break;
    }
  }
  // Reached on every exit from the loop, including when the client simply left.
  handler->RunDown();
}
