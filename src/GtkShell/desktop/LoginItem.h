#pragma once

#include <string>

#include "MacCore/AutostartEntry.h"
#include "Platform/LoginItem.h"

namespace holmvik::gtk {

// Start at login as the desktop's autostart folder has it: the app's entry in
// `$XDG_CONFIG_HOME/autostart`, whose command is this executable with
// `--background`. Whether it exists is read from the folder on every question.
class LoginItem final : public platform::LoginItem {
 public:
  explicit LoginItem(const std::string& applicationId);

  bool isEnabled() const override { return entry_.exists(); }
  bool setEnabled(bool enabled) override;

 private:
  AutostartEntry entry_;
};

}  // namespace holmvik::gtk
