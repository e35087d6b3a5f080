// Starting the server for a hosted library, as driver clients do, and waiting until it
// listens. The server's standard error goes to a log beside its endpoint, which tells why a
// server that left at once did so.
#pragma once

#include <functional>
#include <string>

struct ServerStart {
  std::string program;  // the server program
  std::string library;  // its argument, an absolute path
  std::string logPath;  // where its standard error is appended
};

// Starts the server and retries `connect` until it succeeds (true) or the wait ends (false,
// with `error` saying why). A server that leaves because another one still serves the same
// library, one shutting down say, is started again; one that reports an error ends the wait
// at once with that error.
bool StartServerAndConnect(const ServerStart& start, const std::function<bool()>& connect,
                           std::string& error);
