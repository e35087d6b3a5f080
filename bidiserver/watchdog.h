// The idle watchdog: stops the listening once the clients have been idle for a while.
#pragma once

#include <cstdint>
#include <functional>

class CBiDiServer;

struct WatchdogPeriods {
  uint32_t checkMs = 15000;  // between two checks, and before the first
  uint32_t idleMs = 60000;   // idle time after which the server stops
};

// The default periods. Tests may shorten them through BIDI_WATCHDOG_CHECK_MS and
// BIDI_WATCHDOG_IDLE_MS; nothing else should set these.
WatchdogPeriods WatchdogPeriodsFromEnvironment();

// True when at least `idleMs` passed from `lastActivity` to `now`, counted in unsigned
// 32-bit arithmetic so that a wrapped tick counter (or a tick in the future) counts as idle.
inline bool IdleFor(uint32_t now, uint32_t lastActivity, uint32_t idleMs) {
  return static_cast<uint32_t>(now - lastActivity) >= idleMs;
}

// Checks every period; when the record's activity tick is old enough and no living client
// is counted, calls `stopListening` and ends once that succeeds. Returns 0.
uint32_t RunWatchdog(CBiDiServer& server, const std::function<bool()>& stopListening,
                     WatchdogPeriods periods);
