#include "tools/bidictl/server_session.h"

#include <thrift/TOutput.h>
#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/transport/TBufferTransports.h>
#include <thrift/transport/TSocket.h>

#include "bidiserver/bidi_share.h"
#include "common/auto_mutex.h"
#include "platform/codepage.h"
#include "platform/runtime_dir.h"
#include "tools/bidictl/server_start.h"

ServerSession::~ServerSession() {
  if (transport_) {
    try {
      transport_->close();
    } catch (...) {
    }
  }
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
    session->instanceMutex_ = std::make_unique<AutoMutex>(CBiDiShare::kInstanceMutexName);
    session->record_ = std::make_unique<CBiDiShare>(CBiDiShare::kServerBaseName, library.c_str());
    if (session->record_->Name() == nullptr) {
      error = "no shared record for " + options.library;
      return nullptr;
    }
    {
      AutoLock hold(*session->instanceMutex_);
      session->record_->AddClient();
      session->record_->Touch();
    }
    const std::string directory = platform::RuntimeDirectory();
    if (directory.empty()) {
      error = "no runtime directory";
      return nullptr;
    }
    endpoint = directory + "/" + platform::WideToUtf8(session->record_->Name());
  }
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
