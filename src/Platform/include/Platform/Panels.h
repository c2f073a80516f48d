#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Completion.h"

namespace holmvik::platform {

// A check box under a panel's text, unticked at first. `ticked` hears once,
// when the panel closes and before the panel's own answer, whether the user
// ticked it.
struct PanelCheckbox {
  std::string text;
  Completion<void(bool)> ticked;
};

// Panels in front of the main window, whose content takes no other input while
// one is up. The app's menus, its shortcuts (Quit among them) and the window's
// own controls keep working: a page that shows panel after panel cannot lock
// the user in. Main thread; each completion runs once, after the panel has
// closed.
class Panels {
 public:
  virtual ~Panels() = default;

  // One default button.
  virtual void alert(const std::string& messageText, const std::string& informativeText,
                     Completion<void()> done, std::optional<PanelCheckbox> checkbox) = 0;
  // Buttons "OK" and "Cancel"; true exactly for "OK".
  virtual void confirm(const std::string& messageText, const std::string& informativeText,
                       Completion<void(bool)> done, std::optional<PanelCheckbox> checkbox) = 0;
  // A text field holding `defaultText`, then "OK" and "Cancel". "OK" answers
  // the field's text (possibly empty); anything else answers none.
  virtual void prompt(const std::string& messageText, const std::string& informativeText,
                      const std::string& defaultText,
                      Completion<void(std::optional<std::string>)> done,
                      std::optional<PanelCheckbox> checkbox) = 0;
  // The same without a check box.
  void alert(const std::string& messageText, const std::string& informativeText,
             Completion<void()> done) {
    alert(messageText, informativeText, std::move(done), std::nullopt);
  }
  // Files may always be chosen. Answers the chosen absolute paths, or none
  // when cancelled.
  virtual void openPanel(bool allowsMultipleSelection, bool canChooseDirectories,
                         Completion<void(std::optional<std::vector<std::string>>)> done) = 0;
  // Takes every panel that is up down, each answered as cancelled: the page
  // that asked for them is gone.
  virtual void cancelAll() = 0;
};

}  // namespace holmvik::platform
