/*
 * Feeds one already checked message through the generated Thrift processor with the binary
 * protocol and returns the serialized reply. While the procedure runs, the call holds one slot of
 * a semaphore that all dispatchers in the process share, so that at most kMaxConcurrentCalls
 * procedures run at once.
 */
#include "bidiserver/rpc/call_dispatcher.h"

#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/transport/TBufferTransports.h>

#include <semaphore>

#include "bidiserver/rpc/message_reader.h"

using apache::thrift::protocol::TBinaryProtocol;
using apache::thrift::transport::TMemoryBuffer;

namespace {

// A function-local static, so every CallDispatcher shares one semaphore, which is built on first
// use with all kMaxConcurrentCalls slots free.
std::counting_semaphore<CallDispatcher::kMaxConcurrentCalls>& CallSlots() {
  static std::counting_semaphore<CallDispatcher::kMaxConcurrentCalls> slots(
      CallDispatcher::kMaxConcurrentCalls);
  return slots;
}

class CallSlot {
 public:
  // Blocks until one of the 20 slots is free. The destructor gives the slot back on every exit
  // from the try block, a thrown TException included.
  CallSlot() { CallSlots().acquire(); }
  ~CallSlot() { CallSlots().release(); }
  CallSlot(const CallSlot&) = delete;
  CallSlot& operator=(const CallSlot&) = delete;
};

}  // namespace

CallDispatcher::CallDispatcher(std::shared_ptr<bidi::rpc::BiDiIf> handler)
    : processor_(std::move(handler)) {}

bool CallDispatcher::Dispatch(const std::string& message, std::string* reply, std::string* why) {
  // The processor only reads; the buffer observes the message without copying it.
  auto input =
      std::make_shared<TMemoryBuffer>(reinterpret_cast<uint8_t*>(const_cast<char*>(message.data())),
                                      static_cast<uint32_t>(message.size()));
  auto output = std::make_shared<TMemoryBuffer>();
  // Reads with the same string and container limits that MessageReader enforces, in strict mode
  // for both reading and writing.
  auto in = std::make_shared<TBinaryProtocol>(input, MessageLimits::kMaxStringBytes,
                                              MessageLimits::kMaxContainerItems, true, true);
  auto out = std::make_shared<TBinaryProtocol>(output);
  try {
    // The slot is taken only now, after the message is wholly in memory, and is held until process
    // returns.
    CallSlot slot;
    if (!processor_.process(in, out, nullptr)) {
      *why = "the processor refused it";
      return false;
    }
  } catch (const apache::thrift::TException& failure) {
    *why = failure.what();
    return false;
  }
  *reply = output->getBufferAsString();
  return true;
}
