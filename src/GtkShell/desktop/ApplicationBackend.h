#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

#include "Platform/Application.h"
#include "desktop/PrimaryMenu.h"
#include "support/ObjectRef.h"
#include "support/SignalConnection.h"

namespace holmvik::gtk {

// platform::Application over a GtkApplication.
//
// The main menu becomes the sections of the window's primary menu (a GMenu
// model, menuModel()); each entry is an "app." action with its accelerator. Key mapping: the
// primary modifier (Command) is <Control>, Shift is <Shift>, and the secondary Control modifier is
// <Super>; full screen also answers F11, the key its entry shows. The standard actions act on the
// focused widget of the active window (GTK's clipboard/selection/text actions)
// or, when the focus is in a web view, on the web view's editing commands.
class ApplicationBackend final : public platform::Application {
 public:
  explicit ApplicationBackend(GtkApplication* application);
  ~ApplicationBackend() override;

  ApplicationBackend(const ApplicationBackend&) = delete;
  ApplicationBackend& operator=(const ApplicationBackend&) = delete;

  void setMainMenu(const platform::MainMenu& menu,
                   std::function<void(platform::MenuAction)> handler) override;
  void setChecked(platform::MenuAction action, bool checked) override;
  void setReopenHandler(std::function<void()> handler) override;
  void activate() override;
  void quit() override;

  // Where the edit commands act: the widget the window's content last had the
  // focus in (a menu takes the focus while it is open). Without it, the focus.
  void setEditTarget(std::function<GtkWidget*()> target) { editTarget_ = std::move(target); }

  // The user launched the app again while it runs.
  void reopen();

  GtkApplication* gtkApplication() const { return application_; }
  const platform::MainMenu& mainMenu() const { return menu_; }
  // The menus as sections, filled by setMainMenu; the same object for the
  // process's life, so a window made before the menus shows them too.
  GMenuModel* menuModel() const { return G_MENU_MODEL(menuModel_.get()); }
  // The labels of the window's own entries of the primary menu, in the app's
  // language; before setMainMenu.
  void setWindowEntries(WindowEntries entries) { windowEntries_ = std::move(entries); }
  // Every menu and entry, each menu a section titled with its title: what the
  // Keyboard Shortcuts window lists.
  GMenuModel* allEntries() const { return G_MENU_MODEL(allEntries_.get()); }

  // The accelerator of an entry in GTK's notation, "" for none.
  static std::string accelerator(const platform::MenuItem& item);
  // The title shown for a menu: the application menu carries the app's name.
  static std::string displayedTitle(const platform::Menu& menu);
  static const char* actionName(platform::MenuAction action);

 private:
  void onAction(GSimpleAction* action, GVariant* parameter);
  void perform(platform::MenuAction action);
  void performOnFocus(platform::MenuAction action);

  GtkApplication* application_;  // owned by the process entry
  platform::MainMenu menu_;
  GRef<GMenu> menuModel_;
  GRef<GMenu> allEntries_;
  WindowEntries windowEntries_;
  std::function<void(platform::MenuAction)> menuHandler_;
  std::function<void()> reopenHandler_;
  std::vector<SignalConnection> actionSignals_;
  std::function<GtkWidget*()> editTarget_;
};

}  // namespace holmvik::gtk
