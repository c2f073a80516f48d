/*
 * Keeps the menu and handlers the application installs, and lets a test fire them or look up an
 * entry by title. Firing calls the handler directly, before the call returns, and answers false
 * when none is set.
 */
#include "Fake/FakeApplication.h"

namespace holmvik::fake {

void FakeApplication::setMainMenu(const platform::MainMenu& menu,
                                  std::function<void(platform::MenuAction)> handler) {
  mainMenu = menu;
  menuHandler = std::move(handler);
  ++setMainMenuCount;
}

void FakeApplication::setReopenHandler(std::function<void()> handler) {
  reopenHandler = std::move(handler);
}

bool FakeApplication::fireMenu(platform::MenuAction action) {
  if (!menuHandler) return false;
  menuHandler(action);
  return true;
}

bool FakeApplication::fireReopen() {
  if (!reopenHandler) return false;
  reopenHandler();
  return true;
}

// The pointer leads into the stored menu, so it must not be used after the next setMainMenu().
// With equal titles the first wins.
const platform::Menu* FakeApplication::findMenu(const std::string& title) const {
  if (!mainMenu) return nullptr;
  for (const auto& menu : mainMenu->menus)
    if (menu.title == title) return &menu;
  return nullptr;
}

const platform::MenuItem* FakeApplication::findItem(const std::string& menu,
                                                    const std::string& title) const {
  const auto* found = findMenu(menu);
  if (!found) return nullptr;
  for (const auto& item : found->items)
    if (!item.isSeparator() && item.title == title) return &item;
  return nullptr;
}

}  // namespace holmvik::fake
