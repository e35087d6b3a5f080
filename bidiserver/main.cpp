// The server process: `bidiserver LIBRARY`. Every start-up failure ends the process with
// exit code 0 and no message.
#include <memory>
#include <string>
#include <system_error>

#include "bidiserver/bidi_server.h"
#include "bidiserver/rpc/rpc_listener.h"
#include "bidiserver/watchdog.h"
#include "common/waits.h"
#include "platform/codepage.h"
#include "platform/runtime_dir.h"
#include "platform/thread.h"

int main(int argc, char** argv) {
  if (argc <= 1) return 0;
  const std::u16string libraryPath = platform::Utf8ToWide(argv[1]);
  CBiDiServer* server = CBiDiServer::GetInstance(libraryPath.c_str());
  if (server->EntryPoints() == nullptr) return 0;
  const char16_t* endpointName = server->Share().Name();
  if (endpointName == nullptr) return 0;
  const std::string runtimeDirectory = platform::RuntimeDirectory();
  if (runtimeDirectory.empty()) return 0;

  RpcListener listener;
  if (!listener.Register(runtimeDirectory + "/" + platform::WideToUtf8(endpointName))) return 0;
  const WatchdogPeriods periods = WatchdogPeriodsFromEnvironment();
  std::unique_ptr<platform::Thread> watchdog;
  try {
    watchdog = std::make_unique<platform::Thread>([&] {
      return RunWatchdog(
          *server, [&] { return listener.StopListening(); }, periods);
    });
  } catch (const std::system_error&) {
    // Without a watchdog the server still serves; only nothing stops it by itself.
  }
  listener.Listen();
  if (watchdog) WaitThreadExit(*watchdog);
  return 0;
}
