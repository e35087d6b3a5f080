/*
 * Opens bidictl's session with a server and ends it. For a library, Open registers this client in
 * the library's shared record under the instance mutex and takes the endpoint from that record. It
 * then connects, and starts the server through StartServerAndConnect when nothing answers; for an
 * endpoint it only connects. The destructor undoes the registration under the same mutex, and Call
 * touches the record before handing out the client.
 */
#include "tools/bidictl/server_session.h"

#include <thrift/TOutput.h>
#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/transport/TBufferTransports.h>
#include <thrift/transport/TSocket.h>

#include "bidiserver/bidi_share.h"
#include "common/auto_mutex.h"
#include "platform/codepage.h"
#include "tools/bidictl/server_start.h"

// Errors while closing are swallowed, because an exception leaving a destructor would terminate
// the program.
ServerSession::~ServerSession() {
  if (transport_) {
    try {
      transport_->close();
    } catch (...) {
    }
  }
  // Touch comes before RemoveClient, under the same lock that guarded AddClient in Open.
  if (record_) {
    AutoLock hold(*instanceMutex_);
    record_->Touch();
    record_->RemoveClient();
  }
}

bool ServerSession::Connect(const std::string& endpoint) {
  using namespace apache::thrift;
  auto socket = std::make_shared<transport::TSocket>(endpoint);
  auto transport = std::make_shared<transport::TBufferedTransport>(socket);
  try {
    transport->open();
  } catch (const TException&) {
    return false;
  }
  // Members are set only after a successful open, so a failed attempt leaves the session as it was
  // and the attempt can be repeated.
  transport_ = transport;
  client_ = std::make_unique<bidi::rpc::BiDiClient>(
      std::make_shared<protocol::TBinaryProtocol>(transport));
  return true;
}

std::unique_ptr<ServerSession> ServerSession::Open(const Options& options, std::string& error) {
  // Failed attempts while a server comes up are expected; bidictl reports its own errors.
  apache::thrift::GlobalOutput.setOutputFunction([](const char*) {});
  std::unique_ptr<ServerSession> session(new ServerSession());
  std::string endpoint = options.endpoint;
  if (!options.library.empty()) {
    const std::u16string library = platform::Utf8ToWide(options.library);
    auto record = std::make_unique<CBiDiShare>(CBiDiShare::kServerBaseName, library.c_str());
    // A null Name is taken as failure, and the record's own Error text is reported.
    if (record->Name() == nullptr) {
      error = "no shared record for " + options.library + ": " + record->Error();
      return nullptr;
    }
    auto instanceMutex = std::make_unique<AutoMutex>(CBiDiShare::kInstanceMutexName);
    if (!instanceMutex->valid()) {
      error = "no instance mutex: " + instanceMutex->error();
      return nullptr;
    }
    {
      AutoLock hold(*instanceMutex);
      record->AddClient();
      record->Touch();
    }
    // Counted in: from here the session's end counts it out again.
    session->record_ = std::move(record);
    session->instanceMutex_ = std::move(instanceMutex);
    endpoint = session->record_->EndpointPath();
  }
  // From here on, a failed return destroys the session, whose destructor counts this client out of
  // the record again.
  if (session->Connect(endpoint)) return session;
  if (options.library.empty() || !options.start) {
    error = "nothing listens at " + endpoint;
    return nullptr;
  }
  const ServerStart start{options.server, options.library, endpoint + ".log"};
  if (!StartServerAndConnect(
          start, [&] { return session->Connect(endpoint); }, error)) {
    return nullptr;
  }
  return session;
}

bidi::rpc::BiDiClient& ServerSession::Call() {
  if (record_) record_->Touch();
  return *client_;
}
