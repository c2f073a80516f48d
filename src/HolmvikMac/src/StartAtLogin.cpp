/*
 * Switches the login item and sets the menu's check mark from the item's state.
 */
#include "HolmvikMac/StartAtLogin.h"

namespace holmvik {

void StartAtLogin::refresh() {
  application_.setChecked(platform::MenuAction::startAtLogin, item_.isEnabled());
}

void StartAtLogin::toggle() {
  item_.setEnabled(!item_.isEnabled());
  refresh();
}

}  // namespace holmvik
