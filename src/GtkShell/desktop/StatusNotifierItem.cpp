/*
 * Serves the app's tray item and its flat menu over D-Bus and passes the user's clicks back to the
 * app. install stores the menu and the handler and starts looking out for a watcher; when the
 * first one appears both objects are exported, and later ones only get the announcement. After
 * that the trays pull: update stores the new state and sends signals, and the properties are built
 * from that state at each read. Menu entries carry no ids of their own: id 0 is the root and id n
 * is menu_[n - 1], which the layout, the property lookups and the clicks all rest on.
 */
#include "desktop/StatusNotifierItem.h"

#include <gtk/gtk.h>

#include <utility>

#include "desktop/StatusIcon.h"
#include "support/Activation.h"

namespace holmvik::gtk {
namespace {

constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kMenuInterface = "com.canonical.dbusmenu";
constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
// The watcher answers at once; this only bounds one that hangs, and nothing waits for it.
constexpr int kRegisterTimeoutMs = 5000;

// A contract with the code below. The values from itemProperty and menuProperty must have the
// types declared here, and the g_variant_get formats must match the "in" arguments. A method added
// to the menu interface needs its own branch in menuCall, whose last branch answers whatever is
// left as AboutToShowGroup.
constexpr const char* kIntrospection = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i"/><arg name="y" type="i"/></method>
    <method name="Activate"><arg name="x" type="i"/><arg name="y" type="i"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i"/><arg name="y" type="i"/></method>
    <method name="Scroll"><arg name="delta" type="i"/><arg name="orientation" type="s"/></method>
    <method name="ProvideXdgActivationToken"><arg name="token" type="s"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
  <interface name="com.canonical.dbusmenu">
    <property name="Version" type="u" access="read"/>
    <property name="TextDirection" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="IconThemePath" type="as" access="read"/>
    <method name="GetLayout">
      <arg name="parentId" type="i" direction="in"/>
      <arg name="recursionDepth" type="i" direction="in"/>
      <arg name="propertyNames" type="as" direction="in"/>
      <arg name="revision" type="u" direction="out"/>
      <arg name="layout" type="(ia{sv}av)" direction="out"/>
    </method>
    <method name="GetGroupProperties">
      <arg name="ids" type="ai" direction="in"/>
      <arg name="propertyNames" type="as" direction="in"/>
      <arg name="properties" type="a(ia{sv})" direction="out"/>
    </method>
    <method name="GetProperty">
      <arg name="id" type="i" direction="in"/>
      <arg name="name" type="s" direction="in"/>
      <arg name="value" type="v" direction="out"/>
    </method>
    <method name="Event">
      <arg name="id" type="i" direction="in"/>
      <arg name="eventId" type="s" direction="in"/>
      <arg name="data" type="v" direction="in"/>
      <arg name="timestamp" type="u" direction="in"/>
    </method>
    <method name="EventGroup">
      <arg name="events" type="a(isvu)" direction="in"/>
      <arg name="idErrors" type="ai" direction="out"/>
    </method>
    <method name="AboutToShow">
      <arg name="id" type="i" direction="in"/>
      <arg name="needUpdate" type="b" direction="out"/>
    </method>
    <method name="AboutToShowGroup">
      <arg name="ids" type="ai" direction="in"/>
      <arg name="updatesNeeded" type="ai" direction="out"/>
      <arg name="idErrors" type="ai" direction="out"/>
    </method>
    <signal name="ItemsPropertiesUpdated">
      <arg name="updatedProps" type="a(ia{sv})"/>
      <arg name="removedProps" type="a(ias)"/>
    </signal>
    <signal name="LayoutUpdated"><arg name="revision" type="u"/><arg name="parent" type="i"/></signal>
    <signal name="ItemActivationRequested"><arg name="id" type="i"/><arg name="timestamp" type="u"/></signal>
  </interface>
</node>)xml";

GDBusNodeInfo* introspection() {
  // Parsed once; lives as long as the process.
  static GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  return info;
}

// The result is borrowed from the parsed node, which is not freed, so callers may keep it without
// a reference. It is null when the XML does not parse or has no such interface.
GDBusInterfaceInfo* interfaceInfo(const char* name) {
  GDBusNodeInfo* node = introspection();
  return node ? g_dbus_node_info_lookup_interface(node, name) : nullptr;
}

// dbusmenu labels treat "_" as a mnemonic marker.
std::string menuLabel(const std::string& title) {
  // Doubling makes the underscore literal: "Save_as" becomes "Save__as", which the tray shows as
  // "Save_as" with no access key.
  std::string label;
  for (const char c : title) {
    label += c;
    if (c == '_') label += '_';
  }
  return label;
}

}  // namespace

