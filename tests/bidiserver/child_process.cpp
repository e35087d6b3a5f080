/*
 * Starts a program as a child process with the parent's environment plus the given overrides.
 * Standard input comes from a pipe the caller writes or from /dev/null, and stdout and stderr go
 * to a pipe or to appended files. A descriptor limit forces a fork-and-exec path because
 * posix_spawn cannot set one; otherwise posix_spawn is used. Wait polls waitpid until a deadline
 * and caches the exit code, and the destructor kills and reaps a child that is still running.
 * RunToEnd and RunCapturing wrap one run: they feed standard input, close it, wait up to 120 s and
 * read back the output that was written to temporary files.
 */
#include "tests/bidiserver/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                           const Options& options) {
  // Entries from the parent's environment without '=' are dropped. Overrides replace entries of
  // the same name, and the map writes the result in name order.
  std::map<std::string, std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const size_t equals = text.find('=');
    if (equals != std::string::npos) environment[text.substr(0, equals)] = text.substr(equals + 1);
  }
  for (const auto& [name, value] : options.environment) environment[name] = value;
  std::vector<std::string> envStrings;
  for (const auto& [name, value] : environment) envStrings.push_back(name + "=" + value);
  std::vector<char*> envp;
  // envp and argv point into envStrings and argStrings, which must stay alive until the spawn or
  // exec below.
  for (std::string& entry : envStrings) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<std::string> argStrings = {program};
  argStrings.insert(argStrings.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& argument : argStrings) argv.push_back(argument.data());
  argv.push_back(nullptr);

  int pipeFds[2] = {-1, -1};
  // Both pipes are close-on-exec, so the child keeps only the dup2 copies on descriptors 0 and 1.
  // If pipe2 fails, standard input falls back to /dev/null.
  const bool piped = options.inputPipe && ::pipe2(pipeFds, O_CLOEXEC) == 0;
  int outputFds[2] = {-1, -1};
  const bool outputPiped = options.outputPipe && ::pipe2(outputFds, O_CLOEXEC) == 0;
  if (options.descriptorLimit) {
    // posix_spawn cannot set a limit in the child; a fork does, before the program runs.
    const rlim_t limitValue = static_cast<rlim_t>(*options.descriptorLimit);
    pid_ = ::fork();
    if (pid_ == 0) {
      const struct rlimit limit = {limitValue, limitValue};
      const int input = piped ? pipeFds[0] : ::open("/dev/null", O_RDONLY);
      // In the forked child, any failed setup step exits with 127 before the program runs.
      if (::setrlimit(RLIMIT_NOFILE, &limit) != 0 || input < 0 || ::dup2(input, 0) < 0) _exit(127);
      if (outputPiped && ::dup2(outputFds[1], 1) < 0) _exit(127);
      // This array is indexed by descriptor number. The output path is ignored when stdout is
      // already piped, and an empty path leaves that descriptor as inherited.
      const std::string* redirections[] = {nullptr, outputPiped ? nullptr : &options.outputPath,
                                           &options.errorPath};
      for (int fd = 1; fd <= 2; ++fd) {
        if (redirections[fd] == nullptr || redirections[fd]->empty()) continue;
        const int file = ::open(redirections[fd]->c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (file < 0 || ::dup2(file, fd) < 0) _exit(127);
      }
      if (!options.workingDirectory.empty() && ::chdir(options.workingDirectory.c_str()) != 0) {
        _exit(127);
      }
      ::execve(program.c_str(), argv.data(), envp.data());
      _exit(127);
    }
  } else {
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    if (piped) {
      posix_spawn_file_actions_adddup2(&files, pipeFds[0], 0);
    } else {
      posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    }
    if (outputPiped) {
      posix_spawn_file_actions_adddup2(&files, outputFds[1], 1);
    } else if (!options.outputPath.empty()) {
      posix_spawn_file_actions_addopen(&files, 1, options.outputPath.c_str(),
                                       O_WRONLY | O_CREAT | O_APPEND, 0600);
    }
    if (!options.errorPath.empty()) {
      posix_spawn_file_actions_addopen(&files, 2, options.errorPath.c_str(),
                                       O_WRONLY | O_CREAT | O_APPEND, 0600);
    }
    if (!options.workingDirectory.empty()) {
      posix_spawn_file_actions_addchdir_np(&files, options.workingDirectory.c_str());
    }
    // If the spawn fails, pid_ is -1. Wait then returns nothing and Kill sends nothing.
    if (posix_spawn(&pid_, program.c_str(), &files, nullptr, argv.data(), envp.data()) != 0) {
      pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&files);
  }
  // The parent closes the child's ends and keeps only the input writer and the output reader, each
  // -1 when not piped.
  if (pipeFds[0] >= 0) ::close(pipeFds[0]);
  input_ = pipeFds[1];
  if (outputFds[1] >= 0) ::close(outputFds[1]);
  outputReader_ = outputFds[0];
}

