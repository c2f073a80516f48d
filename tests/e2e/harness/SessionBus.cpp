#include "SessionBus.h"

#include <fstream>
#include <stdexcept>

namespace holmvik::e2e {
namespace {

// A session bus that activates only the services a test puts into its own folder:
// nothing else (portals, dconf, a notification daemon) is started behind the
// test's back, and a name nobody owns fails at once.
std::filesystem::path writeConfig(const std::filesystem::path& socket,
                                  const std::filesystem::path& services) {
  std::filesystem::create_directories(services);
  auto file = socket.parent_path() / "session-bus.conf";
  std::ofstream(file, std::ios::trunc)
      << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
         " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
         "<busconfig>\n"
         "  <type>session</type>\n"
         "  <listen>unix:path="
      << socket.string()
      << "</listen>\n"
         "  <auth>EXTERNAL</auth>\n"
         "  <servicedir>"
      << services.string()
      << "</servicedir>\n"
         "  <policy context=\"default\">\n"
         "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
         "    <allow eavesdrop=\"true\"/>\n"
         "    <allow own=\"*\"/>\n"
         "  </policy>\n"
         // A desktop's session bus (Debian's session.conf) lets a client wait on
         // many replies at once; the daemon's built-in default of 128 does not.
         "  <limit name=\"max_replies_per_connection\">50000</limit>\n"
         "  <limit name=\"max_match_rules_per_connection\">50000</limit>\n"
         "</busconfig>\n";
  return file;
}

}  // namespace

SessionBus::SessionBus(const Environment& env, const std::filesystem::path& socket,
                       const std::filesystem::path& log)
    : services_(socket.parent_path() / "bus-services"),
      daemon_({{"dbus-daemon", "--config-file=" + writeConfig(socket, services_).string(),
                "--nofork", "--nopidfile", "--print-address=1"},
               env,
               log,
               true,
               -1}) {
  const auto line = daemon_.readLine(std::chrono::seconds(10));
  if (!line || line->empty()) {
    throw std::runtime_error("dbus-daemon did not start (see " + log.string() + ")");
  }
  address_ = *line;
}

}  // namespace holmvik::e2e