StatusNotifierItem::StatusNotifierItem(GDBusConnection* connection, std::string id,
                                       std::string iconName)
    : bus_(retain(connection)), id_(std::move(id)), iconName_(std::move(iconName)) {}

// Members are destroyed in reverse order of declaration: the watch first, then the menu's export
// and the item's, then the state and handlers that their callbacks read, and the connection last.
// Keep that order in the class when adding members.
StatusNotifierItem::~StatusNotifierItem() = default;

// The menu and the handler are stored before the watch exists, so a watcher that is already there
// finds them in place once it asks.
void StatusNotifierItem::install(std::vector<platform::StatusMenuEntry> menu,
                                 std::function<void()> activated) {
  menu_ = std::move(menu);
  activated_ = std::move(activated);
  // Read once, here: a later change of GTK's default direction does not reach the TextDirection
  // property.
  rightToLeft_ = gtk_widget_get_default_direction() == GTK_TEXT_DIR_RTL;
  // With no session bus the data is kept but nothing is exported. A watch already running is kept
  // on a second call, as its callback reads the members and holds no copy of them.
  if (!bus_ || watch_) return;
  watch_ = std::make_unique<DBusNameWatch>(
      bus_.get(), kWatcherName, [this](const std::string& owner) { watcherAppeared(owner); },
      [] {});
}

// Runs for each owner the watcher's name gets. The owner's own name is not needed, because the
// call below goes to the well-known name.
void StatusNotifierItem::watcherAppeared(const std::string&) {
  // Served from the first watcher on, so that a desktop without one sees nothing of it.
  if (!item_) {
    item_ = std::make_unique<DBusExport>(
        bus_.get(), itemPath, interfaceInfo(kItemInterface),
        [this](const std::string& method, GVariant* parameters, GDBusMethodInvocation* call) {
          itemCall(method, parameters, call);
        },
        [this](const std::string& name) { return itemProperty(name); });
    menuExport_ = std::make_unique<DBusExport>(
        bus_.get(), menuPath, interfaceInfo(kMenuInterface),
        [this](const std::string& method, GVariant* parameters, GDBusMethodInvocation* call) {
          menuCall(method, parameters, call);
        },
        [this](const std::string& name) { return menuProperty(name); });
  }
  // The item must be on the bus before it is announced, since a watcher may read its properties as
  // soon as it hears of it.
  if (!item_->registered()) return;
  // A watcher that comes (back) later learns of the item again. No answer is awaited.
  const char* self = g_dbus_connection_get_unique_name(bus_.get());
  // The argument is this connection's unique name, so the app claims no bus name of its own for
  // the tray. The flag keeps the call from starting a watcher that has left in the meantime.
  // Without a callback a failure passes unnoticed.
  g_dbus_connection_call(bus_.get(), kWatcherName, "/StatusNotifierWatcher", kWatcherName,
                         "RegisterStatusNotifierItem", g_variant_new("(s)", self ? self : ""),
                         nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, kRegisterTimeoutMs, nullptr,
                         nullptr, nullptr);
}