ChildProcess::~ChildProcess() {
  CloseInput();
  CloseOutputReader();
  // A child still running is killed and reaped, waiting up to 10 s, so it does not outlive the
  // object.
  if (pid_ > 0 && !exitCode_) {
    Kill();
    Wait(10000);
  }
}

void ChildProcess::Write(const std::string& text) {
  size_t written = 0;
  // The loop writes until all text is sent. It stops quietly on the first failed write or once the
  // input is closed.
  while (input_ >= 0 && written < text.size()) {
    const ssize_t n = ::write(input_, text.data() + written, text.size() - written);
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
}

void ChildProcess::CloseInput() {
  if (input_ >= 0) ::close(input_);
  input_ = -1;
}

void ChildProcess::CloseOutputReader() {
  if (outputReader_ >= 0) ::close(outputReader_);
  outputReader_ = -1;
}

std::optional<int> ChildProcess::Wait(int timeoutMs) {
  // A cached exit code is returned again without calling waitpid, since the pid has already been
  // reaped.
  if (exitCode_ || pid_ <= 0) return exitCode_;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      // A child killed by a signal reports 128 plus the signal number. For example, SIGKILL (9)
      // gives 137.
      exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return exitCode_;
    }
    // On timeout the result is empty and the child keeps running. Polling happens every 10 ms.
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

bool ChildProcess::Running() { return !Wait(0).has_value(); }

void ChildProcess::Kill() {
  // No signal is sent once the exit is recorded, because a reaped pid may already belong to
  // another process.
  if (pid_ > 0 && !exitCode_) ::kill(pid_, SIGKILL);
}

int RunToEnd(const std::string& program, const std::vector<std::string>& arguments,
             const std::map<std::string, std::string>& environment, std::string* output,
             const std::string& input) {
  // mkstemp only creates a unique empty file. The child opens it again by name and appends its
  // stdout there.
  char outputPath[] = "/tmp/bidi-output-XXXXXX";
  const int fd = ::mkstemp(outputPath);
  if (fd >= 0) ::close(fd);
  ChildProcess::Options options;
  options.environment = environment;
  // With no output wanted, the child's stdout is left as the test's own.
  options.outputPath = output != nullptr ? outputPath : "";
  options.inputPipe = true;
  ChildProcess child(program, arguments, options);
  child.Write(input);
  child.CloseInput();
  const std::optional<int> code = child.Wait(120000);
  if (output != nullptr) {
    std::ifstream file(outputPath);
    std::stringstream text;
    text << file.rdbuf();
    *output = text.str();
  }
  ::unlink(outputPath);
  // A child still running after 120 s gives -1, and the destructor kills it.
  return code.value_or(-1);
}

namespace {

std::string ReadAndRemove(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  ::unlink(path.c_str());
  return text.str();
}

std::string TemporaryFile() {
  char path[] = "/tmp/bidi-output-XXXXXX";
  const int fd = ::mkstemp(path);
  if (fd >= 0) ::close(fd);
  return path;
}

}  // namespace

// Both stdout and stderr go to fresh temporary files. The files are read only after the child's
// scope ends, so its input is closed and it has been reaped or killed. Each file is removed once
// read.
RunResult RunCapturing(const std::string& program, const std::vector<std::string>& arguments,
                       const RunOptions& options) {
  ChildProcess::Options childOptions;
  childOptions.environment = options.environment;
  childOptions.outputPath = TemporaryFile();
  childOptions.errorPath = TemporaryFile();
  childOptions.workingDirectory = options.workingDirectory;
  childOptions.inputPipe = true;
  RunResult result;
  {
    ChildProcess child(program, arguments, childOptions);
    child.Write(options.input);
    child.CloseInput();
    result.code = child.Wait(120000).value_or(-1);
  }
  result.out = ReadAndRemove(childOptions.outputPath);
  result.err = ReadAndRemove(childOptions.errorPath);
  return result;
}
