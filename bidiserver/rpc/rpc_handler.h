// The ten procedures for one client connection. Every context handle the client opens is
// valid on this client connection only; when the client goes away, the handles it still
// holds are run down as closed ones are.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>

#include "bidiserver/rpc/gen/BiDi.h"  // generated from rpc/bidi.thrift

class CBiDiConnection;

class RpcHandler : public bidi::rpc::BiDiIf {
 public:
  RpcHandler() = default;
  ~RpcHandler() override;  // runs down what is left
  RpcHandler(const RpcHandler&) = delete;
  RpcHandler& operator=(const RpcHandler&) = delete;

  // Closes every handle still open, each with the "Request to shutdown" line.
  void RunDown();

  int64_t BiDiOpenConnection(const bidi::rpc::Text& settingsPath,
                             const bidi::rpc::Text& controllerAddress,
                             const bidi::rpc::Text& attributeName) override;
  int64_t BiDiCloseConnection(int64_t handle) override;
  void BiDiRequest(int64_t handle, int32_t mask) override;
  void BiDiGetSettings(bidi::rpc::WideText& result, int64_t handle, int32_t mask) override;
  int32_t BiDiWaitConnected(int64_t handle) override;
  int32_t BiDiIsConnectedTo(int64_t handle, const bidi::rpc::Text& controllerAddress) override;
  int32_t BiDiStartDiscovery(int64_t handle, const bidi::rpc::Text& first,
                             const bidi::rpc::Text& second, int32_t number) override;
  void BiDiDiscover(bidi::rpc::WideText& result, int64_t handle, const bidi::rpc::Text& first,
                    const bidi::rpc::Text& second, int32_t number) override;
  int32_t BiDiStartGetPPD(int64_t handle, const bidi::rpc::Text& destination) override;
  int32_t BiDiGetPPD(int64_t handle, const bidi::rpc::Text& destination) override;

 private:
  // The connection of `handle`; throws InvalidHandle for a null, unknown or closed one.
  CBiDiConnection* Find(int64_t handle);
  static void Close(CBiDiConnection* connection);

  std::mutex mutex_;
  std::map<int64_t, CBiDiConnection*> handles_;
};
