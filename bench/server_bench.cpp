// Server round trips: BiDiGetSettings on a connection whose configuration is loaded (five
// settings of the sample PPD), beside a bare
// Unix-socket round trip of the same request and reply sizes; and calls per second with 20
// concurrent clients.
#include <benchmark/benchmark.h>
#include <thrift/TOutput.h>
#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/transport/TBufferTransports.h>
#include <thrift/transport/TServerSocket.h>
#include <thrift/transport/TSocket.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "bidiserver/bidi_share.h"
#include "bidiserver/rpc/gen/BiDi.h"
#include "common/auto_mutex.h"
#include "common/waits.h"
#include "platform/codepage.h"
#include "platform/process.h"

namespace {

namespace fs = std::filesystem;
using apache::thrift::protocol::TBinaryProtocol;
using apache::thrift::transport::TBufferedTransport;
using apache::thrift::transport::TMemoryBuffer;
using apache::thrift::transport::TSocket;

// __set_value also marks the field as set, which Thrift needs for the field to be written.
bidi::rpc::Text T(const std::string& text) {
  bidi::rpc::Text result;
  result.__set_value(text);
  return result;
}

struct Connection {
  explicit Connection(const std::string& endpoint) {
    transport = std::make_shared<TBufferedTransport>(std::make_shared<TSocket>(endpoint));
    // open throws when nothing listens yet; BenchServer's probe loop relies on this to retry.
    transport->open();
    client = std::make_unique<bidi::rpc::BiDiClient>(std::make_shared<TBinaryProtocol>(transport));
  }
  ~Connection() { transport->close(); }
  std::shared_ptr<TBufferedTransport> transport;
  std::unique_ptr<bidi::rpc::BiDiClient> client;
};

// One server on the simulated controller for the whole run, counted as held by this
// process; it stops by itself shortly after the run.
class BenchServer {
 public:
  // The server is built and started on the first call only and torn down at program exit.
  static BenchServer& Get() {
    static BenchServer server;
    return server;
  }
  const std::string& endpoint() const { return endpoint_; }
  const std::string& directory() const { return directory_; }
  const std::string& ppd() const { return ppd_; }

  ~BenchServer() {
    {
      // The client count is dropped under the same instance mutex that guarded AddClient. The
      // record is released before its directory is removed.
      AutoLock hold(*mutex_);
      record_->RemoveClient();
    }
    record_.reset();
    std::error_code ignored;
    fs::remove_all(directory_, ignored);
  }

 private:
  BenchServer() {
    // Thrift's diagnostics are silenced so that failed probe connects print nothing.
    apache::thrift::GlobalOutput.setOutputFunction([](const char*) {});
    char pattern[] = "/tmp/bidi-bench-XXXXXX";
    // mkdtemp replaces the XXXXXX in `pattern` in place; the directory is then limited to its
    // owner.
    directory_ = ::mkdtemp(pattern);
    fs::permissions(directory_, fs::perms::owner_all, fs::perm_options::replace);
    const std::string library = directory_ + "/zqbench.so";
    fs::copy_file(ZQSIM_LIBRARY, library);
    ppd_ = directory_ + "/printer.ppd";
    fs::copy_file(SAMPLE_PPD, ppd_);
    // The controller is named "ctl", the address that LoadedConnection opens.
    std::ofstream(directory_ + "/controller.json") << R"({"controllers": {"ctl": {
        "features": [["Media Type", "Recycled"], ["Duplex", "DuplexNoTumble"],
                     ["Resolution", "1200dpi"]],
        "installables": [["OptionTray3", "True"], ["InstalledMemory", "1024MB"]]}}})";
    ::setenv("BIDI_RUNTIME_DIR", directory_.c_str(), 1);
    ::setenv("ZQSIM_CONFIG", (directory_ + "/controller.json").c_str(), 1);
    ::setenv("BIDI_WATCHDOG_CHECK_MS", "100", 1);
    ::setenv("BIDI_WATCHDOG_IDLE_MS", "500", 1);
    // This process registers itself as a client under the instance mutex before the server starts.
    mutex_ = std::make_unique<AutoMutex>(CBiDiShare::kInstanceMutexName);
    const std::u16string wideLibrary = platform::Utf8ToWide(library);
    record_ = std::make_unique<CBiDiShare>(CBiDiShare::kServerBaseName, wideLibrary.c_str());
    {
      AutoLock hold(*mutex_);
      record_->AddClient();
    }
    endpoint_ = record_->EndpointPath();
    // The environment is set above, before this start, so a server that inherits it sees the
    // runtime directory and settings.
    platform::StartDetachedProcess(BIDISERVER_PROGRAM, {library});
    // Up to 500 probes 20 ms apart, about 10 seconds in all. The first connect that succeeds
    // returns, and the probe connection closes at once. If every probe fails, the process aborts.
    for (int attempt = 0; attempt < 500; ++attempt) {
      try {
        Connection probe(endpoint_);
        return;
      } catch (...) {
        TimedPause(20);
      }
    }
    std::abort();
  }

  std::string directory_;
  std::string ppd_;
  std::string endpoint_;
  std::unique_ptr<AutoMutex> mutex_;
  std::unique_ptr<CBiDiShare> record_;
};

