#pragma once

#include <functional>

#include "Platform/MenuModel.h"

namespace holmvik::platform {

// The running application. All methods are main-thread only.
class Application {
 public:
  virtual ~Application() = default;

  // Installs the main menu. `handler` is called on the main thread with the
  // application actions (changeCompany, reload, zoom, startAtLogin) chosen from it; the standard
  // actions never reach it.
  virtual void setMainMenu(const MainMenu& menu, std::function<void(MenuAction)> handler) = 0;

  // Sets the check mark of the menu's check item for `action`.
  virtual void setChecked(MenuAction action, bool checked) = 0;

  // Called on the main thread when the user launches the app again while it
  // runs (the desktop's reopen).
  virtual void setReopenHandler(std::function<void()> handler) = 0;

  // Brings the application to the front.
  virtual void activate() = 0;

  // Ends the event loop; the process then leaves its run call.
  virtual void quit() = 0;
};

}  // namespace holmvik::platform
