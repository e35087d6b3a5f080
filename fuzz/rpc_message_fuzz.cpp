// Raw client bytes through the server's message handling: the whole-message reader and its
// checks, then the generated processor and the real handler for every message accepted.
// Nothing the bytes say may crash the server or trip a sanitizer; handles the bytes do not
// open simply raise InvalidHandle.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "bidiserver/rpc/call_dispatcher.h"
#include "bidiserver/rpc/message_reader.h"
#include "bidiserver/rpc/rpc_handler.h"

namespace {

// The input in pieces of a few bytes, as a socket may deliver it, then its end.
class InputSource : public ByteSource {
 public:
  InputSource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  Result Receive(uint8_t* buffer, size_t size, int) override {
    Result result;
    if (at_ == size_) {
      result.status = Result::Status::kEnd;
      return result;
    }
    const size_t piece = std::min({size, size_ - at_, static_cast<size_t>(1 + (at_ * 7) % 13)});
    std::copy(data_ + at_, data_ + at_ + piece, buffer);
    at_ += piece;
    result.status = Result::Status::kData;
    result.size = piece;
    return result;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The server object made by the first open keeps its record and locks here.
  const std::filesystem::path directory =
      std::filesystem::temp_directory_path() / "bidi-rpc-message-fuzz";
  std::filesystem::create_directories(directory);
  setenv("BIDI_RUNTIME_DIR", directory.c_str(), 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InputSource source(data, size);
  MessageLimits limits;
  MessageReader reader(source, limits);
  auto handler = std::make_shared<RpcHandler>();
  CallDispatcher dispatcher(handler);
  std::string message, reply, why;
  while (reader.Next(&message, &why) == MessageReader::Outcome::kMessage) {
    if (!dispatcher.Dispatch(message, &reply, &why)) break;
  }
  handler->RunDown();
  return 0;
}
