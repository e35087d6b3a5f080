/*
 * Sets up an isolated `bidiserver` run for one test: a temporary directory with owner-only
 * permissions, a copy of the library under a title unique to this harness, and a controller
 * description whose call log lands in that directory. The record and endpoint paths come from
 * `InstancePathsFor` on "title:base name", so they belong to this harness alone. Unless disabled,
 * the constructor opens the shared record and, under the instance mutex, counts the harness as a
 * client, which keeps the server's watchdog from stopping it until `ReleaseClient`. `Environment`
 * hands the runtime directory, configuration and watchdog periods to every server and `bidictl`
 * child alike.
 */
#include "tests/bidiserver/server_harness.h"

#include <gtest/gtest.h>
#include <thrift/TOutput.h>
#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/transport/TBufferTransports.h>
#include <thrift/transport/TSocket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "bidiserver/bidi_share.h"
#include "bidiserver/instance_paths.h"
#include "common/auto_mutex.h"
#include "platform/codepage.h"
#include "tools/bidictl/text_output.h"

namespace fs = std::filesystem;

// Each pair becomes a two-element JSON array; an empty list gives [].
nlohmann::json Items(std::initializer_list<std::pair<std::string, std::string>> items) {
  nlohmann::json list = nlohmann::json::array();
  for (const auto& [key, value] : items) list.push_back(nlohmann::json::array({key, value}));
  return list;
}

// `__set_value` marks the field as set in Thrift's isset flags, while `Null` leaves it unset; that
// unset field is how a null text travels.
bidi::rpc::Text T(const std::string& text) {
  bidi::rpc::Text result;
  result.__set_value(text);
  return result;
}

bidi::rpc::Text Null() { return bidi::rpc::Text(); }

std::u16string Units(const bidi::rpc::WideText& reply) { return DecodeUtf16Le(reply.text); }

// The condition is tested before the deadline each round, so a condition already true returns true
// even with a zero timeout, and false is returned only right after a failed test past the
// deadline.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

Client::Client(const std::string& endpoint) {
  using namespace apache::thrift;
  // Discards Thrift's diagnostic messages, which the library otherwise prints for every refused
  // connection while `Start` polls.
  GlobalOutput.setOutputFunction([](const char*) {});
  auto socket = std::make_shared<transport::TSocket>(endpoint);
  transport_ = std::make_shared<transport::TBufferedTransport>(socket);
  // Throws when nothing listens at the endpoint; `Start`'s probe depends on that exception
  // escaping the constructor.
  transport_->open();
  client_ = std::make_unique<bidi::rpc::BiDiClient>(
      std::make_shared<protocol::TBinaryProtocol>(transport_));
}

Client::~Client() { Close(); }

// Exceptions are swallowed because the destructor calls this, and a socket already closed by the
// server may throw.
void Client::Close() {
  try {
    if (transport_) transport_->close();
  } catch (...) {
  }
}

int64_t Client::Open(const std::string& ppd, const std::string& address,
                     const std::optional<std::string>& attribute) {
  // An absent attribute is sent as an unset `Text`, not as an empty string.
  return client_->BiDiOpenConnection(T(ppd), T(address), attribute ? T(*attribute) : Null());
}

nlohmann::json ServerHarness::DefaultDescription() {
  return {{"controllers", {{"ctl", {{"connect", true}}}}}};
}

ServerHarness::ServerHarness(nlohmann::json description)
    : ServerHarness(std::move(description), Options()) {}

ServerHarness::ServerHarness(nlohmann::json description, Options options)
    : options_(std::move(options)) {
  // Shared by every harness in the process; with the process id it keeps default titles apart
  // within one process and across parallel test processes.
  static std::atomic<int> serial{0};
  char pattern[] = "/tmp/bidi-test-XXXXXX";
  // `mkdtemp` rewrites the X's of `pattern` in place and returns it; the result is not checked for
  // failure.
  directory_ = ::mkdtemp(pattern);
  fs::permissions(directory_, fs::perms::owner_all, fs::perm_options::replace);
  // The record and the endpoint are named after the library's file title: one per test.
  const std::string title =
      !options_.title.empty() ? options_.title
                              : "zq" + std::to_string(::getpid()) + "_" + std::to_string(serial++);
  library_ = directory_ + "/" + title + ".so";
  // The server loads this copy, so the record and endpoint it derives from the file title are the
  // ones computed below.
  fs::copy_file(options_.library.empty() ? ZQSIM_LIBRARY : options_.library, library_);
  // When this is nullopt, `endpoint_` and `recordPath_` stay empty.
  const std::optional<InstancePaths> paths =
      InstancePathsFor(directory_, title + ":" + platform::WideToUtf8(CBiDiShare::kServerBaseName));
  if (paths) {
    endpoint_ = paths->endpoint;
    recordPath_ = paths->record;
  }
  callsPath_ = directory_ + "/calls.log";
  configPath_ = directory_ + "/controller.json";
  outputPath_ = directory_ + "/server.out";
  errorPath_ = directory_ + "/server.err";
  // A caller-chosen "calls" path is kept; otherwise the log goes where `Calls` reads it.
  if (!description.contains("calls")) description["calls"] = callsPath_;
  // Written before any server starts, since `Environment` points ZQSIM_CONFIG at this file.
  std::ofstream(configPath_) << description.dump(2);

  // Made even when the record is not opened, so `instanceMutex()` is always usable.
  instanceMutex_ = std::make_unique<AutoMutex>(CBiDiShare::kInstanceMutexName, directory_);
  // With `openRecord` false, `record_` stays null, `record()` must not be called, and `holdClient`
  // has no effect.
  if (!options_.openRecord) return;
  const std::u16string library = platform::Utf8ToWide(library_);
  record_ = std::make_unique<CBiDiShare>(CBiDiShare::kServerBaseName, library.c_str(), directory_);
  if (options_.holdClient) {
    // `holding_` tells `ReleaseClient` that exactly one count must be taken back.
    AutoLock hold(*instanceMutex_);
    record_->AddClient();
    holding_ = true;
  }
}

