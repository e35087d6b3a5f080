// A connected stream socket owned by one thread of the server: receives with an optional
// time limit, sends whole buffers, and can have its receiving side shut from another thread
// so that a blocked receive returns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace platform {

class StreamSocket {
 public:
  static constexpr int kNoTimeLimit = -1;

  struct Received {
    enum class Status { kData, kEnd, kTimedOut, kFailed };
    Status status = Status::kFailed;
    size_t size = 0;  // bytes received, for kData
    int error = 0;    // errno, for kFailed
  };

  StreamSocket() = default;
  explicit StreamSocket(int descriptor) : descriptor_(descriptor) {}
  ~StreamSocket();
  StreamSocket(StreamSocket&& other) noexcept;
  StreamSocket& operator=(StreamSocket&& other) noexcept;
  StreamSocket(const StreamSocket&) = delete;
  StreamSocket& operator=(const StreamSocket&) = delete;

  bool IsOpen() const { return descriptor_ >= 0; }
  int Descriptor() const { return descriptor_; }

  // Up to `size` bytes as soon as any arrive. `timeoutMs` bounds the wait for them;
  // kNoTimeLimit waits as long as it takes.
  Received Receive(void* buffer, size_t size, int timeoutMs);
  // Sends all of `data`. Fails (false, with errno in `error`) when the peer is gone or takes
  // nothing for `stallMs`.
  bool SendAll(const void* data, size_t size, int stallMs, int* error);
  // Makes receives end as at the end of the stream; safe while another thread receives.
  void ShutdownReceiving();
  // Ends both directions: the peer reads the end of the stream.
  void ShutdownBoth();
  void Close();

 private:
  int descriptor_ = -1;
};

}  // namespace platform
