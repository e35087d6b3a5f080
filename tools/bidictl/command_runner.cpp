/*
 * Turns bidictl's command words into calls on the server's client and maps their results to exit
 * statuses. A one-shot command runs RunOnce, then Open, RunProcedure and Close, on a connection of
 * its own. In batch mode RunBatch reads lines, and RunBatchLine keeps the names it gives opened
 * connections in handles_ so that later lines can refer to them. RunProcedure checks arguments,
 * makes the call and prints the result for every procedure command. Thrift exceptions other than
 * InvalidHandle reach RunOnce or RunBatch, which report them through ReportCallFailure; every
 * server call here goes through the client that session_.Call() returns.
 */
#include "tools/bidictl/command_runner.h"

#include <thrift/TApplicationException.h>
#include <thrift/transport/TTransportException.h>

#include <charconv>
#include <istream>
#include <ostream>
#include <sstream>

#include "platform/codepage.h"
#include "tools/bidictl/client_paths.h"
#include "tools/bidictl/text_output.h"

namespace {

// An empty optional leaves the value unset, so the field goes out without its isset flag; an empty
// string, by contrast, is set and sent.
bidi::rpc::Text MakeText(const std::optional<std::string>& text) {
  bidi::rpc::Text result;
  if (text) result.__set_value(*text);
  return result;
}

// The string is always set, even when empty.
bidi::rpc::Text MakeText(const std::string& text) { return MakeText(std::optional(text)); }

// Accepts only a whole decimal int32, since from_chars stops at the first non-digit: "6" gives 6,
// while "6x", " 6", "+6", "" and out-of-range text such as "3000000000" give nullopt.
std::optional<int32_t> ParseNumber(const std::string& word) {
  int32_t value = 0;
  const char* end = word.data() + word.size();
  auto [last, error] = std::from_chars(word.data(), end, value);
  if (error != std::errc() || last != end) return std::nullopt;
  return value;
}

// Splits on whitespace as stream extraction does, so runs of spaces or tabs count as one separator
// and no word is empty.
std::vector<std::string> Words(const std::string& line) {
  std::istringstream stream(line);
  std::vector<std::string> words;
  for (std::string word; stream >> word;) words.push_back(word);
  return words;
}

// The number of arguments after the command word for each procedure command; SIZE_MAX marks every
// other word, including batch, open and close, which their callers handle before consulting this
// table.
size_t ArgumentCount(const std::string& command) {
  static const std::map<std::string, size_t> counts = {
      {"get-settings", 1},    {"request", 1},  {"wait-connected", 0}, {"is-connected", 1},
      {"start-discovery", 3}, {"discover", 3}, {"start-get-ppd", 1},  {"get-ppd", 1}};
  auto found = counts.find(command);
  return found == counts.end() ? SIZE_MAX : found->second;
}

}  // namespace