// A connection whose configuration is loaded, as a driver's is after its first request.
struct LoadedConnection {
  LoadedConnection() : connection(BenchServer::Get().endpoint()) {
    handle = connection.client->BiDiOpenConnection(T(BenchServer::Get().ppd()), T("ctl"), T("vp"));
    bidi::rpc::WideText reply;
    connection.client->BiDiGetSettings(reply, handle, 2);
    // One call made before timing loads the configuration, so timed calls measure only the round
    // trip.
    if (reply.result != 1) std::abort();  // the configuration must have arrived
  }
  Connection connection;
  int64_t handle = 0;
};

void BM_GetSettingsRoundTrip(benchmark::State& state) {
  LoadedConnection loaded;
  bidi::rpc::WideText reply;
  for (auto _ : state) {
    // Every iteration is a full request and reply on the same connection and handle, reusing one
    // reply object.
    loaded.connection.client->BiDiGetSettings(reply, loaded.handle, 2);
    benchmark::DoNotOptimize(reply);
  }
}
BENCHMARK(BM_GetSettingsRoundTrip);

// The bytes of one BiDiGetSettings call and of its reply.
std::pair<size_t, size_t> GetSettingsSizes() {
  LoadedConnection loaded;
  bidi::rpc::WideText reply;
  loaded.connection.client->BiDiGetSettings(reply, loaded.handle, 2);
  // The call is serialized into memory by a client that only sends. The reply is built from a real
  // result and written as a T_REPLY message, so both sizes are the binary protocol's bytes for
  // this exchange.
  auto call = std::make_shared<TMemoryBuffer>();
  bidi::rpc::BiDiClient writer(std::make_shared<TBinaryProtocol>(call));
  writer.send_BiDiGetSettings(loaded.handle, 2);
  auto answer = std::make_shared<TMemoryBuffer>();
  TBinaryProtocol out(answer);
  bidi::rpc::BiDi_BiDiGetSettings_result result;
  result.success = reply;
  result.__isset.success = true;
  out.writeMessageBegin("BiDiGetSettings", apache::thrift::protocol::T_REPLY, 0);
  result.write(&out);
  out.writeMessageEnd();
  return {call->available_read(), answer->available_read()};
}

void BM_BareSocketRoundTrip(benchmark::State& state) {
  const auto [requestBytes, replyBytes] = GetSettingsSizes();
  const std::string path = BenchServer::Get().directory() + "/echo.sock";
  apache::thrift::transport::TServerSocket listener(path);
  // Listening starts before the echo thread accepts and before the client opens, so the connect
  // finds a listener.
  listener.listen();
  std::thread echo([&, requestBytes = requestBytes, replyBytes = replyBytes] {
    auto peer = listener.accept();
    std::vector<uint8_t> request(requestBytes), reply(replyBytes, 1);
    try {
      // The echo reads exactly one request's bytes and writes one reply of 1s until the client
      // closes; readAll then throws, and the catch ends the thread.
      for (;;) {
        peer->readAll(request.data(), static_cast<uint32_t>(request.size()));
        peer->write(reply.data(), static_cast<uint32_t>(reply.size()));
      }
    } catch (...) {
    }
  });
  {
    TSocket client(path);
    client.open();
    std::vector<uint8_t> request(requestBytes, 2), reply(replyBytes);
    for (auto _ : state) {
      client.write(request.data(), static_cast<uint32_t>(request.size()));
      client.readAll(reply.data(), static_cast<uint32_t>(reply.size()));
    }
    // The client closes before join; otherwise the echo thread would stay blocked in readAll and
    // join would never return.
    client.close();
  }
  echo.join();
  listener.close();
  fs::remove(path);
  state.counters["request_bytes"] = static_cast<double>(requestBytes);
  state.counters["reply_bytes"] = static_cast<double>(replyBytes);
}
BENCHMARK(BM_BareSocketRoundTrip);

// Calls per second over 20 client connections calling at once.
void BM_ConcurrentClients(benchmark::State& state) {
  // With Threads(20), each thread runs this function and opens its own LoadedConnection, so there
  // are 20 connections and handles. Items are summed over the threads and measured against
  // wall-clock time.
  LoadedConnection loaded;
  bidi::rpc::WideText reply;
  for (auto _ : state) {
    loaded.connection.client->BiDiGetSettings(reply, loaded.handle, 2);
    benchmark::DoNotOptimize(reply);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ConcurrentClients)->Threads(20)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
