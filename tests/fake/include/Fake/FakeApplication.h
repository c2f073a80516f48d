#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "Platform/Application.h"

namespace holmvik::fake {

// Records the menu and the application-level calls; the test plays the user
// choosing a menu entry or launching the app again.
class FakeApplication final : public platform::Application {
 public:
  void setMainMenu(const platform::MainMenu& menu,
                   std::function<void(platform::MenuAction)> handler) override;
  void setReopenHandler(std::function<void()> handler) override;
  void setChecked(platform::MenuAction action, bool on) override { checked[action] = on; }
  void activate() override { ++activateCount; }
  void quit() override { ++quitCount; }

  // Hands an application action to the installed handler, as choosing its
  // entry does. False when no menu handler is installed.
  bool fireMenu(platform::MenuAction action);
  // False when no reopen handler is installed.
  bool fireReopen();

  // The entry with this title in the menu titled `menu` ("" for the
  // application menu), if any.
  const platform::MenuItem* findItem(const std::string& menu, const std::string& title) const;
  const platform::Menu* findMenu(const std::string& title) const;

  std::optional<platform::MainMenu> mainMenu;
  std::size_t setMainMenuCount = 0;
  std::size_t activateCount = 0;
  std::size_t quitCount = 0;
  std::function<void(platform::MenuAction)> menuHandler;
  std::function<void()> reopenHandler;
  // The check marks as last set.
  std::map<platform::MenuAction, bool> checked;
};

}  // namespace holmvik::fake
