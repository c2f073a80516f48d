#pragma once

#include <gio/gio.h>

#include <mutex>
#include <optional>
#include <string>

#include "Platform/Workspace.h"
#include "support/ObjectRef.h"

namespace holmvik::gtk {

// The desktop around the app:
// - openURL: the default handler for the URI's scheme (GIO, with the display's
//   launch context);
// - revealFile: org.freedesktop.FileManager1.ShowItems, else the containing
//   folder is opened with the handler for folders;
// - announceDownloadFinished: the file is added to the recently used files;
// - computerName: the pretty host name of systemd-hostnamed when it answers
//   quickly, else the host name;
// - downloadsFolder: the XDG download folder, else ~/Downloads; made (0700)
//   when missing;
// - temporaryFolder: a private folder (0700) in the temporary folder, made
//   once per run;
// - webEngineUpdates: from the release named in os-release (/etc/os-release,
//   else /usr/lib/os-release), read once.
class Workspace final : public platform::Workspace {
 public:
  // `osReleaseFile` empty: the system's own.
  Workspace(GDBusConnection* sessionBus, const std::string& osReleaseFile);
  ~Workspace() override;

  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;

  void openURL(const std::string& url, platform::Completion<void(bool)> done) override;
  void revealFile(const std::string& path, platform::Completion<void(bool)> done) override;
  void announceDownloadFinished(const std::string& path) override;

  std::vector<std::string> preferredLanguages() const override;
  std::optional<std::string> computerName() const override;
  std::optional<std::string> downloadsFolder() const override;
  std::string temporaryFolder() const override;
  platform::WebEngineUpdates webEngineUpdates() const override { return engineUpdates_; }

  // Opens `uri` with its default application; `done` learns whether one took it.
  static void launchDefault(const std::string& uri, UniqueFunction<void(bool)> done = {});

 private:
  void fetchPrettyHostname();

  GRef<GDBusConnection> sessionBus_;
  GRef<GCancellable> cancellable_;
  mutable std::mutex mutex_;
  std::optional<std::string> prettyHostname_;
  mutable std::string privateTemporary_;
  platform::WebEngineUpdates engineUpdates_ = platform::WebEngineUpdates::received;
};

}  // namespace holmvik::gtk
