// The server process: `bidiserver LIBRARY`. A start-up failure ends the process with exit
// code 0, as the driver components that start it expect, and says why on standard error.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <system_error>

#include "bidiserver/bidi_server.h"
#include "bidiserver/rpc/rpc_listener.h"
#include "bidiserver/server_log.h"
#include "bidiserver/watchdog.h"
#include "common/waits.h"
#include "platform/codepage.h"
#include "platform/descriptor_limit.h"
#include "platform/process.h"
#include "platform/thread.h"

namespace {

constexpr const char* kUsage =
    "usage: bidiserver LIBRARY\n"
    "       bidiserver --help | --version\n"
    "\n"
    "Serves driver clients for the printer controller library LIBRARY (a shared library\n"
    "with the sixteen ZQServer entry points) on a Unix-domain socket in the runtime\n"
    "directory ($BIDI_RUNTIME_DIR, else $XDG_RUNTIME_DIR/bidiserver, else\n"
    "/tmp/bidiserver-UID), and stops after a minute without clients. One server serves\n"
    "each library file name per runtime directory; a second one leaves at once.\n"
    "\n"
    "Diagnostics go to standard error, each line prefixed with its syslog priority.\n"
    "The exit status is 0, also when the server could not start.\n";

}  // namespace

// Checks the arguments, sets up the server singleton for the library, registers the socket and
// starts the idle watchdog, then blocks in Listen. The watchdog's callback is what makes Listen
// return, after which main waits for the watchdog thread. Every path, failures included, returns
// 0.
int main(int argc, char** argv) {
  // Only the first argument is looked at, and anything after it is ignored.
  if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
    std::fputs("bidiserver " BIDI_VERSION "\n", stdout);
    return 0;
  }
  if (argc <= 1) {
    LogError("no controller library named (usage: bidiserver LIBRARY)");
    return 0;
  }
  platform::IgnoreBrokenPipes();  // a client or log reader that went away ends no call
  // Every client connection holds a descriptor; the usual soft limit of 1024 is low.
  if (std::string why; !platform::RaiseDescriptorLimit(&why)) LogWarning(why);
  // The server takes the library path as UTF-16, converted here from the UTF-8 argument.
  const std::u16string libraryPath = platform::Utf8ToWide(argv[1]);
  CBiDiServer* server = CBiDiServer::GetInstance(libraryPath.c_str());
  // Either null stops start-up here, with no message from main itself.
  if (server->EntryPoints() == nullptr) return 0;
  if (server->Share().Name() == nullptr) return 0;

  RpcListener listener;
  const std::string& endpoint = server->Share().EndpointPath();
  std::string error;
  if (!listener.Register(endpoint, &error)) {
    LogError("cannot listen at " + endpoint + ": " + error);
    return 0;
  }
  const WatchdogPeriods periods = WatchdogPeriodsFromEnvironment();
  std::unique_ptr<platform::Thread> watchdog;
  try {
    // The lambda captures server, listener and periods by reference. They outlive the thread
    // because main waits for it before returning, and watchdog is declared after listener, so it
    // is destroyed first.
    watchdog = std::make_unique<platform::Thread>([&] {
      return RunWatchdog(
          *server, [&] { return listener.StopListening(); }, periods);
    });
  } catch (const std::system_error& failure) {
    // Without a watchdog nothing calls StopListening, so Listen runs until the process is ended
    // from outside.
    LogWarning(std::string("cannot start the idle watchdog, the server will not stop by itself: ") +
               failure.what());
  }
  LogInfo("serving " + std::string(argv[1]) + " at " + endpoint);
  listener.Listen();
  // Joins the watchdog before the listener its callback refers to goes out of scope.
  if (watchdog) WaitThreadExit(*watchdog);
  return 0;
}
