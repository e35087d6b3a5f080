// One client connection served to its end, on its own thread: whole messages read (waiting
// without limit between them, under the receive timeout within one), dispatched to a
// handler of its own, answered; when it ends, the handles it still holds are run down.
#pragma once

#include <atomic>

#include "bidiserver/rpc/message_reader.h"
#include "platform/stream_socket.h"

// Serves `socket` until the client leaves, misbehaves, or `stopping` is set and the
// receiving side is shut. Says on the log why a connection was ended by the server.
void ServeClientConnection(platform::StreamSocket& socket, const MessageLimits& limits,
                           const std::atomic<bool>& stopping);
