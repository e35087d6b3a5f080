#include "tools/bidictl/command_runner.h"

#include <thrift/TApplicationException.h>
#include <thrift/transport/TTransportException.h>

#include <charconv>
#include <istream>
#include <ostream>
#include <sstream>

#include "platform/codepage.h"
#include "tools/bidictl/text_output.h"

namespace {

bidi::rpc::Text MakeText(const std::optional<std::string>& text) {
  bidi::rpc::Text result;
  if (text) result.__set_value(*text);
  return result;
}

bidi::rpc::Text MakeText(const std::string& text) { return MakeText(std::optional(text)); }

std::optional<int32_t> ParseNumber(const std::string& word) {
  int32_t value = 0;
  const char* end = word.data() + word.size();
  auto [last, error] = std::from_chars(word.data(), end, value);
  if (error != std::errc() || last != end) return std::nullopt;
  return value;
}

std::vector<std::string> Words(const std::string& line) {
  std::istringstream stream(line);
  std::vector<std::string> words;
  for (std::string word; stream >> word;) words.push_back(word);
  return words;
}

size_t ArgumentCount(const std::string& command) {
  static const std::map<std::string, size_t> counts = {
      {"get-settings", 1},    {"request", 1},  {"wait-connected", 0}, {"is-connected", 1},
      {"start-discovery", 3}, {"discover", 3}, {"start-get-ppd", 1},  {"get-ppd", 1}};
  auto found = counts.find(command);
  return found == counts.end() ? SIZE_MAX : found->second;
}

}  // namespace

const char* BidictlUsage() {
  return "usage: bidictl (--library LIB | --endpoint SOCKET) [--no-start] [--server PROGRAM]\n"
         "               [--ppd PATH] [--address ADDRESS] [--attribute NAME] COMMAND\n"
         "commands: get-settings MASK | request MASK | wait-connected | is-connected ADDRESS\n"
         "          | start-discovery A B N | discover A B N | start-get-ppd DEST | get-ppd DEST\n"
         "          | batch (commands from standard input: open PPD ADDRESS [ATTRIBUTE] names\n"
         "            handles h1, h2, ...; other commands take the handle first; close HANDLE)\n";
}

Outcome CommandRunner::Open(const OpenArguments& open, int64_t& handle) {
  handle = session_.Call().BiDiOpenConnection(MakeText(open.ppd), MakeText(open.address),
                                              MakeText(open.attribute));
  return handle != 0 ? kSucceeded : kFailed;
}

Outcome CommandRunner::Close(int64_t handle) {
  session_.Call().BiDiCloseConnection(handle);
  return kSucceeded;
}

Outcome CommandRunner::RunProcedure(const std::string& command, int64_t handle,
                                    const std::vector<std::string>& arguments) {
  if (ArgumentCount(command) != arguments.size()) {
    err_ << "bidictl: " << command << ": wrong arguments\n";
    return kUsageOrTransport;
  }
  bidi::rpc::BiDiClient& client = session_.Call();
  auto number = [&](size_t index) { return ParseNumber(arguments[index]); };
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
    if (command == "start-get-ppd") {
      return printResult(client.BiDiStartGetPPD(handle, MakeText(arguments[0])));
    }
    return printResult(client.BiDiGetPPD(handle, MakeText(arguments[0])));
  } catch (const bidi::rpc::InvalidHandle&) {
    err_ << "bidictl: " << command << ": invalid handle\n";
    return kFailed;
  }
}

Outcome CommandRunner::RunOnce(const std::vector<std::string>& words, const OpenArguments& open) {
  if (words.empty() || ArgumentCount(words[0]) != words.size() - 1) {
    err_ << BidictlUsage();
    return kUsageOrTransport;
  }
  try {
    int64_t handle = 0;
    if (Open(open, handle) != kSucceeded) {
      err_ << "bidictl: the server refused the connection\n";
      return kFailed;
    }
    const Outcome outcome =
        RunProcedure(words[0], handle, std::vector<std::string>(words.begin() + 1, words.end()));
    Close(handle);
    return outcome;
  } catch (const apache::thrift::TException& error) {
    err_ << "bidictl: " << error.what() << '\n';
    return kUsageOrTransport;
  }
}

Outcome CommandRunner::RunBatchLine(const std::vector<std::string>& words) {
  const std::string& command = words[0];
  if (command == "open") {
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
    const std::string name = "h" + std::to_string(nextHandleName_++);
    handles_[name] = handle;
    out_ << name << '\n';
    return kSucceeded;
  }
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
  if (command == "close") {
    if (words.size() != 2) return kUsageOrTransport;
    try {
      return Close(handle);
    } catch (const bidi::rpc::InvalidHandle&) {
      err_ << "bidictl: close: invalid handle\n";
      return kFailed;
    }
  }
  if (ArgumentCount(command) == SIZE_MAX) {
    err_ << "bidictl: unknown command " << command << '\n';
    return kUsageOrTransport;
  }
  return RunProcedure(command, handle, std::vector<std::string>(words.begin() + 2, words.end()));
}

Outcome CommandRunner::RunBatch(std::istream& in) {
  Outcome worst = kSucceeded;
  for (std::string line; std::getline(in, line);) {
    const std::vector<std::string> words = Words(line);
    if (words.empty() || words[0][0] == '#') continue;
    try {
      worst = std::max(worst, RunBatchLine(words));
    } catch (const apache::thrift::TException& error) {
      err_ << "bidictl: " << error.what() << '\n';
      return kUsageOrTransport;
    }
    out_.flush();
  }
  return worst;
}
