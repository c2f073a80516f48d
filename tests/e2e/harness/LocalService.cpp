/*
 * Starts the service as a child process and blocks in the constructor until it prints its ready
 * line, from which the port and the CA path are taken. A constructed object therefore has both
 * values filled in. suspend() and resume() act on that same process through signals.
 */
#include "LocalService.h"

#include <signal.h>

#include <sstream>
#include <stdexcept>

#include "Paths.h"

namespace holmvik::e2e {

namespace {

std::vector<std::string> commandLine(const std::filesystem::path& stateDir, int port,
                                     const std::vector<std::string>& extraArgs) {
  std::vector<std::string> argv{paths::service(),     "--demo",      "--port",
                                std::to_string(port), "--state-dir", stateDir.string()};
  argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
  return argv;
}

}  // namespace

LocalService::LocalService(const Environment& env, const std::filesystem::path& stateDir,
                           const std::filesystem::path& log, int port,
                           const std::vector<std::string>& extraArgs)
    : process_({commandLine(stateDir, port, extraArgs), env, log, true, -1}) {
  // The 20 seconds apply to each line, not to the whole start.
  while (const auto line = process_.readLine(std::chrono::seconds(20))) {
    std::istringstream words(*line);
    std::string word;
    std::string ca;
    // For example, "ready 8443 /tmp/ca.pem" sets port_ to 8443 and ca_ to /tmp/ca.pem; other lines
    // are skipped.
    if (words >> word && word == "ready" && words >> port_ >> ca) {
      ca_ = ca;
      return;
    }
  }
  throw std::runtime_error("holmvik-service did not get ready (see " + log.string() + ")");
}

void LocalService::suspend() {
  process_.signal(SIGSTOP);
}

void LocalService::resume() {
  process_.signal(SIGCONT);
}

}  // namespace holmvik::e2e
