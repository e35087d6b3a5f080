// Runs whole, checked messages (see message_reader.h) through the generated processor into
// one client connection's handler. At most kMaxConcurrentCalls procedures run at once in
// the whole server; a call waits for a slot only once it has arrived in full, so clients
// that send slowly hold no slot.
#pragma once

#include <memory>
#include <string>

#include "bidiserver/rpc/gen/BiDi.h"

class CallDispatcher {
 public:
  static constexpr int kMaxConcurrentCalls = 20;

  explicit CallDispatcher(std::shared_ptr<bidi::rpc::BiDiIf> handler);

  // Runs `message` and puts its reply in `reply` (nothing for a one-way call). False, with
  // `why`, when the processor could not make sense of it.
  bool Dispatch(const std::string& message, std::string* reply, std::string* why);

 private:
  bidi::rpc::BiDiProcessor processor_;
};
