/*
 * Builds the watchdog periods from their defaults, each overridable from the environment, and runs
 * the idle loop. Every round pauses for checkMs and skips ahead unless the server's last activity
 * is at least idleMs old. It then counts living clients under the server's instance mutex. Only
 * with none does it call stopListening, and only a true result ends the loop; false keeps it
 * checking.
 */
#include "bidiserver/watchdog.h"

#include <string>

#include "bidiserver/bidi_server.h"
#include "bidiserver/period_setting.h"
#include "bidiserver/server_log.h"
#include "common/waits.h"
#include "platform/tick.h"

WatchdogPeriods WatchdogPeriodsFromEnvironment() {
  WatchdogPeriods periods;
  periods.checkMs = PeriodFromEnvironment("BIDI_WATCHDOG_CHECK_MS", periods.checkMs);
  periods.idleMs = PeriodFromEnvironment("BIDI_WATCHDOG_IDLE_MS", periods.idleMs);
  return periods;
}

uint32_t RunWatchdog(CBiDiServer& server, const std::function<bool()>& stopListening,
                     WatchdogPeriods periods) {
  for (;;) {
    TimedPause(periods.checkMs);
    if (!IdleFor(platform::GetTickCount(), server.Share().LastActivity(), periods.idleMs)) {
      continue;
    }
    uint32_t clients;
    {
      AutoLock hold(server.InstanceMutex());
      clients = server.Share().LiveClientCount();  // a killed client counts no more
    }
    if (clients == 0 && stopListening()) {
      // The period is reported in seconds when it divides evenly: idleMs 60000 logs "60 s", 1500
      // logs "1500 ms".
      const bool wholeSeconds = periods.idleMs % 1000 == 0;
      LogInfo("no client for " +
              std::to_string(wholeSeconds ? periods.idleMs / 1000 : periods.idleMs) +
              (wholeSeconds ? " s" : " ms") + ": stopping");
      return 0;
    }
  }
}