const char* BidictlUsage() {
  return "usage: bidictl (--library LIBRARY | --endpoint SOCKET) [--no-start] [--server PROGRAM]\n"
         "               [--ppd PPD] [--address ADDRESS] [--attribute NAME] COMMAND [ARGUMENTS]\n"
         "       bidictl (--library LIBRARY | --endpoint SOCKET) [--no-start] [--server PROGRAM]\n"
         "               batch\n"
         "       bidictl --help | --version\n"
         "\n"
         "A client of bidiserver. --library names the printer controller library; bidictl finds\n"
         "the server for it in the runtime directory and, unless --no-start is given, starts\n"
         "PROGRAM (bidiserver) for it when none listens. --endpoint talks to a server's socket.\n"
         "Each command opens a connection for the printer PPD (the settings path) and the\n"
         "controller ADDRESS, with the attribute list NAME; an option left out travels as null.\n"
         "\n"
         "commands:\n"
         "  get-settings MASK       wait for the operations in MASK, print their settings,\n"
         "                          one NAME<tab>VALUE line each\n"
         "  request MASK            ask for the operations in MASK without waiting\n"
         "  wait-connected          print 1 once connected to the controller, else 0\n"
         "  is-connected ADDRESS    print 1 when connected to ADDRESS (in any letter case)\n"
         "  start-discovery A B N   start a controller discovery, print 1 when started\n"
         "  discover A B N          run or join a discovery and print what it found\n"
         "  start-get-ppd DEST      start copying the controller's PPD file to DEST\n"
         "  get-ppd DEST            copy the controller's PPD file to DEST and wait, print 1 or 0\n"
         "\n"
         "MASK is a sum of operations: 1 connect, 2 configuration (features and installable\n"
         "options), 4 e-mail notification readiness, 8 multiple defaults, 16 first and 32 second\n"
         "attribute list; e.g. 6 asks for 2 and 4. A, B and N (two strings and a number) are\n"
         "passed to the controller library unchanged; what they select is the library's matter.\n"
         "Relative paths (PPD, DEST, LIBRARY) are taken from bidictl's working directory.\n"
         "\n"
         "batch reads commands from standard input, one per line, over one client connection:\n"
         "  open PPD ADDRESS [NAME] prints the new handle's name (h1, h2, ...) or 0; the other\n"
         "  commands take a handle (or null) first, e.g. \"get-settings h1 2\"; close HANDLE\n"
         "  closes it. Empty lines and lines starting with # are skipped.\n"
         "\n"
         "exit status: 0 success; 1 a procedure returned failure (or no settings); 2 a usage\n"
         "error, no server, or a lost connection. In batch mode the worst of all lines.\n"
         "\n"
         "environment: BIDI_RUNTIME_DIR, the runtime directory of the server's socket, shared\n"
         "record and log (default $XDG_RUNTIME_DIR/bidiserver, else /tmp/bidiserver-UID). A\n"
         "server that bidictl starts writes its diagnostics to SOCKET.log there.\n";
}

// Checks only the command's name and argument count, not whether numbers parse; for example
// {"discover","a","b"} gives "discover takes 3 arguments", and a lone "batch" passes.
std::string CommandProblem(const std::vector<std::string>& words) {
  if (words.empty()) return "no command given";
  if (words[0] == "batch") return words.size() == 1 ? "" : "batch takes no arguments";
  const size_t count = ArgumentCount(words[0]);
  if (count == SIZE_MAX) return "unknown command " + words[0];
  // words is non-empty here, so size() - 1 cannot wrap.
  if (count == words.size() - 1) return "";
  return words[0] + " takes " + std::to_string(count) + (count == 1 ? " argument" : " arguments");
}

// Only the PPD is a path, so only it is made absolute; address and attribute go through untouched,
// and a handle of 0 from the server means the open failed.
Outcome CommandRunner::Open(const OpenArguments& open, int64_t& handle) {
  std::optional<std::string> ppd = open.ppd;
  if (ppd) *ppd = AbsolutePath(*ppd);
  handle = session_.Call().BiDiOpenConnection(MakeText(ppd), MakeText(open.address),
                                              MakeText(open.attribute));
  return handle != 0 ? kSucceeded : kFailed;
}

// Any return value of the call is ignored; closing counts as success unless the call throws, and
// such exceptions reach the caller.
Outcome CommandRunner::Close(int64_t handle) {
  session_.Call().BiDiCloseConnection(handle);
  return kSucceeded;
}

