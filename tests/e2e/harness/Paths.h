#pragma once

#include <filesystem>
#include <string>

// Set by the build: where the programs under test and the artefacts are.
namespace holmvik::e2e::paths {

inline std::string app() {
  return HOLMVIK_E2E_APP;
}
inline std::string service() {
  return HOLMVIK_E2E_SERVICE;
}
inline std::string standinBrowser() {
  return HOLMVIK_E2E_BROWSER;
}
inline std::string fileSource() {
  return HOLMVIK_E2E_FILE_SOURCE;
}
inline std::filesystem::path sourceDir() {
  return HOLMVIK_E2E_SOURCE_DIR;
}
inline std::filesystem::path artefacts() {
  return HOLMVIK_E2E_ARTIFACTS;
}
inline std::string callbackScheme() {
  return HOLMVIK_E2E_CALLBACK_SCHEME;
}

// The application id of the installed app; the demo's is this plus ".Demo".
inline std::string appId() {
  return HOLMVIK_E2E_APP_ID;
}

}  // namespace holmvik::e2e::paths
