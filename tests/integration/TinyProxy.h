#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace holmvik::testing {

// Debian's tinyproxy on a free loopback port, with a private configuration
// and log, for as long as the object lives. It takes clients from 127.0.0.1
// only. `connectPorts` empty: CONNECT to any port; else only to those.
// `loopbackNames`: host names the proxy resolves to 127.0.0.1 (the demo's
// *.localhost names, which the system resolver does not know). It then runs
// in a mount namespace of its own, where a private hosts file lies over
// /etc/hosts; the machine's own files are never touched. `outgoingAddress`:
// the loopback address the proxy's own connections come from, so that a
// server can tell them from direct ones.
class TinyProxy {
 public:
  explicit TinyProxy(const std::filesystem::path& folder, const std::string& connectPorts = {},
                     const std::vector<std::string>& loopbackNames = {},
                     const std::string& outgoingAddress = {})
      : log_(folder / "tinyproxy.log") {
    std::filesystem::create_directories(folder);
    port_ = freeLoopbackPort();
    const std::filesystem::path config = folder / "tinyproxy.conf";
    {
      std::ofstream out(config);
      out << "Port " << port_ << "\nListen 127.0.0.1\nTimeout 30\nMaxClients 20\n"
          << "LogFile \"" << log_.string() << "\"\nLogLevel Connect\nAllow 127.0.0.1\n";
      if (!connectPorts.empty()) out << "ConnectPort " << connectPorts << "\n";
      if (!outgoingAddress.empty()) out << "Bind " << outgoingAddress << "\n";
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> args{"tinyproxy", "-d", "-c", config.string()};
    if (!loopbackNames.empty()) {
      const std::filesystem::path hosts = folder / "hosts";
      {
        std::ofstream out(hosts);
        out << "127.0.0.1 localhost";
        for (const auto& name : loopbackNames) out << " " << name;
        out << "\n::1 localhost ip6-localhost ip6-loopback\n";
      }
      // unshare makes the mounts private to the new namespace; without root
      // it maps the user to root in a user namespace of its own.
      std::vector<std::string> wrapped{"unshare"};
      wrapped.push_back(::geteuid() == 0 ? "--mount" : "-rm");
      wrapped.insert(
          wrapped.end(),
          {"--", "sh", "-c", "mount --bind \"$0\" /etc/hosts && exec \"$@\"", hosts.string()});
      wrapped.insert(wrapped.end(), args.begin(), args.end());
      args = std::move(wrapped);
    }
    std::vector<char*> argv;
    argv.reserve(args.size());
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // Ready once it takes connections.
    for (int i = 0; i < 200 && pid_ > 0 && !ready_; ++i) {
      ready_ = accepts();
      if (!ready_) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
  }
  TinyProxy(const TinyProxy&) = delete;
  TinyProxy& operator=(const TinyProxy&) = delete;
  ~TinyProxy() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }

  bool ready() const { return ready_; }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::string log() const {
    std::ifstream in(log_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  static int freeLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
      port = ntohs(address.sin_port);
    }
    if (fd >= 0) ::close(fd);
    return port;
  }
  bool accepts() const {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port_));
    const bool ok =
        fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0) ::close(fd);
    return ok;
  }

  std::filesystem::path log_;
  int port_ = 0;
  pid_t pid_ = -1;
  bool ready_ = false;
};

}  // namespace holmvik::testing
