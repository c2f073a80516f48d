#pragma once

#include <memory>
#include <string>

#include "MacCore/LocalState.h"
#include "MacCore/Wording.h"
#include "Platform/NotificationCenter.h"

namespace holmvik {

// Tells the user once, the first time the window is closed, that the app
// keeps running to deliver notifications, with a button that quits it.
// Remembered in the app's local state, so the notice is never shown again.
// Main thread only.
class BackgroundNotice {
 public:
  static constexpr const char* identifier = "holmvik.background-notice";
  static constexpr const char* quitAction = "quit";

  BackgroundNotice(platform::NotificationCenter& center, std::shared_ptr<LocalState> state,
                   Wording wording);

  // The window was closed; the process lives on.
  void windowClosed();
  bool wasShown() const;

 private:
  platform::NotificationCenter& center_;
  std::shared_ptr<LocalState> state_;
  const Wording wording_;
};

}  // namespace holmvik
