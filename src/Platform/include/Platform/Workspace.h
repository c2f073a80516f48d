#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Platform/Completion.h"

namespace holmvik::platform {

// Whether the system's web engine still receives security updates from the
// system's vendor.
enum class WebEngineUpdates { received, ended };

// The desktop around the app. Main thread, except where said.
class Workspace {
 public:
  virtual ~Workspace() = default;

  // Hands the URL to the default application for its scheme; answers false
  // when no application took it.
  virtual void openURL(const std::string& url, Completion<void(bool opened)> done) = 0;
  // Shows the file selected in the file viewer, else its folder; answers false
  // when nothing could show it.
  virtual void revealFile(const std::string& path, Completion<void(bool shown)> done) = 0;
  // Announces a finished download system-wide.
  virtual void announceDownloadFinished(const std::string& path) = 0;

  // Any thread. The user's preferred languages, most preferred first.
  virtual std::vector<std::string> preferredLanguages() const = 0;
  // The computer's display name, if the system reports one.
  virtual std::optional<std::string> computerName() const = 0;
  // The user's Downloads folder, created when missing; none when there is
  // none and it cannot be created.
  virtual std::optional<std::string> downloadsFolder() const = 0;
  // A folder for files when there is no Downloads folder; only the user can
  // enter it.
  virtual std::string temporaryFolder() const = 0;
  // As the running system reports it (its release).
  virtual WebEngineUpdates webEngineUpdates() const = 0;
};

}  // namespace holmvik::platform