ServerHarness::~ServerHarness() {
  // Releasing the count first lets the idle watchdog stop the server, which `WaitForExit` then
  // awaits for up to 20000 ms.
  ReleaseClient();
  // Only the process kept by `Start` is checked; processes returned by `Spawn` belong to their
  // callers.
  if (server_ && server_->started()) {
    const std::optional<int> code = WaitForExit();
    EXPECT_EQ(code, std::optional<int>(0))
        << "the server did not stop cleanly by itself; it said:\n"
        << ErrorOutput();
  }
  server_.reset();
  record_.reset();
  std::error_code ignored;
  // The `error_code` overload keeps cleanup from throwing inside a destructor.
  fs::remove_all(directory_, ignored);
}

std::map<std::string, std::string> ServerHarness::Environment() const {
  // Caller settings are copied first, so the four harness keys override any entries of the same
  // name.
  std::map<std::string, std::string> environment = options_.environment;
  environment["BIDI_RUNTIME_DIR"] = directory_;
  environment["ZQSIM_CONFIG"] = configPath_;
  environment["BIDI_WATCHDOG_CHECK_MS"] = std::to_string(options_.checkMs);
  environment["BIDI_WATCHDOG_IDLE_MS"] = std::to_string(options_.idleMs);
  return environment;
}

std::unique_ptr<ChildProcess> ServerHarness::Spawn(const std::string& library) {
  ChildProcess::Options options;
  options.environment = Environment();
  options.outputPath = outputPath_;
  options.errorPath = errorPath_;
  options.descriptorLimit = options_.descriptorLimit;
  // An empty `library` means the harness's own copy.
  return std::make_unique<ChildProcess>(
      BIDISERVER_PROGRAM, std::vector<std::string>{library.empty() ? library_ : library}, options);
}

bool ServerHarness::Start() {
  // Replaces, and so destroys, any process a previous `Start` kept.
  server_ = Spawn();
  if (!server_->started()) return false;
  // Polling ends early when the process exits; the result is true only if a probe connected and
  // the process still runs. A server that quits at once makes the lambda true immediately,
  // `Running()` false, and `Start` false.
  return WaitUntil(
             [&] {
               if (!server_->Running()) return true;
               try {
                 Client probe(endpoint_);
                 return true;
               } catch (...) {
                 return false;
               }
             },
             20000) &&
         server_->Running();
}

void ServerHarness::ReleaseClient() {
  // Repeated calls do nothing after the first.
  if (!holding_) return;
  AutoLock hold(*instanceMutex_);
  record_->RemoveClient();
  holding_ = false;
}

void ServerHarness::CloseRecord() {
  ReleaseClient();
  record_.reset();
}

std::optional<int> ServerHarness::WaitForExit(int timeoutMs) {
  // Nullopt both when `Start` never ran and when the wait runs out.
  return server_ ? server_->Wait(timeoutMs) : std::nullopt;
}

std::vector<std::string> ServerHarness::Calls() const {
  std::ifstream file(callsPath_);
  std::vector<std::string> lines;
  // A missing log gives an empty list.
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  return lines;
}

int ServerHarness::CountCalls(const std::string& entryPoint) const {
  int count = 0;
  for (const std::string& line : Calls()) {
    // An exact match or the name followed by a tab: "ZQServerConnect" counts
    // "ZQServerConnect\tctl" but not "ZQServerConnectEx".
    if (line == entryPoint || line.rfind(entryPoint + "\t", 0) == 0) ++count;
  }
  return count;
}

std::string ReadWhole(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

std::string ServerHarness::Output() const { return ReadWhole(outputPath_); }

std::string ServerHarness::ErrorOutput() const { return ReadWhole(errorPath_); }

std::unique_ptr<ChildProcess> ServerHarness::StartBatch(const std::string& outputName) {
  ChildProcess::Options options;
  options.environment = Environment();
  // The input pipe lets the test write batch commands and close the input to end the session.
  options.inputPipe = true;
  options.outputPath = directory_ + "/" + outputName;
  return std::make_unique<ChildProcess>(
      BIDICTL_PROGRAM, std::vector<std::string>{"--library", library_, "--no-start", "batch"},
      options);
}

int ServerHarness::Bidictl(const std::vector<std::string>& arguments, std::string* output,
                           const std::string& input) {
  // The fixed arguments come first; the caller's follow them.
  std::vector<std::string> all = {"--library", library_, "--no-start"};
  all.insert(all.end(), arguments.begin(), arguments.end());
  return RunToEnd(BIDICTL_PROGRAM, all, Environment(), output, input);
}
