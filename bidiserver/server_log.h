// The server's diagnostics: one line per event on standard error, prefixed with its syslog
// priority as sd-daemon defines it, so that journald files it under the right level. A line
// never carries a secret, a pass phrase or a settings value.
#pragma once

#include <string_view>

enum class LogPriority : int { kError = 3, kWarning = 4, kInfo = 6 };

// Writes "<priority>message" and a newline as one write. A failed write is ignored: the log
// is never a reason to stop serving.
void Log(LogPriority priority, std::string_view message);

// Writes the line only the first time this process is given it: for a condition that every
// later request would meet again, such as a PPD that cannot be compiled.
void LogOnce(LogPriority priority, std::string_view message);

inline void LogError(std::string_view message) { Log(LogPriority::kError, message); }
inline void LogWarning(std::string_view message) { Log(LogPriority::kWarning, message); }
inline void LogInfo(std::string_view message) { Log(LogPriority::kInfo, message); }
