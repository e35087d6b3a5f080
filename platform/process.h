// Starting a program that outlives its starter and watching it while it comes up; whether
// a process runs; the signal disposition of this process.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform {

// Starts `program` with `arguments` (argv[1]...) in a new session and does not wait for it.
// Its standard input and output are /dev/null and it inherits no other descriptor of its
// starter, so that it holds no pipe or socket of the starter's open; its standard error is
// appended to `errorLogPath` (created with mode 0600), or /dev/null when that is empty.
// The child's process id, or nullopt with `error` (if given) saying why.
std::optional<int> StartDetachedProcess(const std::string& program,
                                        const std::vector<std::string>& arguments,
                                        const std::string& errorLogPath = "",
                                        std::string* error = nullptr);

// How a child process ended.
struct ChildExit {
  bool signalled = false;  // ended by a signal rather than by exiting
  int code = 0;            // its exit status, or the signal number
};

// Without waiting: nullopt while the child `pid` of this process still runs; once it has
// ended, how (and the child is reaped, so ask once). A pid that is no child of this process
// counts as ended with status 0.
std::optional<ChildExit> PollChildExit(int pid);

// Whether a process with id `pid` runs (of any user). Ids are reused: a process that ended
// long ago may seem to run as another that took its id.
bool ProcessRuns(int pid);

// A write to a pipe or socket whose reader has gone then fails with EPIPE instead of
// ending the process.
void IgnoreBrokenPipes();

}  // namespace platform