// May be called before a watcher has appeared: the state is then only stored, and the first
// property read finds it.
void StatusNotifierItem::update(const platform::StatusItemState& state) {
  // Both comparisons need the old state, so they come before the assignment; the signals come
  // after it, because a tray answers them by reading the properties again and must get the new
  // values.
  const bool statusChanged = state.needsAttention != state_.needsAttention;
  const bool iconChanged = state.count != state_.count;
  state_ = state;
  if (!item_) return;
  emit(itemPath, kItemInterface, "NewTitle", nullptr);
  emit(itemPath, kItemInterface, "NewToolTip", nullptr);
  // The count alone decides the badge and whether the icon has a name, so the icon signals are
  // spared when only the title or the detail changes. Going from 2 to 3 sends both; 3 to 3 sends
  // neither.
  if (iconChanged) {
    emit(itemPath, kItemInterface, "NewIcon", nullptr);
    emit(itemPath, kItemInterface, "NewAttentionIcon", nullptr);
  }
  if (statusChanged) {
    // Unlike the other signals sent here, this one carries its new value, which must read the same
    // as the Status property in itemProperty.
    emit(itemPath, kItemInterface, "NewStatus",
         g_variant_new("(s)", state_.needsAttention ? "NeedsAttention" : "Active"));
  }
}

void StatusNotifierItem::emit(const char* path, const char* interface, const char* signal,
                              GVariant* parameters) {
  // A null destination broadcasts to whoever listens. A floating `parameters` is consumed by the
  // call; null stands for a signal without arguments.
  g_dbus_connection_emit_signal(bus_.get(), nullptr, path, interface, signal, parameters, nullptr);
}

void StatusNotifierItem::itemCall(const std::string& method, GVariant* parameters,
                                  GDBusMethodInvocation* invocation) {
  // None of the item's methods has an "out" argument, so one empty answer serves them all. It goes
  // out before the handler runs, so that the tray does not wait for the app's work.
  g_dbus_method_invocation_return_value(invocation, nullptr);
  if (method == "Activate" || method == "SecondaryActivate") {
    if (activated_) activated_();
  } else if (method == "ProvideXdgActivationToken") {
    // Sent just before Activate under Wayland: the right to raise the window.
    const gchar* token = nullptr;
    // "&s" lends the string out of `parameters`: it must not be freed, nor kept after them.
    g_variant_get(parameters, "(&s)", &token);
    if (token && *token) setActivationToken(token);
  }
  // ContextMenu and Scroll: the tray shows the exported menu itself.
}

// Gives a new value of the type declared in the XML, or null for a name it does not know.
GVariant* StatusNotifierItem::itemProperty(const std::string& name) {
  const std::string status = state_.needsAttention ? "NeedsAttention" : "Active";
  if (name == "Category") return g_variant_new_string("Communications");
  if (name == "Id") return g_variant_new_string(id_.c_str());
  if (name == "Title") return g_variant_new_string(state_.title.c_str());
  if (name == "Status") return g_variant_new_string(status.c_str());
  if (name == "WindowId") return g_variant_new_int32(0);
  // While something waits, both icons are the badged bitmap and neither has a name:
  // a tray draws a name before a bitmap (xfce4-panel's showed the plain icon while
  // the attention icon's name was the app's), and some ignore the status altogether.
  const bool waiting = state_.count > 0;
  if (name == "IconName" || name == "AttentionIconName") {
    return g_variant_new_string(waiting ? "" : iconName_.c_str());
  }
  // Drawn anew at each read from the current count, so there is no bitmap to refresh in update.
  // With count 0 the plain icon is sent beside its name, for trays that cannot find the name.
  if (name == "IconPixmap" || name == "AttentionIconPixmap") {
    return statusIconPixmaps(iconName_, state_.count);
  }
  if (name == "OverlayIconName" || name == "AttentionMovieName") return g_variant_new_string("");
  // An empty array has no child to take its type from, so the element type is given outright.
  if (name == "OverlayIconPixmap") return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0);
  if (name == "ToolTip") {
    // The order is fixed by the protocol: icon name, icon bitmaps, title, then the longer text.
    return g_variant_new("(s@a(iiay)ss)", iconName_.c_str(),
                         g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0),
                         state_.title.c_str(), state_.detail.c_str());
  }
  // False asks the tray to send Activate on a plain click rather than open the menu.
  if (name == "ItemIsMenu") return g_variant_new_boolean(FALSE);
  if (name == "Menu") return g_variant_new_object_path(menuPath);
  return nullptr;
}