Outcome CommandRunner::RunProcedure(const std::string& command, int64_t handle,
                                    const std::vector<std::string>& arguments) {
  // Repeats the count check because batch lines reach here without CommandProblem. An unknown
  // command also fails here, since its count is SIZE_MAX, so the last branch below sees only
  // start-get-ppd and get-ppd.
  if (ArgumentCount(command) != arguments.size()) {
    err_ << "bidictl: " << command << ": wrong arguments\n";
    return kUsageOrTransport;
  }
  // Taken once, so the shared record is touched once per procedure.
  bidi::rpc::BiDiClient& client = session_.Call();
  auto number = [&](size_t index) { return ParseNumber(arguments[index]); };
  // Prints the procedure's integer result as is; only 1 counts as success, so 0 or any other value
  // gives status 1.
  auto printResult = [&](int32_t result) {
    out_ << result << '\n';
    return result == 1 ? kSucceeded : kFailed;
  };
  try {
    if (command == "get-settings" || command == "request") {
      const std::optional<int32_t> mask = number(0);
      if (!mask) {
        err_ << "bidictl: not a mask: " << arguments[0] << '\n';
        return kUsageOrTransport;
      }
      if (command == "request") {
        client.BiDiRequest(handle, *mask);
        return kSucceeded;
      }
      // The settings come back as UTF-16LE bytes inside the reply; on a result other than 1
      // nothing is printed.
      bidi::rpc::WideText reply;
      client.BiDiGetSettings(reply, handle, *mask);
      if (reply.result != 1) return kFailed;
      out_ << FormatSettingsText(DecodeUtf16Le(reply.text));
      return kSucceeded;
    }
    if (command == "wait-connected") return printResult(client.BiDiWaitConnected(handle));
    if (command == "is-connected") {
      return printResult(client.BiDiIsConnectedTo(handle, MakeText(arguments[0])));
    }
    if (command == "start-discovery" || command == "discover") {
      // N is the third argument; A and B are passed on as text without checks.
      const std::optional<int32_t> count = number(2);
      if (!count) {
        err_ << "bidictl: not a number: " << arguments[2] << '\n';
        return kUsageOrTransport;
      }
      if (command == "start-discovery") {
        return printResult(client.BiDiStartDiscovery(handle, MakeText(arguments[0]),
                                                     MakeText(arguments[1]), *count));
      }
      bidi::rpc::WideText reply;
      client.BiDiDiscover(reply, handle, MakeText(arguments[0]), MakeText(arguments[1]), *count);
      if (reply.result != 1) return kFailed;
      std::u16string text = DecodeUtf16Le(reply.text);
      out_ << platform::WideToUtf8(text) << '\n';
      return kSucceeded;
    }
    // Both remaining commands take a destination path, which is resolved against bidictl's working
    // directory before it is sent.
    const bidi::rpc::Text destination = MakeText(AbsolutePath(arguments[0]));
    if (command == "start-get-ppd") return printResult(client.BiDiStartGetPPD(handle, destination));
    return printResult(client.BiDiGetPPD(handle, destination));
  } catch (const bidi::rpc::InvalidHandle&) {
    err_ << "bidictl: " << command << ": invalid handle\n";
    return kFailed;
  }
}

// Sorts the exception by its dynamic type: transport problems and server-side application errors
// each get their own message, and any other TException is reported as an unreadable reply. All
// three give status 2.
Outcome CommandRunner::ReportCallFailure(const apache::thrift::TException& error) {
  if (dynamic_cast<const apache::thrift::transport::TTransportException*>(&error) != nullptr) {
    err_ << "bidictl: lost the connection to the server: " << error.what() << '\n';
  } else if (dynamic_cast<const apache::thrift::TApplicationException*>(&error) != nullptr) {
    err_ << "bidictl: the server failed the call: " << error.what() << '\n';
  } else {
    err_ << "bidictl: the server's reply cannot be read: " << error.what() << '\n';
  }
  return kUsageOrTransport;
}

