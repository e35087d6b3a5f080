#include "tools/bidictl/server_start.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "common/waits.h"
#include "platform/file.h"
#include "platform/process.h"

namespace {

constexpr auto kStartWait = std::chrono::seconds(10);
constexpr uint32_t kConnectPollMs = 20;
// Before starting again after a server left because another one still serves.
constexpr uint32_t kRestartPauseMs = 100;
// A log past this size is emptied before the next start, so that it cannot grow forever.
constexpr uint64_t kLogLimitBytes = 1 << 20;

// A line of the server's log: its syslog priority ("<3>..."), or -1 for a line without one
// (the run-time library's own complaints).
struct LogLine {
  int priority = -1;
  std::string text;
};

LogLine ParseLogLine(const std::string& line) {
  if (line.size() >= 3 && line[0] == '<' && line[1] >= '0' && line[1] <= '7' && line[2] == '>') {
    return {line[1] - '0', line.substr(3)};
  }
  return {-1, line};
}

// The log's size now, after emptying it when it has grown past the limit.
uint64_t PrepareLog(const std::string& path) {
  platform::File log;
  if (!log.Open(path, platform::File::Mode::Read)) return 0;
  const uint64_t size = log.Size().value_or(0);
  if (size <= kLogLimitBytes) return size;
  log.Close();
  log.Open(path, platform::File::Mode::CreateTruncate);
  return 0;
}

// The lines written to the log from `offset` on.
std::vector<LogLine> LogLinesFrom(const std::string& path, uint64_t offset) {
  std::vector<LogLine> lines;
  platform::File log;
  if (!log.Open(path, platform::File::Mode::Read) || !log.Seek(offset)) return lines;
  std::string text;
  char buffer[4096];
  for (int64_t count; (count = log.Read(buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<size_t>(count));
  }
  size_t begin = 0;
  while (begin < text.size()) {
    size_t end = text.find('\n', begin);
    if (end == std::string::npos) end = text.size();
    if (end > begin) lines.push_back(ParseLogLine(text.substr(begin, end - begin)));
    begin = end + 1;
  }
  return lines;
}

// Why a server that has ended left: an error that ends the wait, or a reason to try again.
struct Departure {
  bool final = false;
  std::string reason;
};

Departure ExplainDeparture(const ServerStart& start, const platform::ChildExit& exit,
                           const std::vector<LogLine>& lines) {
  for (const LogLine& line : lines) {
    if (line.priority >= 0 && line.priority <= 3) return {true, line.text};
  }
  if (exit.signalled || exit.code != 0) {
    std::string reason = "the server " + start.program +
                         (exit.signalled ? " was ended by signal " : " ended with status ") +
                         std::to_string(exit.code);
    if (!lines.empty()) reason += ": " + lines.back().text;
    return {true, reason};
  }
  if (!lines.empty()) return {false, lines.back().text};
  return {false, "the server " + start.program + " left without saying why"};
}

}  // namespace

bool StartServerAndConnect(const ServerStart& start, const std::function<bool()>& connect,
                           std::string& error) {
  const auto deadline = std::chrono::steady_clock::now() + kStartWait;
  int child = -1;  // the server started last, while it runs
  uint64_t logOffset = 0;
  std::string lastReason;
  for (;;) {
    if (child < 0) {
      logOffset = PrepareLog(start.logPath);
      const std::optional<int> started =
          platform::StartDetachedProcess(start.program, {start.library}, start.logPath, &error);
      if (!started) return false;
      child = *started;
    }
    TimedPause(kConnectPollMs);
    if (connect()) return true;
    if (std::optional<platform::ChildExit> exit = platform::PollChildExit(child)) {
      // It may have left because another server took the endpoint meanwhile.
      if (connect()) return true;
      const Departure departure =
          ExplainDeparture(start, *exit, LogLinesFrom(start.logPath, logOffset));
      if (departure.final) {
        error = departure.reason;
        return false;
      }
      lastReason = departure.reason;
      child = -1;
      TimedPause(kRestartPauseMs);
    }
    if (std::chrono::steady_clock::now() >= deadline) break;
  }
  error = "the server did not come up in " +
          std::to_string(std::chrono::seconds(kStartWait).count()) + " s";
  error += lastReason.empty() ? "; its diagnostics are in " + start.logPath : ": " + lastReason;
  return false;
}
