// Runs bidictl's commands over one server session and prints their results.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tools/bidictl/server_session.h"

namespace apache::thrift {
class TException;
}

// Exit statuses, the worst one wins.
enum Outcome : int { kSucceeded = 0, kFailed = 1, kUsageOrTransport = 2 };

class CommandRunner {
 public:
  // The strings a one-shot command opens its connection with; unset ones travel as null.
  struct OpenArguments {
    std::optional<std::string> ppd;
    std::optional<std::string> address;
    std::optional<std::string> attribute;
  };

  CommandRunner(ServerSession& session, std::ostream& out, std::ostream& err)
      : session_(session), out_(out), err_(err) {}

  // A command with its arguments, on a connection of its own that is closed afterwards.
  Outcome RunOnce(const std::vector<std::string>& words, const OpenArguments& open);
  // Batch commands from `in`, one per line, over this session's client connection.
  Outcome RunBatch(std::istream& in);

 private:
  // A procedure command on `handle`, arguments after the command word.
  Outcome RunProcedure(const std::string& command, int64_t handle,
                       const std::vector<std::string>& arguments);
  Outcome Open(const OpenArguments& open, int64_t& handle);
  Outcome Close(int64_t handle);
  Outcome RunBatchLine(const std::vector<std::string>& words);
  // A call that threw: a lost connection, a fault of the server, or an unreadable reply.
  Outcome ReportCallFailure(const apache::thrift::TException& error);

  ServerSession& session_;
  std::ostream& out_;
  std::ostream& err_;
  std::map<std::string, int64_t> handles_;
  int nextHandleName_ = 1;
};

// The usage text.
const char* BidictlUsage();

// What is wrong with a command line's command words (a batch included), or "".
std::string CommandProblem(const std::vector<std::string>& words);
