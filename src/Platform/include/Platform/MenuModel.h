#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Platform/BitFlags.h"

namespace holmvik::platform {

// What a menu entry does. The standard actions are carried out by the backend
// on the focused widget or the web view; the application actions are handed to
// the application's menu handler.
enum class MenuAction {
  // application actions
  changeCompany,
  reload,
  zoomIn,
  zoomOut,
  actualSize,
  openInBrowser,
  startAtLogin,  // a check item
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
  // carried out by the backend on the shown web view
  find,
  print,
};

// Key-equivalent modifiers. `command` is the platform's primary shortcut
// modifier (Ctrl on Linux).
enum class Modifier : unsigned { none = 0, command = 1u << 0, shift = 1u << 1, control = 1u << 2 };
template <>
struct IsBitFlags<Modifier> : std::true_type {};

// An entry, or a separator line (no action).
struct MenuItem {
  std::string title;
  std::optional<MenuAction> action;
  std::string key;  // lower-case key equivalent; empty for none
  Modifier modifiers = Modifier::command;
  // Shown with a check mark that Application::setChecked sets.
  bool checkable = false;

  bool isSeparator() const { return !action.has_value(); }
  static MenuItem separator() { return MenuItem{{}, std::nullopt, {}, Modifier::none, false}; }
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
