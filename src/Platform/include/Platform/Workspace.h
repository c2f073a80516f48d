#pragma once

#include <optional>
#include <string>
#include <vector>

namespace holmvik::platform {

// The desktop around the app. Main thread, except where said.
class Workspace {
 public:
  virtual ~Workspace() = default;

  // Hands the URL to the default application for its scheme; the result is
  // not reported.
  virtual void openURL(const std::string& url) = 0;
  // Shows the file selected in the file viewer.
  virtual void revealFile(const std::string& path) = 0;
  // Announces a finished download system-wide.
  virtual void announceDownloadFinished(const std::string& path) = 0;

  // Any thread. The user's preferred languages, most preferred first.
  virtual std::vector<std::string> preferredLanguages() const = 0;
  // The computer's display name, if the system reports one.
  virtual std::optional<std::string> computerName() const = 0;
  // The user's Downloads folder, if there is one.
  virtual std::optional<std::string> downloadsFolder() const = 0;
  virtual std::string temporaryFolder() const = 0;
};

}  // namespace holmvik::platform
