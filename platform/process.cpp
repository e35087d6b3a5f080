/*
 * Starts detached children with posix_spawn and inspects processes by id. StartDetachedProcess
 * chains each setup step only while the one before returned 0, so the first failing step's error
 * number reaches the message. PollChildExit reaps with a non-blocking waitpid, and ProcessRuns
 * probes with signal 0.
 */
#include "platform/process.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/error_text.h"
#include "platform/retry_interrupted.h"

extern char** environ;

namespace platform {

namespace {

// The spawn attributes and file actions, destroyed on every way out.
class SpawnSetup {
 public:
  // Each init is tracked on its own, so the destructor destroys only what was made; ready() needs
  // both.
  SpawnSetup() {
    filesReady_ = posix_spawn_file_actions_init(&files_) == 0;
    attributesReady_ = posix_spawnattr_init(&attributes_) == 0;
  }
  ~SpawnSetup() {
    if (filesReady_) posix_spawn_file_actions_destroy(&files_);
    if (attributesReady_) posix_spawnattr_destroy(&attributes_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  bool ready() const { return filesReady_ && attributesReady_; }
  posix_spawn_file_actions_t* files() { return &files_; }
  posix_spawnattr_t* attributes() { return &attributes_; }

 private:
  posix_spawn_file_actions_t files_;
  posix_spawnattr_t attributes_;
  bool filesReady_ = false;
  bool attributesReady_ = false;
};

}  // namespace

std::optional<int> StartDetachedProcess(const std::string& program,
                                        const std::vector<std::string>& arguments,
                                        const std::string& errorLogPath, std::string* error) {
  std::vector<char*> argv;
  // argv[0] is the program path itself; the pointers borrow the caller's strings, which live
  // through the posix_spawn call.
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  SpawnSetup setup;
  // A failed init gives no error number of its own, so ENOMEM is reported for it.
  int failure = setup.ready() ? 0 : ENOMEM;
  const bool toLog = !errorLogPath.empty();
  if (failure == 0)
    failure = posix_spawn_file_actions_addopen(setup.files(), 0, "/dev/null", O_RDONLY, 0);
  if (failure == 0)
    failure = posix_spawn_file_actions_addopen(setup.files(), 1, "/dev/null", O_WRONLY, 0);
  if (failure == 0) {
    // With a log, descriptor 2 is created if missing and appended to, so a later start keeps
    // earlier output; the 0600 mode only matters on creation.
    failure = posix_spawn_file_actions_addopen(
        setup.files(), 2, toLog ? errorLogPath.c_str() : "/dev/null",
        toLog ? O_WRONLY | O_CREAT | O_APPEND : O_WRONLY, 0600);
  }
  // Descriptors without close-on-exec, a caller's pipes among them, stay with the caller.
  if (failure == 0) failure = posix_spawn_file_actions_addclosefrom_np(setup.files(), 3);
  // POSIX_SPAWN_SETSID puts the child in a new session, away from this process's controlling
  // terminal.
  if (failure == 0) failure = posix_spawnattr_setflags(setup.attributes(), POSIX_SPAWN_SETSID);
  pid_t child = -1;
  if (failure == 0) {
    failure = posix_spawn(&child, program.c_str(), setup.files(), setup.attributes(), argv.data(),
                          environ);
  }
  if (failure != 0) {
    if (error != nullptr) *error = "cannot start " + program + ": " + ErrorText(failure);
    return std::nullopt;
  }
  return child;
}

std::optional<ChildExit> PollChildExit(int pid) {
  int status = 0;
  const pid_t done = RetryInterrupted([&] { return ::waitpid(pid, &status, WNOHANG); });
  if (done == 0) return std::nullopt;
  // A failing waitpid, such as ECHILD for a pid that is no child, reads as an exit with status 0.
  if (done < 0) return ChildExit{};
  if (WIFSIGNALED(status)) return ChildExit{true, WTERMSIG(status)};
  return ChildExit{false, WIFEXITED(status) ? WEXITSTATUS(status) : 0};
}

bool ProcessRuns(int pid) {
  // kill with pid 0 or -1 would address a process group or every process, so those ids are refused
  // here.
  if (pid <= 0) return false;
  // EPERM: it runs, under a user we may not signal.
  return ::kill(pid, 0) == 0 || errno == EPERM;
}

void IgnoreBrokenPipes() { ::signal(SIGPIPE, SIG_IGN); }

}  // namespace platform