// The id must have passed known(): the index is not checked again here. The root gets only the
// hint that it has children; an entry gets its label and is reported as enabled and visible.
// Callers may name the properties they want, but the whole set is sent in any case.
GVariant* StatusNotifierItem::menuItemProperties(int id) const {
  GVariantBuilder properties;
  g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
  if (id == 0) {
    g_variant_builder_add(&properties, "{sv}", "children-display", g_variant_new_string("submenu"));
  } else {
    const auto& entry = menu_[static_cast<std::size_t>(id - 1)];
    g_variant_builder_add(&properties, "{sv}", "label",
                          g_variant_new_string(menuLabel(entry.title).c_str()));
    g_variant_builder_add(&properties, "{sv}", "enabled", g_variant_new_boolean(TRUE));
    g_variant_builder_add(&properties, "{sv}", "visible", g_variant_new_boolean(TRUE));
  }
  return g_variant_builder_end(&properties);
}

// Builds the (id, properties, children) triple of one node. `depth` counts the levels below it: 0
// leaves the children out, 1 includes them, and -1 means no limit, which works because counting
// down from -1 does not reach 0.
GVariant* StatusNotifierItem::menuItem(int id, int depth) const {
  GVariantBuilder children;
  g_variant_builder_init(&children, G_VARIANT_TYPE("av"));
  // Only the root has children, so the recursion ends after one level whatever the depth.
  if (id == 0 && depth != 0) {
    for (std::size_t i = 0; i < menu_.size(); ++i) {
      g_variant_builder_add(&children, "v", menuItem(static_cast<int>(i) + 1, depth - 1));
    }
  }
  // "av" takes the builder itself and ends it, so `children` needs no clearing afterwards.
  return g_variant_new("(i@a{sv}av)", id, menuItemProperties(id), &children);
}

// Id 0 counts as known, being the root. With three entries the ids 0 to 3 pass; -1 and 4 do not.
// The sign is tested first, as the cast would turn a negative id into a huge number.
bool StatusNotifierItem::known(int id) const {
  return id >= 0 && static_cast<std::size_t>(id) <= menu_.size();
}

GVariant* StatusNotifierItem::groupProperties(GVariant* parameters) const {
  GVariantIter* listed = nullptr;
  g_variant_get(parameters, "(ai@as)", &listed, nullptr);
  const GVariantIterPtr ids(listed);
  GVariantBuilder answer;
  g_variant_builder_init(&answer, G_VARIANT_TYPE("a(ia{sv})"));
  gint32 id = 0;
  while (g_variant_iter_next(ids.get(), "i", &id)) {
    // Unknown ids are left out of the answer without an error, so it may be shorter than the
    // request.
    if (known(id)) g_variant_builder_add(&answer, "(i@a{sv})", id, menuItemProperties(id));
  }
  return g_variant_new("(a(ia{sv}))", &answer);
}

// Collects the clicks instead of running them, because the caller must send the answer before a
// handler runs. Unknown ids go into the answer; other events on known ids, such as hovering, are
// accepted and ignored.
GVariant* StatusNotifierItem::eventGroup(GVariant* parameters, std::vector<int>& clicked) const {
  GVariantIter* listed = nullptr;
  g_variant_get(parameters, "(a(isvu))", &listed);
  const GVariantIterPtr events(listed);
  GVariantBuilder errors;
  g_variant_builder_init(&errors, G_VARIANT_TYPE("ai"));
  gint32 id = 0;
  const gchar* event = nullptr;
  // The nulls skip the event's data and timestamp. `event` is lent by the container and is used
  // only within its own turn of the loop.
  while (g_variant_iter_next(events.get(), "(i&svu)", &id, &event, nullptr, nullptr)) {
    if (!known(id)) {
      g_variant_builder_add(&errors, "i", id);
    } else if (g_strcmp0(event, "clicked") == 0) {
      clicked.push_back(id);
    }
  }
  return g_variant_new("(ai)", &errors);
}

