/*
 * Rebuilds the window's primary menu from the main menu, in fixed sections and a fixed order. Each
 * command is looked up by its action, so the main menu supplies the title and decides whether the
 * row exists at all, while the order is set here. The rows carry only action names ("app." or
 * "win." plus a name); the actions themselves must be registered elsewhere under the same names.
 */
#include "desktop/PrimaryMenu.h"

#include <initializer_list>
#include <string>

#include "ShellCore/Mnemonic.h"
#include "desktop/ApplicationBackend.h"
#include "support/ObjectRef.h"

namespace holmvik::gtk {
namespace {

using platform::MenuAction;

// The first match in menu order wins. The pointer leads into `menu`, so it holds only while that
// menu is neither changed nor destroyed.
const platform::MenuItem* itemFor(const platform::MainMenu& menu, MenuAction action) {
  for (const auto& submenu : menu.menus) {
    for (const auto& item : submenu.items) {
      if (item.action == action) return &item;
    }
  }
  return nullptr;
}

void appendSection(GMenu* primary, const platform::MainMenu& menu,
                   std::initializer_list<MenuAction> actions) {
  GRef<GMenu> section(g_menu_new());
  for (const MenuAction action : actions) {
    const platform::MenuItem* item = itemFor(menu, action);
    if (!item) continue;
    const std::string detailed = std::string("app.") + ApplicationBackend::actionName(action);
    g_menu_append(section.get(), shell::withoutMnemonics(item->title).c_str(), detailed.c_str());
  }
  // With none of its actions in the main menu, the section is dropped rather than added empty.
  if (g_menu_model_get_n_items(G_MENU_MODEL(section.get())) > 0) {
    g_menu_append_section(primary, nullptr, G_MENU_MODEL(section.get()));
  }
}

}  // namespace

void fillPrimaryMenu(GMenu* primary, const platform::MainMenu& menu, const WindowEntries& window) {
  g_menu_remove_all(primary);
  // The row stands for all three commands together, so one missing command drops it whole.
  if (itemFor(menu, MenuAction::zoomIn) && itemFor(menu, MenuAction::zoomOut) &&
      itemFor(menu, MenuAction::actualSize)) {
    GRef<GMenu> zoom(g_menu_new());
    GRef<GMenuItem> row(g_menu_item_new(nullptr, nullptr));
    g_menu_item_set_attribute(row.get(), "custom", "s", kZoomRow);
    g_menu_append_item(zoom.get(), row.get());
    g_menu_append_section(primary, nullptr, G_MENU_MODEL(zoom.get()));
  }
  appendSection(primary, menu,
                {MenuAction::reload, MenuAction::find, MenuAction::print, MenuAction::openInBrowser,
                 MenuAction::toggleFullScreen});
  appendSection(primary, menu,
                {MenuAction::changeCompany, MenuAction::startAtLogin, MenuAction::terminate});
  GRef<GMenu> last(g_menu_new());
  g_menu_append(last.get(), shell::withoutMnemonics(window.shortcuts).c_str(),
                "win.show-help-overlay");
  g_menu_append(last.get(), shell::withoutMnemonics(window.about).c_str(), "win.about");
  g_menu_append_section(primary, nullptr, G_MENU_MODEL(last.get()));
}

}  // namespace holmvik::gtk
