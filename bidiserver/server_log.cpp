/*
 * Each log line is built as priority prefix, message and newline, then written under one mutex
 * shared by all callers, so lines from different threads never interleave. LogOnce keeps every
 * message it has been given.
 */
#include "bidiserver/server_log.h"

#include <cstdio>
#include <mutex>
#include <set>
#include <string>

void Log(LogPriority priority, std::string_view message) {
  static std::mutex outputMutex;
  std::string line = "<" + std::to_string(static_cast<int>(priority)) + ">";
  line.append(message);
  line.push_back('\n');
  std::lock_guard<std::mutex> hold(outputMutex);
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  // Resets the stream's error flag so one failed write leaves no error state for later lines.
  std::clearerr(stderr);
}

void LogOnce(LogPriority priority, std::string_view message) {
  static std::mutex seenMutex;
  static std::set<std::string, std::less<>> seen;
  {
    std::lock_guard<std::mutex> hold(seenMutex);
    if (!seen.emplace(message).second) return;
  }
  Log(priority, message);
}
