#pragma once

#include <memory>

#include "MacCore/LocalState.h"
#include "MacCore/Wording.h"
#include "Platform/Window.h"
#include "Platform/Workspace.h"

namespace holmvik {

// Tells the user once, in the window, that the system's web engine no longer
// receives security updates (the system says so through its release) and that
// Debian 13 does. The message stays until its button closes it; About says
// the same every time. Remembered in the app's local state. Main thread only.
class EngineNotice {
 public:
  EngineNotice(const platform::Workspace& workspace, std::shared_ptr<LocalState> state,
               Wording wording);

  // The window is on screen.
  void windowShown(platform::Window& window);

 private:
  const platform::Workspace& workspace_;
  std::shared_ptr<LocalState> state_;
  const Wording wording_;
};

}  // namespace holmvik
