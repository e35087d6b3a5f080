// One pass of a connection's operation worker over the handler table.
#pragma once

#include <cstdint>

class CBiDiServer;
class CBiDiConnection;

// Runs, in table order, the handler of every bit of `mask` that is not in `done`. `done` is
// read once by the caller, so a mask with both attribute bits runs their shared handler
// twice. A failed handler leaves its bit undone.
void RunOperations(CBiDiServer& server, CBiDiConnection& connection, uint32_t mask, uint32_t done);
