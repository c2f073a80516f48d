// holmvik-service: the Holmvik service on loopback for demos and tests.
//
//   holmvik-service [--port N] [--state-dir DIR] [--demo] [--auto-approve]
//                   [--lookup-table FILE] [--faults] [--fault-seed N] [--access-log FILE]
//
// Prints "ready <port> <path of ca.pem>" once it accepts connections and runs
// until SIGINT or SIGTERM. With --demo the state folder defaults to the one the
// demo app looks in, and the port is published there next to ca.pem while the
// service runs. --auto-approve signs every attempt in as the demo account
// without showing the form (for tests). The CA an earlier run left in the state
// folder is used again while it is valid, so that a restarted service stays
// trusted by the clients that read it.

#include <signal.h>
#include <stdlib.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <system_error>

#include "DemoSites.h"
#include "MacCore/DemoService.h"
#include "MacCore/FileSystem.h"
#include "MacCore/Settings.h"
#include "ServiceSimulator.h"

namespace {

int usage() {
  std::cerr << "usage: holmvik-service [--port N] [--state-dir DIR] [--demo] [--auto-approve] "
               "[--lookup-table FILE] [--faults] [--fault-seed N] [--access-log FILE]\n";
  return 2;
}

bool parsePort(const char* text, int& port) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || value < 0 || value > 65535) return false;
  port = static_cast<int>(value);
  return true;
}

bool parseSeed(const char* text, std::uint64_t& seed) {
  char* end = nullptr;
  errno = 0;
  const unsigned long long value = std::strtoull(text, &end, 10);
  if (end == text || *end != '\0' || errno != 0 || *text == '-') return false;
  seed = value;
  return true;
}

}  // namespace

static int run(int argc, char** argv) {
  holmvik::sim::ServiceSimulator::Options options;
  options.serviceDomain = holmvik::settings().serviceDomain;
  options.port = 8443;
  bool demo = false;
  bool autoApprove = false;
  std::optional<std::uint64_t> faultSeed;
  std::string tableFile;
  std::filesystem::path accessLog;

  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--port" && hasValue) {
      if (!parsePort(argv[++i], options.port)) return usage();
    } else if (arg == "--state-dir" && hasValue) {
      options.stateDir = argv[++i];
    } else if (arg == "--access-log" && hasValue) {
      accessLog = argv[++i];
    } else if (arg == "--lookup-table" && hasValue) {
      tableFile = argv[++i];
    } else if (arg == "--demo") {
      demo = true;
    } else if (arg == "--auto-approve") {
      autoApprove = true;
    } else if (arg == "--faults") {
      if (!faultSeed) faultSeed = 1;
    } else if (arg == "--fault-seed" && hasValue) {
      std::uint64_t seed = 0;
      if (!parseSeed(argv[++i], seed)) return usage();
      faultSeed = seed;
    } else {
      return usage();
    }
  }
  nlohmann::json table;
  if (!tableFile.empty()) {
    const auto text = holmvik::fs::readFile(tableFile);
    table = text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
    if (!holmvik::sim::LookupService().addTable(table)) {
      std::cerr << "holmvik-service: " << tableFile
                << " is not a JSON object of {\"name\", \"host\"} entries\n";
      return 2;
    }
  }
  if (options.stateDir.empty() && demo) {
    options.stateDir = holmvik::demo::defaultStateDir();
    std::error_code ec;
    std::filesystem::create_directories(options.stateDir, ec);
    // The demo app trusts the CA in here only when no one else can write the folder.
    std::filesystem::permissions(options.stateDir, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, ec);
  }
  if (options.stateDir.empty()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "holmvik-service-XXXXXX");
    if (!::mkdtemp(pattern.data())) {
      std::cerr << "holmvik-service: cannot make a state folder\n";
      return 1;
    }
    options.stateDir = pattern;
  }

  // Signals are taken by sigwait below; every thread started from here on
  // inherits the block.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  holmvik::sim::ServiceSimulator service(options);
  if (!accessLog.empty()) service.logAccessTo(accessLog);
  if (faultSeed) service.enableFaults(*faultSeed);
  if (demo) service.lookup().addDemoTable(options.serviceDomain);
  // Sign-in and workspace pages on every company host, for whichever table is loaded.
  holmvik::sim::addDemoSites(service, holmvik::settings().callbackScheme, autoApprove);
  if (!table.is_null()) service.lookup().addTable(table);
  if (!service.start()) {
    std::cerr << "holmvik-service: cannot listen on 127.0.0.1:" << options.port << "\n";
    return 1;
  }
  if (demo && !holmvik::demo::publishPort(options.stateDir, service.port())) {
    std::cerr << "holmvik-service: cannot write the port into " << options.stateDir << "\n";
  }
  if (faultSeed) {
    std::cerr << "holmvik-service: fault mode, seed " << *faultSeed << "\n";
  }
  std::cout << "ready " << service.port() << " " << service.ca().caCert.string() << std::endl;

  int signal = 0;
  sigwait(&stopSignals, &signal);
  if (demo) holmvik::demo::withdrawPort(options.stateDir);
  service.stop();
  return 0;
}

int main(int argc, char** argv) {
  // What escapes is said on the way out, instead of ending in an abort.
  try {
    return run(argc, argv);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "holmvik-service: %s\n", error.what());
  } catch (...) {
    std::fputs("holmvik-service: an unknown error\n", stderr);
  }
  return 1;
}
