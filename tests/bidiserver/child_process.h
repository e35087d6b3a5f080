// A child process for the server tests: started with extra environment settings, its
// standard output in a file and, when asked, its standard input on a pipe.
#pragma once

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

class ChildProcess {
 public:
  struct Options {
    std::map<std::string, std::string> environment;  // added to (or replacing) this one's
    std::string outputPath;                          // standard output; "" inherits
    std::string errorPath;                           // standard error; "" inherits
    std::string workingDirectory;                    // "" inherits
    bool inputPipe = false;
    bool outputPipe = false;             // standard output on a pipe whose reader this object holds
    std::optional<int> descriptorLimit;  // RLIMIT_NOFILE, soft and hard
  };

  ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
               const Options& options);
  ~ChildProcess();  // kills a child still running, so that no test leaves one behind
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  void Write(const std::string& text);
  void CloseInput();
  // Closes the reader of the output pipe: the child's later writes there fail with EPIPE.
  void CloseOutputReader();
  // The exit code, or nullopt when the child is still running after `timeoutMs`. A child
  // ended by a signal gives 128 + the signal.
  std::optional<int> Wait(int timeoutMs);
  bool Running();
  void Kill();

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  int outputReader_ = -1;
  std::optional<int> exitCode_;
};

// Runs a program to its end; its exit code, with standard output in `output` when given.
int RunToEnd(const std::string& program, const std::vector<std::string>& arguments,
             const std::map<std::string, std::string>& environment, std::string* output = nullptr,
             const std::string& input = "");

// What a program run to its end gave: its exit code and both output streams.
struct RunResult {
  int code = -1;
  std::string out;
  std::string err;
};
struct RunOptions {
  std::map<std::string, std::string> environment;
  std::string input;
  std::string workingDirectory;  // "" inherits
};
RunResult RunCapturing(const std::string& program, const std::vector<std::string>& arguments,
                       const RunOptions& options);
