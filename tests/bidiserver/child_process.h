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
    bool inputPipe = false;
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
  // The exit code, or nullopt when the child is still running after `timeoutMs`. A child
  // ended by a signal gives 128 + the signal.
  std::optional<int> Wait(int timeoutMs);
  bool Running();
  void Kill();

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  std::optional<int> exitCode_;
};

// Runs a program to its end; its exit code, with standard output in `output` when given.
int RunToEnd(const std::string& program, const std::vector<std::string>& arguments,
             const std::map<std::string, std::string>& environment, std::string* output = nullptr,
             const std::string& input = "");
