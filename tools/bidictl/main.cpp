// bidictl: a client of the server, one command per procedure, or a batch of commands over
// one client connection.
#include <iostream>
#include <string>
#include <vector>

#include "tools/bidictl/client_paths.h"
#include "tools/bidictl/command_runner.h"
#include "tools/bidictl/server_session.h"

namespace {

// Prints the problem and a pointer to --help on standard error, and yields status 2.
int UsageError(const std::string& what) {
  std::cerr << "bidictl: " << what << "\n(bidictl --help shows the usage)\n";
  return kUsageOrTransport;
}

}  // namespace

int main(int argc, char** argv) {
  ServerSession::Options options;
  options.server = BIDI_SERVER_PROGRAM;
  CommandRunner::OpenArguments open;
  std::vector<std::string> words;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    // Anything not beginning with "--" (including "-h"), and everything after "--", is a command
    // word, so options and command words may mix in any order.
    if (optionsEnded || argument.rfind("--", 0) != 0) {
      words.push_back(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    // --help and --version end the run at once, even when later arguments would be wrong.
    if (argument == "--help") {
      std::cout << BidictlUsage();
      return kSucceeded;
    }
    if (argument == "--version") {
      std::cout << "bidictl " BIDI_VERSION "\n";
      return kSucceeded;
    }
    if (argument == "--no-start") {
      options.start = false;
      continue;
    }
    // Picks the string that the next argument fills; emplace makes the optional present, so --ppd
    // "" sends an empty string rather than null. A repeated option keeps its last value.
    std::string* value = argument == "--library"     ? &options.library
                         : argument == "--endpoint"  ? &options.endpoint
                         : argument == "--server"    ? &options.server
                         : argument == "--ppd"       ? &open.ppd.emplace()
                         : argument == "--address"   ? &open.address.emplace()
                         : argument == "--attribute" ? &open.attribute.emplace()
                                                     : nullptr;
    if (value == nullptr) return UsageError("unknown option " + argument);
    if (i + 1 >= argc) return UsageError(argument + " needs a value");
    *value = argv[++i];
    // Only the server options refuse an empty value; PPD, address and attribute may be empty.
    if (value->empty() &&
        (value == &options.library || value == &options.endpoint || value == &options.server)) {
      return UsageError(argument + " needs a value");
    }
  }
  // The command words are checked before the server options, so a bad command is reported even
  // when no server is named.
  if (const std::string problem = CommandProblem(words); !problem.empty()) {
    return UsageError(problem);
  }
  if (options.library.empty() && options.endpoint.empty()) {
    return UsageError("name the server: --library LIBRARY or --endpoint SOCKET");
  }
  if (!options.library.empty() && !options.endpoint.empty()) {
    return UsageError("--library and --endpoint exclude each other");
  }
  // The server loads the library from its own working directory.
  options.library = AbsolutePath(options.library);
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
