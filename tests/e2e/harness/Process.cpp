/*
 * Starts child processes in their own groups, reads their output and ends them, and looks up
 * processes in /proc. A Process owns its child's pid and the read end of the pipe from
 * construction until stop(), which the destructor also calls. The exit status can be collected
 * from the kernel only once, so whichever of running(), wait() or stop() gets it stores it through
 * reap(). runCommand() puts these steps together for a short command under a single deadline.
 */
#include "Process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <utility>

namespace holmvik::e2e {
namespace {

using Clock = std::chrono::steady_clock;

// The pointers lead into the strings themselves, so `texts` must stay alive and unchanged until
// execve(). The null at the end is how execve() finds the end of the list.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  out.reserve(texts.size() + 1);
  for (auto& t : texts) out.push_back(t.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

std::string findExecutable(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  const char* path = std::getenv("PATH");
  // PATH is that of the test process, not the one in the child's environment.
  std::stringstream dirs(path ? path : "/usr/local/bin:/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    // An empty entry means the current directory: "/usr/bin::/bin" tries /usr/bin, then ".", then
    // /bin.
    std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

Process::Process(Options options) {
  if (options.argv.empty()) throw std::runtime_error("no command");
  const std::string program = findExecutable(options.argv[0]);
  if (program.empty()) throw std::runtime_error("not found: " + options.argv[0]);

  // Everything the child needs is prepared here: after fork() it only calls
  // async-signal-safe functions, as the test process has threads.
  std::vector<std::string> args = options.argv;
  std::vector<std::string> envTexts;
  for (const auto& [k, v] : options.env) envTexts.push_back(std::string(k).append("=").append(v));
  std::vector<char*> argvPtrs = pointers(args);
  std::vector<char*> envPtrs = pointers(envTexts);

  const std::string logPath = options.log.empty() ? "/dev/null" : options.log.string();
  // O_APPEND lets several children share a log without overwriting each other. O_CLOEXEC closes
  // this descriptor at execve(), while the copies dup2() makes do not inherit the flag and stay
  // open.
  const int logFd = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  const int nullFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  int outPipe[2] = {-1, -1};
  if (logFd < 0 || nullFd < 0 || (options.pipeStdout && ::pipe2(outPipe, O_CLOEXEC) != 0)) {
    if (logFd >= 0) ::close(logFd);
    if (nullFd >= 0) ::close(nullFd);
    throw std::runtime_error("cannot prepare the output of " + program);
  }
  const pid_t parent = ::getpid();

  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlive a crashed test
    // The death signal is not sent for a parent that died before prctl() ran. A changed parent pid
    // reveals that case, and the child ends itself.
    if (::getppid() != parent) ::_exit(127);
    ::dup2(nullFd, 0);
    ::dup2(options.pipeStdout ? outPipe[1] : logFd, 1);
    ::dup2(logFd, 2);
    if (options.passFd >= 0) {
      // dup2() of a descriptor onto itself does nothing and would leave its close-on-exec flag
      // set, so for 3 the flag is cleared directly.
      if (options.passFd == 3) {
        ::fcntl(3, F_SETFD, 0);
      } else {
        ::dup2(options.passFd, 3);
      }
    }
    // The signal mask survives both fork() and execve(); a SIGTERM blocked in the calling thread
    // would stay blocked in the child, and stop() would have to wait out its grace.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(program.c_str(), argvPtrs.data(), envPtrs.data());
    ::_exit(127);
  }
  ::setpgid(pid, pid);  // also here, so that the group exists before stop() can race
  pid_ = pid;
  ::close(logFd);
  ::close(nullFd);
  // The parent gives up its write end, as readLine() sees the end of output only once every write
  // end is closed.
  if (options.pipeStdout) {
    ::close(outPipe[1]);
    stdoutFd_ = outPipe[0];
  }
}

Process::Process(Process&& other) noexcept {
  *this = std::move(other);
}

Process& Process::operator=(Process&& other) noexcept {
  if (this != &other) {
    // The child held so far is ended first; overwriting pid_ would leave it running with nobody to
    // reap it.
    stop();
    pid_ = std::exchange(other.pid_, -1);
    stdoutFd_ = std::exchange(other.stdoutFd_, -1);
    buffered_ = std::move(other.buffered_);
    exitCode_ = std::exchange(other.exitCode_, std::nullopt);
  }
  return *this;
}

Process::~Process() {
  stop();
}

void Process::reap(int status) {
  // A child ended by a signal gets the shell's form of exit code: SIGKILL is 9, so 137.
  exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool Process::running() {
  if (pid_ < 0 || exitCode_) return false;
  int status = 0;
  // WNOHANG returns 0 while the child still runs. Once it has ended, this call also removes the
  // zombie, so the status must be kept now.
  const pid_t r = ::waitpid(pid_, &status, WNOHANG);
  if (r == pid_) {
    reap(status);
    return false;
  }
  return r == 0;
}

std::optional<std::string> Process::readLine(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (true) {
    if (const auto nl = buffered_.find('\n'); nl != std::string::npos) {
      std::string line = buffered_.substr(0, nl);
      buffered_.erase(0, nl + 1);
      return line;
    }
    if (stdoutFd_ < 0) return std::nullopt;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return std::nullopt;
    pollfd p{stdoutFd_, POLLIN, 0};
    // A time-out or an interrupted poll() goes round again, where the remaining time decides.
    if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    char chunk[512];
    const ssize_t n = ::read(stdoutFd_, chunk, sizeof chunk);
    if (n <= 0) {
      ::close(stdoutFd_);
      // With the descriptor gone, the next pass returns none at once instead of waiting for the
      // deadline.
      stdoutFd_ = -1;
      continue;
    }
    buffered_.append(chunk, static_cast<std::size_t>(n));
  }
}

bool Process::wait(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  // running() is asked before the clock, so even a timeout of 0 notices and reaps a child that has
  // already ended.
  while (running()) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

void Process::signal(int sig) {
  // A negative pid addresses the whole group. After the leader is reaped nothing is sent, as its
  // number may be given out again.
  if (pid_ > 0 && !exitCode_) ::kill(-pid_, sig);
}

void Process::stop(std::chrono::milliseconds grace) {
  if (pid_ < 0) return;
  if (running()) {
    ::kill(-pid_, SIGCONT);  // a frozen group could not act on SIGTERM
    ::kill(-pid_, SIGTERM);
  }
  if (!wait(grace)) {
    ::kill(-pid_, SIGKILL);
    int status = 0;
    // This wait can block without a time limit because SIGKILL cannot be caught or ignored.
    if (::waitpid(pid_, &status, 0) == pid_) reap(status);
  }
  // Whatever the leader left behind in its group goes too.
  ::kill(-pid_, SIGKILL);
  if (stdoutFd_ >= 0) ::close(stdoutFd_);
  stdoutFd_ = -1;
  // Makes a second stop() return at once, as when the destructor follows an explicit call.
  // exitCode_ stays readable.
  pid_ = -1;
}

int runCommand(const std::vector<std::string>& argv, const Environment& env,
               std::chrono::milliseconds timeout, std::string* output) {
  // The empty log path sends standard error to /dev/null, so only standard output can reach
  // `output`.
  Process p({argv, env, {}, output != nullptr, -1});
  const auto deadline = Clock::now() + timeout;
  if (output) {
    output->clear();
    // The pipe is drained before waiting for the end; a child that filled it would block in its
    // write and never exit.
    while (auto line = p.readLine(
               std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()))) {
      *output += *line + "\n";
    }
  }
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  // Reading has used up part of the time, perhaps all of it, so what is left is raised to at least
  // 0.
  if (!p.wait(std::max(left, std::chrono::milliseconds(0)))) {
    p.stop(std::chrono::milliseconds(0));
    return -1;
  }
  return p.exitCode().value_or(-1);
}

namespace {
std::string readText(const std::filesystem::path& file) {
  // A file that cannot be opened gives an empty text, which the callers below take as a process
  // that is gone.
  std::ifstream in(file);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}
}  // namespace

// Every process below `pid` whose name is `name` (as /proc shows it, cut to 15 bytes).
std::vector<pid_t> descendantsNamed(pid_t pid, const std::string& name) {
  // Takes one pass over /proc to note every process under its parent, then walks down from `pid`.
  // `pid` itself is not reported, and a process whose parent has ended hangs under its new parent,
  // so it may be missed.
  std::multimap<pid_t, pid_t> children;
  std::map<pid_t, std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string id = entry.path().filename().string();
    if (id.empty() || !std::all_of(id.begin(), id.end(), ::isdigit)) continue;
    const std::string stat = readText(entry.path() / "stat");
    const auto open = stat.find('(');
    // The name may itself hold spaces and brackets, so it ends at the last ")". From "42 (Web
    // Content) S 7" come the name "Web Content", the state S and the parent 7.
    const auto close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 2));
    char state = 0;
    pid_t parent = 0;
    rest >> state >> parent;
    const pid_t self = std::stoi(id);
    children.emplace(parent, self);
    names[self] = stat.substr(open + 1, close - open - 1);
  }
  std::vector<pid_t> found;
  std::vector<pid_t> todo{pid};
  while (!todo.empty()) {
    const pid_t next = todo.back();
    todo.pop_back();
    for (auto [it, end] = children.equal_range(next); it != end; ++it) {
      // The comparison is exact, so a longer name has to be passed already cut: "WebKitWebProcess"
      // has 16 letters and is found as "WebKitWebProces".
      if (names[it->second] == name) found.push_back(it->second);
      todo.push_back(it->second);
    }
  }
  return found;
}

bool processGone(pid_t pid) {
  const std::string stat = readText("/proc/" + std::to_string(pid) + "/stat");
  const auto close = stat.rfind(')');
  // No such process, or one that ended and waits to be reaped.
  return close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] == 'Z';
}

}  // namespace holmvik::e2e