// Each branch answers the invocation exactly once. Clicks gathered on the way run at the very end,
// so a branch that returns early must have none waiting, as is the case for the two error answers.
void StatusNotifierItem::menuCall(const std::string& method, GVariant* parameters,
                                  GDBusMethodInvocation* invocation) {
  std::vector<int> clicked;
  if (method == "GetLayout") {
    gint32 parent = 0;
    gint32 depth = -1;
    g_variant_get(parameters, "(ii@as)", &parent, &depth, nullptr);
    if (!known(parent)) {
      g_dbus_method_invocation_return_dbus_error(invocation, "com.canonical.dbusmenu.UnknownId",
                                                 "no such menu item");
      return;
    }
    // The menu never changes after install: its revision stays 1.
    g_dbus_method_invocation_return_value(
        invocation, g_variant_new("(u@(ia{sv}av))", 1u, menuItem(parent, depth)));
  } else if (method == "GetGroupProperties") {
    g_dbus_method_invocation_return_value(invocation, groupProperties(parameters));
  } else if (method == "GetProperty") {
    gint32 id = 0;
    const gchar* name = nullptr;
    g_variant_get(parameters, "(i&s)", &id, &name);
    // The properties arrive as a floating value, so they are sunk into a reference the pointer can
    // release. The lookup returns a reference of its own.
    GVariantPtr properties(known(id) ? g_variant_ref_sink(menuItemProperties(id)) : nullptr);
    GVariantPtr value(properties ? g_variant_lookup_value(properties.get(), name, nullptr)
                                 : nullptr);
    // Covers both an unknown id and a known one without that property; the same error name serves
    // both.
    if (!value) {
      g_dbus_method_invocation_return_dbus_error(invocation, "com.canonical.dbusmenu.UnknownId",
                                                 "no such menu item property");
      return;
    }
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value.get()));
  } else if (method == "Event") {
    gint32 id = 0;
    const gchar* event = nullptr;
    g_variant_get(parameters, "(i&svu)", &id, &event, nullptr, nullptr);
    // The id is not checked here: chosen drops the root and unknown ids, and the sender gets the
    // empty answer either way.
    if (g_strcmp0(event, "clicked") == 0) clicked.push_back(id);
    g_dbus_method_invocation_return_value(invocation, nullptr);
  } else if (method == "EventGroup") {
    g_dbus_method_invocation_return_value(invocation, eventGroup(parameters, clicked));
  } else if (method == "AboutToShow") {
    // False tells the tray that the layout it already has is still good, so it need not fetch it
    // again before opening the menu.
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", FALSE));
  } else {
    // AboutToShowGroup: nothing to update, nothing unknown.
    g_dbus_method_invocation_return_value(
        invocation, g_variant_new("(@ai@ai)", g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0),
                                  g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0)));
  }
  // After the answer: a choice may end the app.
  for (const int id : clicked) chosen(id);
}

GVariant* StatusNotifierItem::menuProperty(const std::string& name) {
  if (name == "Version") return g_variant_new_uint32(3);
  if (name == "TextDirection") return g_variant_new_string(rightToLeft_ ? "rtl" : "ltr");
  if (name == "Status") return g_variant_new_string("normal");
  if (name == "IconThemePath") return g_variant_new_strv(nullptr, 0);
  return nullptr;
}

void StatusNotifierItem::chosen(int id) {
  // Stricter than known(): the root is a valid id but has no handler, and id 0 would index in
  // front of the first entry.
  if (id <= 0 || static_cast<std::size_t>(id) > menu_.size()) return;
  // A copy: the handler may end the app, and with it this item.
  const auto handler = menu_[static_cast<std::size_t>(id) - 1].chosen;
  if (handler) handler();
}

}  // namespace holmvik::gtk
