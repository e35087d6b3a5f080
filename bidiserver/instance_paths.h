// Where an instance lives in the runtime directory: the endpoint socket and the record file,
// both named after the instance record. The server, bidictl and the tests all take them
// from here.
#pragma once

#include <optional>
#include <string>

struct InstancePaths {
  std::string endpoint;  // the server's Unix-domain socket
  std::string record;    // the file that holds the shared record
};

// The paths of the record named `recordName` (UTF-8) in `runtimeDirectory`: the endpoint is
// "<directory>/<record name>" and the record file "<directory>/<record name>.record". A name
// that does not fit (a socket path holds 107 bytes, a file name NAME_MAX) gives way to a
// short one made from a hash of the whole record name, so that every file title works and
// names stay apart. Nullopt, with `error` saying why, when even those do not fit.
std::optional<InstancePaths> InstancePathsFor(const std::string& runtimeDirectory,
                                              const std::string& recordName,
                                              std::string* error = nullptr);
