#include "bidiserver/server_log.h"

#include <cstdio>
#include <mutex>
#include <string>

void Log(LogPriority priority, std::string_view message) {
  static std::mutex outputMutex;
  std::string line = "<" + std::to_string(static_cast<int>(priority)) + ">";
  line.append(message);
  line.push_back('\n');
  std::lock_guard<std::mutex> hold(outputMutex);
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  std::clearerr(stderr);
}
