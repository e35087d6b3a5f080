// A listening Unix-domain stream socket: made at a path only this user may use, it accepts
// clients, rides out accept failures with a short back-off, and can be stopped from another
// thread while an accept is waiting.
#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "platform/stream_socket.h"

namespace platform {

class UnixStreamListener {
 public:
  // An accept failure: its errno, and whether it is one that passes by itself (descriptors
  // or memory short, a client gone before it was taken).
  using FailureReport = std::function<void(int error, bool transient)>;

  static constexpr int kDefaultRetryMs = 100;

  explicit UnixStreamListener(int retryMs = kDefaultRetryMs) : retryMs_(retryMs) {}
  ~UnixStreamListener();  // closes and removes the socket it made
  UnixStreamListener(const UnixStreamListener&) = delete;
  UnixStreamListener& operator=(const UnixStreamListener&) = delete;

  // Listens at `path` with mode 0600, replacing a socket left there. False, with `error`
  // saying why, when the endpoint cannot be made.
  bool Open(const std::string& path, std::string* error);
  // The next client, or a closed socket once Stop was called. A failing accept is tried
  // again every retryMs until it succeeds or Stop; `report` hears of a run of failures once,
  // at its first failure (and again if the error changes).
  StreamSocket Accept(const FailureReport& report);
  // Makes the waiting and every later Accept return a closed socket. Any thread.
  void Stop();
  // Stops listening and removes the socket file.
  void Close();

  static bool IsTransient(int error);

 private:
  // True when Stop was called, waiting at most `timeoutMs` for it (-1: without limit) and
  // returning early when `fd` becomes readable.
  bool WaitForStop(int timeoutMs, int fd = -1);

  const int retryMs_;
  std::string path_;
  int listening_ = -1;
  int wake_ = -1;
  std::atomic<bool> stopped_{false};
  int burstError_ = 0;  // errno of the run of failures under way, 0 outside one
};

}  // namespace platform
