#pragma once

#include "Platform/Application.h"
#include "Platform/LoginItem.h"

namespace holmvik {

// The menu's "Start at Login" check item over the system's login record. The
// check mark is read from the record each time it may have changed (at
// launch, when the window comes forward, after a choice), never remembered
// beside it. Main thread only.
class StartAtLogin {
 public:
  StartAtLogin(platform::LoginItem& item, platform::Application& application)
      : item_(item), application_(application) {}

  // Shows the record as the check mark.
  void refresh();
  // The user chose the entry: the record flips, and the mark shows the
  // outcome, also when the system refused.
  void toggle();

 private:
  platform::LoginItem& item_;
  platform::Application& application_;
};

}  // namespace holmvik
