#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "HolmvikMac/BackgroundNotice.h"
#include "HolmvikMac/EngineNotice.h"
#include "HolmvikMac/MainWindowController.h"
#include "HolmvikMac/Notifier.h"
#include "HolmvikMac/StartAtLogin.h"
#include "HolmvikMac/StatusPresence.h"
#include "HolmvikMac/UnreadCount.h"
#include "MacCore/DefaultsStore.h"
#include "MacCore/LocalState.h"
#include "MacCore/Wording.h"
#include "Platform/MenuModel.h"
#include "Platform/Platform.h"

namespace holmvik {

// The application's own part of start-up and its application-level events:
// the menu, the notifier's wiring, the main window coordinator, reopen and the
// menu commands of its own (change company, reload, zoom). Main thread only. Create it with make():
// the handlers it installs refer back to it weakly.
class AppDelegate : public std::enable_shared_from_this<AppDelegate> {
 public:
  // The language is chosen here, once for the run. The coordinator's memory
  // lives in `defaults`, the lookups' answers in the file `answerCache`, the
  // app's own state (zoom levels, the notice, an unfinished change of
  // company) in `state`; what older versions kept in the defaults moves there.
  static std::shared_ptr<AppDelegate> make(platform::Platform& platform,
                                           std::shared_ptr<DefaultsStore> defaults,
                                           std::filesystem::path answerCache,
                                           std::shared_ptr<LocalState> state);
  AppDelegate(platform::Platform& platform, std::shared_ptr<DefaultsStore> defaults,
              std::filesystem::path answerCache, std::shared_ptr<LocalState> state);

  // How the app was started: as usual, or at login with no window (the
  // notifications and the status item only, until the user comes back).
  enum class Launch { withWindow, inBackground };

  // Menu, notifier, status item, coordinator, window shown, app activated; the
  // first screen follows from a task on the main loop, after this has returned.
  // In the background the window is made and its first screen set, but it is
  // not shown.
  void applicationDidFinishLaunching(Launch launch = Launch::withWindow);
  // Brings the window back; always true.
  bool applicationShouldHandleReopen(bool hasVisibleWindows);

  // Menu commands. reload() does nothing while no workspace exists;
  // changeCompany() returns at once and changes company from a task.
  void reload();
  void changeCompany();

  platform::MainMenu makeMenu() const;

  const Wording& wording() const { return wording_; }
  const std::shared_ptr<Notifier>& notifier() const { return notifier_; }
  const std::shared_ptr<MainWindowController>& window() const { return window_; }
  const std::shared_ptr<UnreadCount>& unreadCount() const { return unread_; }

 private:
  void menuChosen(platform::MenuAction action);
  void notificationClicked(const std::string& pageID);
  void notificationAction(const std::string& identifier, const std::string& action);
  void windowActive(bool active);
  // The status item: its menu, its click, and the unread count it shows.
  void installStatusItem();

  platform::Platform& platform_;
  std::shared_ptr<DefaultsStore> defaults_;
  std::filesystem::path answerCache_;
  std::shared_ptr<LocalState> state_;
  const Wording wording_;
  std::shared_ptr<MainWindowController> window_;
  std::shared_ptr<Notifier> notifier_;
  std::shared_ptr<UnreadCount> unread_;
  BackgroundNotice backgroundNotice_;
  EngineNotice engineNotice_;
  StatusPresence presence_;
  StartAtLogin startAtLogin_;
};

}  // namespace holmvik