Outcome CommandRunner::RunOnce(const std::vector<std::string>& words, const OpenArguments& open) {
  // CommandProblem accepts a lone batch, which main runs through RunBatch instead, so it is
  // refused here as well.
  if (const std::string problem = CommandProblem(words); !problem.empty() || words[0] == "batch") {
    err_ << "bidictl: " << (problem.empty() ? "batch is no one-shot command" : problem) << '\n';
    return kUsageOrTransport;
  }
  try {
    int64_t handle = 0;
    // A failed open gives status 1, and no procedure runs.
    if (Open(open, handle) != kSucceeded) {
      err_ << "bidictl: the server opened no connection (without --ppd or --address it gets "
              "null for them)\n";
      return kFailed;
    }
    const Outcome outcome =
        RunProcedure(words[0], handle, std::vector<std::string>(words.begin() + 1, words.end()));
    // The connection is closed whatever the procedure's outcome, and that outcome, not Close's, is
    // returned.
    Close(handle);
    return outcome;
  } catch (const apache::thrift::TException& error) {
    return ReportCallFailure(error);
  }
}

Outcome CommandRunner::RunBatchLine(const std::vector<std::string>& words) {
  const std::string& command = words[0];
  if (command == "open") {
    // open PPD ADDRESS with an optional attribute list; Open makes the PPD absolute, and the
    // attribute stays null when left out.
    if (words.size() < 3 || words.size() > 4) {
      err_ << "bidictl: open PPD ADDRESS [ATTRIBUTE]\n";
      return kUsageOrTransport;
    }
    OpenArguments open{words[1], words[2], std::nullopt};
    if (words.size() == 4) open.attribute = words[3];
    int64_t handle = 0;
    const Outcome outcome = Open(open, handle);
    if (outcome != kSucceeded) {
      out_ << "0\n";
      return outcome;
    }
    // Names count up from h1, and only successful opens take one, so no name is reused within a
    // batch: open gives h1, a failed open prints 0, and the next successful open gives h2.
    const std::string name = "h" + std::to_string(nextHandleName_++);
    handles_[name] = handle;
    out_ << name << '\n';
    return kSucceeded;
  }
  // Every other command needs at least a handle word; "null" passes the null handle 0 to the
  // server.
  if (words.size() < 2) {
    err_ << "bidictl: " << command << ": the handle comes first\n";
    return kUsageOrTransport;
  }
  // "null" stands for the null handle; a closed handle keeps its value.
  int64_t handle = 0;
  if (words[1] != "null") {
    auto found = handles_.find(words[1]);
    if (found == handles_.end()) {
      err_ << "bidictl: unknown handle " << words[1] << '\n';
      return kUsageOrTransport;
    }
    handle = found->second;
  }
  // close takes only the handle word and reports an InvalidHandle reply as a failure with status
  // 1.
  if (command == "close") {
    if (words.size() != 2) return kUsageOrTransport;
    try {
      return Close(handle);
    } catch (const bidi::rpc::InvalidHandle&) {
      err_ << "bidictl: close: invalid handle\n";
      return kFailed;
    }
  }
  // Unknown commands are caught here so that they get their own message instead of RunProcedure's
  // "wrong arguments".
  if (ArgumentCount(command) == SIZE_MAX) {
    err_ << "bidictl: unknown command " << command << '\n';
    return kUsageOrTransport;
  }
  return RunProcedure(command, handle, std::vector<std::string>(words.begin() + 2, words.end()));
}

// Reads to the end of input; each line's outcome joins the running worst through std::max, which
// works because the Outcome values rise with severity (0, 1, 2).
Outcome CommandRunner::RunBatch(std::istream& in) {
  Outcome worst = kSucceeded;
  for (std::string line; std::getline(in, line);) {
    const std::vector<std::string> words = Words(line);
    // A line whose first word starts with #, even after leading blanks, is a comment; words[0] is
    // never empty, so indexing [0] is in range.
    if (words.empty() || words[0][0] == '#') continue;
    try {
      worst = std::max(worst, RunBatchLine(words));
    } catch (const apache::thrift::TException& error) {
      // A Thrift exception ends the whole batch at once with status 2, and the remaining lines are
      // not read.
      return ReportCallFailure(error);
    }
    // Flushed after every line so that a program driving bidictl through pipes sees each reply
    // before it writes the next command.
    out_.flush();
  }
  return worst;
}
