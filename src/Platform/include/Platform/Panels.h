#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Platform/Completion.h"

namespace holmvik::platform {

// Application-modal panels. While one is up the app's windows take no other
// input. Main thread; each completion runs once, after the panel has closed.
class Panels {
 public:
  virtual ~Panels() = default;

  // One default button.
  virtual void alert(const std::string& messageText, const std::string& informativeText,
                     Completion<void()> done) = 0;
  // Buttons "OK" and "Cancel"; true exactly for "OK".
  virtual void confirm(const std::string& messageText, const std::string& informativeText,
                       Completion<void(bool)> done) = 0;
  // A text field holding `defaultText`, then "OK" and "Cancel". "OK" answers
  // the field's text (possibly empty); anything else answers none.
  virtual void prompt(const std::string& messageText, const std::string& informativeText,
                      const std::string& defaultText,
                      Completion<void(std::optional<std::string>)> done) = 0;
  // Files may always be chosen. Answers the chosen absolute paths, or none
  // when cancelled.
  virtual void openPanel(bool allowsMultipleSelection, bool canChooseDirectories,
                         Completion<void(std::optional<std::vector<std::string>>)> done) = 0;
};

}  // namespace holmvik::platform
