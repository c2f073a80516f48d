#pragma once

#include <string>
#include <vector>

namespace holmvik::platform {

// What a menu entry does. The standard actions are carried out by the backend
// on the focused widget or the web view; the application actions are handed to
// the application's menu handler.
enum class MenuAction {
  // application actions
  changeCompany,
  reload,
  // standard actions
  hide,
  terminate,
  undo,
  redo,
  cut,
  copy,
  paste,
  selectAll,
  toggleFullScreen,
  performClose,
  performMiniaturize,
};

// Key-equivalent modifiers. `command` is the platform's primary shortcut
// modifier (Ctrl on Linux).
enum Modifier : unsigned { none = 0, command = 1u << 0, shift = 1u << 1, control = 1u << 2 };

struct MenuItem {
  bool separator = false;
  std::string title;
  MenuAction action = MenuAction::reload;
  std::string key;  // lower-case key equivalent; empty for none
  unsigned modifiers = Modifier::command;

  static MenuItem divider() { return MenuItem{true, {}, MenuAction::reload, {}, Modifier::none}; }
};

struct Menu {
  std::string title;  // empty for the application menu
  std::vector<MenuItem> items;
  bool isWindowsMenu = false;  // the platform may append its window list here
};

struct MainMenu {
  std::vector<Menu> menus;
};

}  // namespace holmvik::platform
