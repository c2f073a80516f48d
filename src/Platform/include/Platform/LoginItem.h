#pragma once

namespace holmvik::platform {

// Whether the system starts the app, in the background, when the user logs
// in. The system's own record is the only state: nothing is cached. Main
// thread only.
class LoginItem {
 public:
  virtual ~LoginItem() = default;

  // Reads the system's record now.
  virtual bool isEnabled() const = 0;
  // Adds or removes the record; false when the system refused.
  virtual bool setEnabled(bool enabled) = 0;
};

}  // namespace holmvik::platform
