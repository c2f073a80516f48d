#include "web/PageView.h"

#include <memory>

#include "support/ObjectRef.h"
#include "support/SignalConnection.h"

namespace holmvik::gtk {

namespace {

struct PageView {
  WebKitWebView parent;
};

struct PageViewClass {
  WebKitWebViewClass parent;
};

// One focus move at a time runs through the window on the main thread: set while
// this view moves the focus on, so that the window's walk passes over the view.
bool movingOn = false;

// The time of the last key press that reached a page view: the engine hands that
// press back to the window when the page did not use it.
class KeyMemory {
 public:
  explicit KeyMemory(GtkWidget* view)
      : keys_(GRef<GtkEventController>::adopt(gtk_event_controller_key_new())),
        pressed_(SignalConnection::make<&KeyMemory::onKey>(keys_.get(), "key-pressed", this)) {
    gtk_event_controller_set_propagation_phase(keys_.get(), GTK_PHASE_CAPTURE);
    // The view takes a reference of its own.
    gtk_widget_add_controller(view, GTK_EVENT_CONTROLLER(g_object_ref(keys_.get())));
  }
  KeyMemory(const KeyMemory&) = delete;
  KeyMemory& operator=(const KeyMemory&) = delete;

  guint32 lastPress() const { return lastPress_; }

 private:
  gboolean onKey(GtkEventControllerKey* keys, guint, guint, GdkModifierType) {
    lastPress_ = gtk_event_controller_get_current_event_time(GTK_EVENT_CONTROLLER(keys));
    return FALSE;
  }

  GRef<GtkEventController> keys_;
  guint32 lastPress_ = 0;
  SignalConnection pressed_;
};

constexpr const char* kKeyMemory = "holmvik-page-view-keys";

KeyMemory* keyMemory(GtkWidget* view) {
  return static_cast<KeyMemory*>(g_object_get_data(G_OBJECT(view), kKeyMemory));
}

// After the focus left a page on a Tab, the engine hands that same key press to
// the window as one the page did not use, and the window would move the focus on
// once more (from the control it went to straight back into the page). The guard
// takes that press; any other key ends it.
class LeaveGuard {
 public:
  LeaveGuard(GtkWidget* root, guint32 press)
      : root_(retain(root)),
        press_(press),
        keys_(GRef<GtkEventController>::adopt(gtk_event_controller_key_new())),
        pressed_(SignalConnection::make<&LeaveGuard::onKey>(keys_.get(), "key-pressed", this)) {
    gtk_event_controller_set_propagation_phase(keys_.get(), GTK_PHASE_CAPTURE);
    gtk_widget_add_controller(root, GTK_EVENT_CONTROLLER(g_object_ref(keys_.get())));
  }
  ~LeaveGuard() {
    pressed_.disconnect();
    gtk_widget_remove_controller(root_.get(), keys_.get());
  }
  LeaveGuard(const LeaveGuard&) = delete;
  LeaveGuard& operator=(const LeaveGuard&) = delete;

 private:
  gboolean onKey(GtkEventControllerKey* keys, guint, guint, GdkModifierType);

  GRef<GtkWidget> root_;
  guint32 press_;
  GRef<GtkEventController> keys_;
  SignalConnection pressed_;
};

std::unique_ptr<LeaveGuard> leaving;

gboolean LeaveGuard::onKey(GtkEventControllerKey* keys, guint, guint, GdkModifierType) {
  const bool handedBack =
      gtk_event_controller_get_current_event_time(GTK_EVENT_CONTROLLER(keys)) == press_;
  leaving.reset();  // ends this object: nothing of it is touched after
  return handedBack;
}

gpointer parentClass = nullptr;

bool holdsMenuButton(GtkWidget* widget) {
  if (GTK_IS_MENU_BUTTON(widget)) return true;
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child;
       child = gtk_widget_get_next_sibling(child)) {
    if (holdsMenuButton(child)) return true;
  }
  return false;
}

GtkWidget* step(GtkWidget* widget, bool forward) {
  return forward ? gtk_widget_get_next_sibling(widget) : gtk_widget_get_prev_sibling(widget);
}

// Focuses the first control under `widget` in that direction. GTK 4.8's menu
// buttons (the header bar's) never take the focus from the toolkit's own walk, so
// they are focused here directly.
bool focusInto(GtkWidget* widget, GtkDirectionType direction) {
  if (!gtk_widget_get_mapped(widget) || !gtk_widget_is_sensitive(widget)) return false;
  if (GTK_IS_MENU_BUTTON(widget)) return gtk_widget_grab_focus(widget);
  if (!holdsMenuButton(widget)) return gtk_widget_child_focus(widget, direction);
  const bool forward = direction == GTK_DIR_TAB_FORWARD;
  for (GtkWidget* child = forward ? gtk_widget_get_first_child(widget)
                                  : gtk_widget_get_last_child(widget);
       child; child = step(child, forward)) {
    if (focusInto(child, direction)) return true;
  }
  return false;
}

// The focus goes to the first control that takes it after the view (before it,
// going back) in the window, else it wraps round to the window's start (end).
gboolean moveOn(GtkWidget* view, GtkDirectionType direction) {
  const bool forward = direction == GTK_DIR_TAB_FORWARD;
  GtkWidget* top = view;
  for (GtkWidget* from = view; GtkWidget* parent = gtk_widget_get_parent(from); from = parent) {
    top = parent;
    for (GtkWidget* next = step(from, forward); next; next = step(next, forward)) {
      if (focusInto(next, direction)) return TRUE;
    }
  }
  return focusInto(top, direction);
}

gboolean focusMove(GtkWidget* widget, GtkDirectionType direction) {
  const bool tab = direction == GTK_DIR_TAB_FORWARD || direction == GTK_DIR_TAB_BACKWARD;
  if (!tab || !gtk_widget_is_focus(widget) || movingOn) {
    return GTK_WIDGET_CLASS(parentClass)->focus(widget, direction);
  }
  // The view holds the focus and is asked to move it: the page has no control left
  // in that direction. The window's next control takes it.
  movingOn = true;
  const gboolean moved = moveOn(widget, direction);  // back to the view itself at worst
  movingOn = false;
  GtkRoot* root = gtk_widget_get_root(widget);
  const KeyMemory* keys = keyMemory(widget);
  if (moved && root && keys && !gtk_widget_is_focus(widget)) {
    leaving = std::make_unique<LeaveGuard>(GTK_WIDGET(root), keys->lastPress());
  }
  return moved;
}

void freeKeyMemory(gpointer memory) {
  std::unique_ptr<KeyMemory> owned(static_cast<KeyMemory*>(memory));
}

void pageViewInit(GTypeInstance* instance, gpointer) {
  auto memory = std::make_unique<KeyMemory>(GTK_WIDGET(instance));
  g_object_set_data_full(G_OBJECT(instance), kKeyMemory, memory.release(), freeKeyMemory);
}

void pageViewClassInit(gpointer klass, gpointer) {
  parentClass = g_type_class_peek_parent(klass);
  GTK_WIDGET_CLASS(klass)->focus = focusMove;
}

}  // namespace

GType pageViewType() {
  static const GType type = g_type_register_static_simple(
      WEBKIT_TYPE_WEB_VIEW, "HolmvikPageView", sizeof(PageViewClass), pageViewClassInit,
      sizeof(PageView), pageViewInit, GTypeFlags(0));
  return type;
}

}  // namespace holmvik::gtk
