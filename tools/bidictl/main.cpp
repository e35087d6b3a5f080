// bidictl: a client of the server, one command per procedure, or a batch of commands over
// one client connection.
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "tools/bidictl/command_runner.h"
#include "tools/bidictl/server_session.h"

int main(int argc, char** argv) {
  ServerSession::Options options;
  options.server = BIDI_SERVER_PROGRAM;
  CommandRunner::OpenArguments open;
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    const bool hasValue = i + 1 < argc;
    if (argument == "--no-start") {
      options.start = false;
    } else if (argument == "--library" && hasValue) {
      options.library = argv[++i];
    } else if (argument == "--endpoint" && hasValue) {
      options.endpoint = argv[++i];
    } else if (argument == "--server" && hasValue) {
      options.server = argv[++i];
    } else if (argument == "--ppd" && hasValue) {
      open.ppd = argv[++i];
    } else if (argument == "--address" && hasValue) {
      open.address = argv[++i];
    } else if (argument == "--attribute" && hasValue) {
      open.attribute = argv[++i];
    } else if (argument.rfind("--", 0) == 0) {
      std::cerr << BidictlUsage();
      return kUsageOrTransport;
    } else {
      words.push_back(argument);
    }
  }
  if (words.empty() || options.library.empty() == options.endpoint.empty()) {
    std::cerr << BidictlUsage();
    return kUsageOrTransport;
  }
  std::string error;
  std::unique_ptr<ServerSession> session = ServerSession::Open(options, error);
  if (!session) {
    std::cerr << "bidictl: " << error << '\n';
    return kUsageOrTransport;
  }
  CommandRunner runner(*session, std::cout, std::cerr);
  if (words[0] == "batch" && words.size() == 1) return runner.RunBatch(std::cin);
  return runner.RunOnce(words, open);
}
