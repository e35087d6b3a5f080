#include "bidiserver/rpc/rpc_listener.h"

#include <thrift/TOutput.h>

#include <system_error>

#include "bidiserver/period_setting.h"
#include "bidiserver/rpc/rpc_session.h"
#include "bidiserver/server_log.h"
#include "platform/error_text.h"
#include "platform/peer_credentials.h"
#include "platform/thread.h"
#include "platform/unix_listener.h"

struct RpcListener::Session {
  platform::StreamSocket socket;  // closed by its thread, under the listener's mutex
  std::unique_ptr<platform::Thread> thread;
};

RpcListener::RpcListener() {
  // Thrift's own complaints would be a second, unprefixed report of what the log says.
  apache::thrift::GlobalOutput.setOutputFunction([](const char*) {});
  limits_.receiveTimeoutMs =
      static_cast<int>(PeriodFromEnvironment("BIDI_RECEIVE_TIMEOUT_MS", limits_.receiveTimeoutMs));
}

RpcListener::~RpcListener() { EndSessions(); }

bool RpcListener::Register(const std::string& endpointPath, std::string* error) {
  auto listener = std::make_unique<platform::UnixStreamListener>();
  if (!listener->Open(endpointPath, error)) return false;
  endpointPath_ = endpointPath;
  listener_ = std::move(listener);
  return true;
}

void RpcListener::Listen() {
  if (!listener_) return;
  const auto report = [&](int error, bool transient) {
    const std::string line = "cannot accept client connections at " + endpointPath_ + ": " +
                             platform::ErrorText(error) + "; trying again every " +
                             std::to_string(platform::UnixStreamListener::kDefaultRetryMs) + " ms";
    transient ? LogWarning(line) : LogError(line);
  };
  for (;;) {
    platform::StreamSocket client = listener_->Accept(report);
    ReapEnded();
    if (!client.IsOpen()) break;
    Admit(std::move(client));
  }
  listener_->Close();
  EndSessions();
}

bool RpcListener::StopListening() {
  if (!listener_) return false;
  listener_->Stop();
  return true;
}

void RpcListener::Admit(platform::StreamSocket client) {
  const std::optional<uint32_t> peer = platform::PeerUserId(client.Descriptor());
  if (!peer || (*peer != platform::OwnUserId() && *peer != 0)) {
    LogWarning("refused a client connection from " +
               (peer ? "user " + std::to_string(*peer) : std::string("an unknown user")) +
               ": only user " + std::to_string(platform::OwnUserId()) + " and root may connect");
    return;
  }
  auto session = std::make_unique<Session>();
  session->socket = std::move(client);
  Session* raw = session.get();
  try {
    session->thread = std::make_unique<platform::Thread>([this, raw] {
      ServeClientConnection(raw->socket, limits_, stopping_);
      std::lock_guard<std::mutex> hold(mutex_);
      raw->socket.Close();
      return 0u;
    });
  } catch (const std::system_error& failure) {
    // Out of threads: this client goes, and the next one may find one free again.
    if (!startFailed_) {
      LogWarning(std::string("cannot start a thread for a client connection, closing it: ") +
                 failure.what());
    }
    startFailed_ = true;
    return;
  }
  startFailed_ = false;
  sessions_.push_back(std::move(session));
}

void RpcListener::ReapEnded() {
  // Ended threads are joined (by destruction) as the listening thread passes by.
  sessions_.remove_if(
      [](const std::unique_ptr<Session>& session) { return session->thread->Finished(); });
}

void RpcListener::EndSessions() {
  stopping_.store(true);
  {
    std::lock_guard<std::mutex> hold(mutex_);
    for (const auto& session : sessions_) session->socket.ShutdownReceiving();
  }
  // Each thread finishes the procedure it runs, sees the end of its stream, runs its
  // handles down and closes its socket.
  sessions_.clear();
}
