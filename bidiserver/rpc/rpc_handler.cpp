/*
 * Implements the generated Thrift procedures for one client connection by mapping the 64-bit
 * context handles it gives out to the server's CBiDiConnection objects. Handle numbers come from
 * one process-wide counter, while the per-handler map under mutex_ is what limits a handle to the
 * client that opened it. Each procedure on an existing handle first goes through Find, which
 * throws InvalidHandle back to the client. Strings arrive as optional UTF-8 and are converted to
 * UTF-16, and wide results go back as little-endian UTF-16 bytes. Closing a handle, whether asked
 * for or through RunDown, prints a line to standard output and takes the connection out of the
 * server.
 */
#include "bidiserver/rpc/rpc_handler.h"

#include <atomic>
#include <cstdio>

#include "bidiserver/bidi_connection.h"
#include "bidiserver/bidi_server.h"
#include "bidiserver/settings_exchange.h"
#include "common/case_fold.h"
#include "common/str_convert.h"
#include "platform/codepage.h"

namespace {

// Starts at 1, because BiDiOpenConnection returns 0 for failure and Find refuses 0.
std::atomic<int64_t> nextHandle{1};

// A client's string as the procedures see it: null when absent, cut at the first NUL as a
// C string would be.
OptionalText Incoming(const bidi::rpc::Text& text) {
  // An absent string becomes nullopt, which later reaches the connection as a null pointer. An
  // empty string stays an empty string.
  if (!text.__isset.value) return std::nullopt;
  const std::string& utf8 = text.value;
  // Going through c_str cuts at the first NUL, so "ab\0c" arrives as "ab".
  return platform::Utf8ToWide(std::string_view(utf8.c_str()));
}

const char16_t* Pointer(const OptionalText& text) { return text ? text->c_str() : nullptr; }

// Each UTF-16 unit goes out low byte first, so U+0041 becomes 0x41 0x00. count is in units, not
// bytes, and result 1 marks success.
void SetWideText(bidi::rpc::WideText& result, std::u16string_view text) {
  std::string bytes;
  bytes.reserve(text.size() * 2);
  for (char16_t unit : text) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  result.result = 1;
  result.count = static_cast<int32_t>(text.size());
  result.__set_text(std::move(bytes));
}

}  // namespace

RpcHandler::~RpcHandler() { RunDown(); }

void RpcHandler::Close(CBiDiConnection* connection) {
  // A function-local static, so lines from handlers closing at the same time on different client
  // threads do not interleave.
  static std::mutex outputMutex;
  {
    std::lock_guard<std::mutex> hold(outputMutex);
    std::fputs("Request to shutdown\n", stdout);
    std::fflush(stdout);
  }
  // Unlinked under the server lock, destroyed without it.
  std::unique_ptr<CBiDiConnection> closed =
      CBiDiServer::GetInstance()->RemoveConnection(connection);
  closed.reset();
}

void RpcHandler::RunDown() {
  // The map is swapped out under the lock and closed without it, which leaves handles_ empty. That
  // way the destructor's RunDown after an explicit one closes nothing twice.
  std::map<int64_t, CBiDiConnection*> abandoned;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    abandoned.swap(handles_);
  }
  for (const auto& [handle, connection] : abandoned) Close(connection);
}

CBiDiConnection* RpcHandler::Find(int64_t handle) {
  std::lock_guard<std::mutex> hold(mutex_);
  auto found = handles_.find(handle);
  if (handle == 0 || found == handles_.end()) {
    bidi::rpc::InvalidHandle invalid;
    invalid.message = "invalid context handle";
    throw invalid;
  }
  return found->second;
}

