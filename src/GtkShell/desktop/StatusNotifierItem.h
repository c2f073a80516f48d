#pragma once

#include <gio/gio.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/StatusItem.h"
#include "support/DBusExport.h"
#include "support/ObjectRef.h"

namespace holmvik::gtk {

// The status item as the desktops' trays read it: org.kde.StatusNotifierItem
// at /StatusNotifierItem with a com.canonical.dbusmenu menu at /MenuBar, both
// on the app's own connection. The item is announced to
// org.kde.StatusNotifierWatcher whenever a watcher owns its name (KDE Plasma,
// Xfce, Cinnamon, MATE, Budgie, GNOME with the AppIndicator extension); with
// no watcher nothing is announced and nothing waits. Main thread only.
class StatusNotifierItem final : public platform::StatusItem {
 public:
  static constexpr const char* itemPath = "/StatusNotifierItem";
  static constexpr const char* menuPath = "/MenuBar";

  // `connection` may be null (no session bus): nothing is shown then.
  StatusNotifierItem(GDBusConnection* connection, std::string id, std::string iconName);
  ~StatusNotifierItem() override;
  StatusNotifierItem(const StatusNotifierItem&) = delete;
  StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;

  void install(std::vector<platform::StatusMenuEntry> menu,
               std::function<void()> activated) override;
  void update(const platform::StatusItemState& state) override;

 private:
  void watcherAppeared(const std::string& owner);
  void itemCall(const std::string& method, GVariant* parameters, GDBusMethodInvocation* invocation);
  GVariant* itemProperty(const std::string& name);
  void menuCall(const std::string& method, GVariant* parameters, GDBusMethodInvocation* invocation);
  GVariant* menuProperty(const std::string& name);
  GVariant* menuItem(int id, int depth) const;
  GVariant* menuItemProperties(int id) const;
  bool known(int id) const;
  GVariant* groupProperties(GVariant* parameters) const;
  // Answers an event group; the clicked entries are added to `clicked`.
  GVariant* eventGroup(GVariant* parameters, std::vector<int>& clicked) const;
  void chosen(int id);
  void emit(const char* path, const char* interface, const char* signal, GVariant* parameters);

  GRef<GDBusConnection> bus_;
  std::string id_;
  std::string iconName_;
  std::vector<platform::StatusMenuEntry> menu_;
  std::function<void()> activated_;
  platform::StatusItemState state_;
  bool rightToLeft_ = false;
  std::unique_ptr<DBusExport> item_;
  std::unique_ptr<DBusExport> menuExport_;
  std::unique_ptr<DBusNameWatch> watch_;
};

}  // namespace holmvik::gtk
