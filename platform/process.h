// Starting a program that outlives its starter.
#pragma once

#include <string>
#include <vector>

namespace platform {

// Starts `program` with `arguments` (argv[1]...) in a new session, its standard input and
// output on /dev/null so that it holds no pipe of its starter open, and does not wait for
// it. False when it could not be started.
bool StartDetachedProcess(const std::string& program, const std::vector<std::string>& arguments);

}  // namespace platform

namespace platform {

// A write to a pipe or socket whose reader has gone then fails with EPIPE instead of
// ending the process.
void IgnoreBrokenPipes();

}  // namespace platform
