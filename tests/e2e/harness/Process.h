#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace holmvik::e2e {

using Environment = std::map<std::string, std::string>;

// A child process in a process group of its own, so that stopping it also stops
// everything it started (web processes, helpers). Its output goes to a log file; a
// child started with `pipeStdout` instead writes its standard output to a pipe that
// readLine() reads.
class Process {
 public:
  struct Options {
    std::vector<std::string> argv;  // argv[0]: a path, or a name looked up in PATH
    Environment env;                // the whole environment of the child
    std::filesystem::path log;      // standard error (and output unless piped); empty: /dev/null
    bool pipeStdout = false;
    int passFd = -1;  // an extra descriptor the child gets as fd 3 (e.g. Xvfb -displayfd 3)
  };

  Process() = default;
  explicit Process(Options options);  // throws std::runtime_error when it cannot start
  Process(Process&& other) noexcept;
  Process& operator=(Process&& other) noexcept;
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  ~Process();

  pid_t pid() const { return pid_; }
  bool running();
  // The exit code, once it has ended (after running() said false or wait()).
  std::optional<int> exitCode() const { return exitCode_; }

  // One line of the piped standard output, without its line break; none on time-out
  // or end of output.
  std::optional<std::string> readLine(std::chrono::milliseconds timeout);

  // Waits for the child to end by itself; false on time-out.
  bool wait(std::chrono::milliseconds timeout);
  // Sends a signal to the whole group (SIGSTOP/SIGCONT to freeze and thaw it).
  void signal(int sig);
  // SIGTERM to the whole group, then SIGKILL after `grace`; reaps the child.
  void stop(std::chrono::milliseconds grace = std::chrono::milliseconds(3000));

 private:
  void reap(int status);

  pid_t pid_ = -1;
  int stdoutFd_ = -1;
  std::string buffered_;
  std::optional<int> exitCode_;
};

// The path of an executable: `name` itself when it holds a "/", else the first match
// in PATH. Empty when none.
std::string findExecutable(const std::string& name);

// Runs a short command to its end; its exit code, or -1 when it did not end in time
// (it is then killed). Standard output is returned in `output` when given.
int runCommand(const std::vector<std::string>& argv, const Environment& env,
               std::chrono::milliseconds timeout, std::string* output = nullptr);

// Every process below `pid` whose name is `name` (as /proc shows it, cut to 15 bytes).
std::vector<pid_t> descendantsNamed(pid_t pid, const std::string& name);
// Whether the process has ended (a zombie counts as ended).
bool processGone(pid_t pid);

}  // namespace holmvik::e2e
