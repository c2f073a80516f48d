#pragma once

#include <filesystem>
#include <optional>

namespace holmvik::demo {

// Where the local demo service publishes how to reach it, so that the demo app
// finds it however it was started (menu, browser callback, D-Bus activation),
// without environment variables. Demo builds only; production never reads it.
struct PublishedService {
  int port = 0;                  // 0: not published
  std::filesystem::path caFile;  // empty: not published
};

// $XDG_STATE_HOME/holmvik-demo-service (else ~/.local/state/...).
std::filesystem::path defaultStateDir();

// What the service in `stateDir` published: its port ("port") and its CA
// ("ca.pem"). Each is taken only from a folder and a regular file of this user
// that nobody else may write, read without following links and within a size cap.
PublishedService readPublished(const std::filesystem::path& stateDir);

// Writes the port next to the CA the service already keeps there; false on failure.
bool publishPort(const std::filesystem::path& stateDir, int port);
// Removes the port again when the service stops.
void withdrawPort(const std::filesystem::path& stateDir);

}  // namespace holmvik::demo
