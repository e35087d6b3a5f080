// A real `bidiserver` on the simulated controller library, for integration tests: its own
// runtime directory, its own copy of the library (so its shared record is its own), a
// controller description, and Thrift clients to talk to it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "bidiserver/rpc/gen/BiDi.h"
#include "tests/bidiserver/child_process.h"

class CBiDiShare;
class AutoMutex;

namespace apache::thrift::transport {
class TTransport;
}

// A list of controller items as the description writes it: [[KEY, VALUE], ...].
nlohmann::json Items(std::initializer_list<std::pair<std::string, std::string>> items);

// A wide string for the procedures, or a null one.
bidi::rpc::Text T(const std::string& text);
bidi::rpc::Text Null();
// UTF-16LE bytes of a reply as text.
std::u16string Units(const bidi::rpc::WideText& reply);

// One client connection.
class Client {
 public:
  explicit Client(const std::string& endpoint);  // throws a Thrift exception on failure
  ~Client();
  bidi::rpc::BiDiClient* operator->() { return client_.get(); }
  int64_t Open(const std::string& ppd, const std::string& address,
               const std::optional<std::string>& attribute = std::nullopt);
  void Close();  // closes the socket

 private:
  std::shared_ptr<apache::thrift::transport::TTransport> transport_;
  std::unique_ptr<bidi::rpc::BiDiClient> client_;
};

class ServerHarness {
 public:
  struct Options {
    uint32_t checkMs = 100;  // watchdog periods
    uint32_t idleMs = 300;
    bool openRecord = true;  // hold the shared record open, as driver clients do
    bool holdClient = true;  // and count this test as a client while it runs
    std::string library;     // another library than the simulated one
    std::map<std::string, std::string> environment;  // more settings for the server
    std::optional<int> descriptorLimit;              // the server's open-file limit
    std::string title;  // the library's file title; by default one of its own
  };

  // A description with one controller "ctl" that connects and reports nothing.
  static nlohmann::json DefaultDescription();

  explicit ServerHarness(nlohmann::json description = DefaultDescription());
  ServerHarness(nlohmann::json description, Options options);
  // Lets the server stop by itself and expects a clean exit (sanitizers included).
  ~ServerHarness();

  // Starts a server process and waits for its endpoint; false when none came up.
  bool Start();
  // Starts a server process without waiting; for servers expected to leave at once.
  std::unique_ptr<ChildProcess> Spawn(const std::string& library = "");
  ChildProcess& server() { return *server_; }
  void ReleaseClient();  // stop counting this test as a client
  void CloseRecord();    // and stop holding the shared record
  // Waits for the server to stop by itself; its exit code, or nullopt.
  std::optional<int> WaitForExit(int timeoutMs = 20000);

  std::unique_ptr<Client> Connect() { return std::make_unique<Client>(endpoint_); }
  const std::string& endpoint() const { return endpoint_; }
  const std::string& library() const { return library_; }
  const std::string& directory() const { return directory_; }
  const std::string& recordPath() const { return recordPath_; }
  CBiDiShare& record() { return *record_; }
  AutoMutex& instanceMutex() { return *instanceMutex_; }
  std::map<std::string, std::string> Environment() const;

  // Lines of the library's call log, and how many of them start with `entryPoint`.
  std::vector<std::string> Calls() const;
  int CountCalls(const std::string& entryPoint) const;
  // What the servers wrote to standard output, and to standard error.
  std::string Output() const;
  std::string ErrorOutput() const;
  // A bidictl batch session on this server's library, its commands written to its standard
  // input, its standard output in the file `outputName` of the harness's directory.
  std::unique_ptr<ChildProcess> StartBatch(const std::string& outputName = "bidictl.out");
  // Runs bidictl against this server to its end; its exit code and output.
  int Bidictl(const std::vector<std::string>& arguments, std::string* output,
              const std::string& input = "");

 private:
  Options options_;
  std::string directory_;
  std::string library_;
  std::string endpoint_;
  std::string callsPath_;
  std::string configPath_;
  std::string outputPath_;
  std::string errorPath_;
  std::string recordPath_;
  std::unique_ptr<AutoMutex> instanceMutex_;
  std::unique_ptr<CBiDiShare> record_;
  bool holding_ = false;
  std::unique_ptr<ChildProcess> server_;
};

// The whole content of a file; empty when it cannot be read.
std::string ReadWhole(const std::string& path);

// Waits until `condition` holds, checking every 10 ms; false after `timeoutMs`.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 10000);
