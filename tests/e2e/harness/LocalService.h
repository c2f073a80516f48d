#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "Process.h"

namespace holmvik::e2e {

// The holmvik-service binary in demo mode: lookup, sign-in and demo workspace over
// HTTPS on 127.0.0.1, with a throwaway CA made at its start.
class LocalService {
 public:
  // port 0: any free port. `extraArgs` go to the command line (e.g. "--auto-approve").
  // Throws when the service does not report "ready".
  LocalService(const Environment& env, const std::filesystem::path& stateDir,
               const std::filesystem::path& log, int port = 0,
               const std::vector<std::string>& extraArgs = {});
  LocalService(const LocalService&) = delete;
  LocalService& operator=(const LocalService&) = delete;

  int port() const { return port_; }
  const std::filesystem::path& ca() const { return ca_; }  // PEM of the throwaway CA
  void stop() { process_.stop(); }
  // Freezes the service: connections are still accepted by the kernel, but nothing is
  // answered until resume().
  void suspend();
  void resume();

 private:
  Process process_;
  int port_ = 0;
  std::filesystem::path ca_;
};

}  // namespace holmvik::e2e
