#include "Firefox.h"

#include <signal.h>
#include <sys/stat.h>

#include <fstream>
#include <stdexcept>
#include <thread>

#include "Paths.h"

namespace holmvik::e2e {
namespace {

using namespace std::chrono_literals;

// Per-profile preferences only. Traffic: everything but loopback goes to a proxy
// that does not exist, and the background services that would call out are off.
constexpr const char* kUserJs = R"(user_pref("browser.shell.checkDefaultBrowser", false);
user_pref("browser.startup.homepage_override.mstone", "ignore");
user_pref("browser.aboutwelcome.enabled", false);
user_pref("datareporting.policy.dataSubmissionEnabled", false);
user_pref("datareporting.healthreport.uploadEnabled", false);
user_pref("toolkit.telemetry.enabled", false);
user_pref("app.update.auto", false);
user_pref("app.normandy.enabled", false);
user_pref("extensions.update.enabled", false);
user_pref("browser.safebrowsing.malware.enabled", false);
user_pref("browser.safebrowsing.phishing.enabled", false);
user_pref("browser.safebrowsing.downloads.enabled", false);
user_pref("network.captive-portal-service.enabled", false);
user_pref("network.connectivity-service.enabled", false);
user_pref("security.OCSP.enabled", 0);
user_pref("network.proxy.type", 1);
user_pref("network.proxy.http", "127.0.0.1");
user_pref("network.proxy.http_port", 9);
user_pref("network.proxy.ssl", "127.0.0.1");
user_pref("network.proxy.ssl_port", 9);
user_pref("network.proxy.no_proxies_on", "localhost, 127.0.0.1, .localhost");
)";

// How the callback scheme is handled: given to the desktop (GIO, which opens the
// app's D-Bus activatable entry), without the question a user would answer once.
std::string schemePrefs(const std::string& scheme) {
  return "user_pref(\"network.protocol-handler.external." + scheme + "\", true);\n" +
         "user_pref(\"network.protocol-handler.expose." + scheme + "\", false);\n" +
         "user_pref(\"network.protocol-handler.warn-external." + scheme + "\", false);\n" +
         "user_pref(\"security.external_protocol_requires_permission\", false);\n";
}

std::string shellQuoted(const std::string& text) {
  std::string out = "'";
  for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace

std::string Firefox::executable() {
  return findExecutable("firefox-esr");
}

Firefox::Firefox(const Desktop& desktop, const std::filesystem::path& root,
                 const std::filesystem::path& caPem, const std::filesystem::path& logs)
    : profile_(root / "firefox-profile"), pidFile_(root / "firefox.pid") {
  std::filesystem::create_directories(profile_);
  std::ofstream(profile_ / "user.js") << kUserJs << schemePrefs(paths::callbackScheme());

  // The demo CA in this profile's own certificate store.
  const Environment& env = desktop.environment();
  const std::string db = "sql:" + profile_.string();
  std::string output;
  if (runCommand({"certutil", "-N", "-d", db, "--empty-password"}, env, 30s, &output) != 0 ||
      runCommand(
          {"certutil", "-A", "-d", db, "-n", "Holmvik demo CA", "-t", "C,,", "-i", caPem.string()},
          env, 30s, &output) != 0) {
    throw std::runtime_error("certutil could not set up the Firefox profile: " + output);
  }

  // The default browser's entry runs this, so the test knows the browser's pid.
  const auto launcher = root / "firefox-default-browser";
  std::ofstream(launcher) << "#!/bin/sh\necho $$ > " << shellQuoted(pidFile_.string()) << "\nexec "
                          << shellQuoted(executable()) << " --headless --no-remote --profile "
                          << shellQuoted(profile_.string()) << " \"$@\" >>"
                          << shellQuoted((logs / "firefox.log").string()) << " 2>&1\n";
  std::filesystem::permissions(launcher, std::filesystem::perms::owner_all);
  desktop.writeEntry("holmvik-e2e-firefox.desktop", "Firefox ESR", launcher.string() + " %u",
                     {"x-scheme-handler/http", "x-scheme-handler/https", "text/html"});
  desktop.setDefault("x-scheme-handler/https", "holmvik-e2e-firefox.desktop");
  desktop.setDefault("x-scheme-handler/http", "holmvik-e2e-firefox.desktop");
}

Firefox::~Firefox() {
  stop();
}

int Firefox::pid() const {
  std::ifstream in(pidFile_);
  int pid = 0;
  in >> pid;
  return pid;
}

bool Firefox::started() const {
  return pid() > 0;
}

void Firefox::stop() {
  const int p = pid();
  if (p <= 0) return;
  std::filesystem::remove(pidFile_);
  // A process that is gone or only waits to be reaped no longer counts.
  const auto alive = [p] {
    std::ifstream stat("/proc/" + std::to_string(p) + "/stat");
    std::string pidText, name, state;
    return stat >> pidText >> name >> state && state != "Z";
  };
  ::kill(p, SIGTERM);
  for (int i = 0; i < 100 && alive(); ++i) std::this_thread::sleep_for(100ms);
  if (alive()) ::kill(p, SIGKILL);
}

}  // namespace holmvik::e2e