int64_t RpcHandler::BiDiOpenConnection(const bidi::rpc::Text& settingsPath,
                                       const bidi::rpc::Text& controllerAddress,
                                       const bidi::rpc::Text& attributeName) {
  const OptionalText path = Incoming(settingsPath);
  const OptionalText address = Incoming(controllerAddress);
  const OptionalText attribute = Incoming(attributeName);
  // A missing settings path or controller address fails the open with handle 0. The attribute name
  // may be absent.
  if (!path || !address) return 0;
  CBiDiServer* server = CBiDiServer::GetInstance();
  if (server == nullptr) return 0;
  // The server owns the connection from here on. The handler keeps only the raw pointer under its
  // handle.
  CBiDiConnection* connection = server->AddConnection(
      std::make_unique<CBiDiConnection>(path->c_str(), address->c_str(), Pointer(attribute)));
  const int64_t handle = nextHandle.fetch_add(1);
  std::lock_guard<std::mutex> hold(mutex_);
  handles_.emplace(handle, connection);
  return handle;
}

int64_t RpcHandler::BiDiCloseConnection(int64_t handle) {
  // An unknown handle throws in Find, before anything is erased or closed. Close then runs without
  // mutex_ held.
  CBiDiConnection* connection = Find(handle);
  {
    std::lock_guard<std::mutex> hold(mutex_);
    handles_.erase(handle);
  }
  Close(connection);
  return 0;
}

void RpcHandler::BiDiRequest(int64_t handle, int32_t mask) {
  Find(handle)->Request(static_cast<uint32_t>(mask));
}

void RpcHandler::BiDiGetSettings(bidi::rpc::WideText& result, int64_t handle, int32_t mask) {
  CBiDiConnection* connection = Find(handle);
  // Set before the lookup of the text, so a mask that yields no text returns result 0 and count 0.
  result.result = 0;
  result.count = 0;
  if (std::optional<std::u16string> text = SettingsText(*connection, static_cast<uint32_t>(mask))) {
    SetWideText(result, *text);
  }
}

int32_t RpcHandler::BiDiWaitConnected(int64_t handle) {
  return Find(handle)->WaitConnected() ? 1 : 0;
}

int32_t RpcHandler::BiDiIsConnectedTo(int64_t handle, const bidi::rpc::Text& controllerAddress) {
  CBiDiConnection* connection = Find(handle);
  const OptionalText address = Incoming(controllerAddress);
  // Waits for the connection to finish connecting before comparing. An absent address or a failed
  // connection gives 0.
  if (!connection->WaitConnected() || !address) return 0;
  return EqualIgnoringCase(*address, connection->controllerAddress()) ? 1 : 0;
}

int32_t RpcHandler::BiDiStartDiscovery(int64_t handle, const bidi::rpc::Text& first,
                                       const bidi::rpc::Text& second, int32_t number) {
  // Only checks that the handle is valid. Discovery itself is done by the server, not by the
  // connection.
  Find(handle);
  return CBiDiServer::GetInstance()->StartDiscovery(Incoming(first), Incoming(second), number);
}

void RpcHandler::BiDiDiscover(bidi::rpc::WideText& result, int64_t handle,
                              const bidi::rpc::Text& first, const bidi::rpc::Text& second,
                              int32_t number) {
  Find(handle);
  result.result = 0;
  result.count = 0;
  std::string bytes;
  if (!CBiDiServer::GetInstance()->Discover(Incoming(first), Incoming(second), number, bytes)) {
    return;
  }
  StrUtil<char16_t, char> text;  // the ANSI code page, or UTF-8 after a byte-order mark
  // Zero units means the bytes did not convert, and the result then stays at 0.
  const size_t units = text.Convert(bytes.data(), bytes.size(), true);
  if (units == 0) return;
  SetWideText(result, std::u16string_view(text.result(), units));
}

int32_t RpcHandler::BiDiStartGetPPD(int64_t handle, const bidi::rpc::Text& destination) {
  CBiDiConnection* connection = Find(handle);
  const OptionalText path = Incoming(destination);
  if (!path) return 0;
  return connection->StartPPD(*path);
}

int32_t RpcHandler::BiDiGetPPD(int64_t handle, const bidi::rpc::Text& destination) {
  CBiDiConnection* connection = Find(handle);
  const OptionalText path = Incoming(destination);
  // Starts the PPD transfer the way BiDiStartGetPPD does, then blocks for its result. If it cannot
  // start, the answer is 0 without waiting.
  if (!path || !connection->StartPPD(*path)) return 0;
  return connection->WaitPPD();
}
