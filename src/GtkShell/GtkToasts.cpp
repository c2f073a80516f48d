#include "GtkToasts.h"

#include <utility>

#include "GtkAdwaita.h"

namespace holmvik::gtk {
namespace {

// A button label treats "_" as a mnemonic marker.
std::string buttonLabel(const std::string& title) {
  std::string label;
  for (char c : title) {
    label += c;
    if (c == '_') label += '_';
  }
  return label;
}

}  // namespace

GtkToasts::GtkToasts()
    : overlay_(GRef<GtkWidget>::adopt(GTK_WIDGET(g_object_ref_sink(adw_toast_overlay_new())))) {
  gtk_widget_set_name(overlay_.get(), "toasts");
  gtk_widget_set_hexpand(overlay_.get(), TRUE);
  gtk_widget_set_vexpand(overlay_.get(), TRUE);
}

GtkToasts::~GtkToasts() {
  clicked_.disconnect();
  dismissed_.disconnect();
  if (current_) adw_toast_dismiss(current_.get());
}

void GtkToasts::setChild(GtkWidget* child) {
  adw_toast_overlay_set_child(ADW_TOAST_OVERLAY(overlay_.get()), child);
}

void GtkToasts::show(const std::string& text, std::optional<platform::NoticeAction> action) {
  lastText_ = text;
  // The one on screen goes first, so the new one shows at once instead of queueing.
  clicked_.disconnect();
  dismissed_.disconnect();
  if (auto old = std::exchange(current_, {})) adw_toast_dismiss(old.get());
  action_ = nullptr;

  auto toast = GRef<AdwToast>::adopt(plainToastNew(text));
  std::string label;
  if (action) {
    label = buttonLabel(action->title);
    adw_toast_set_button_label(toast.get(), label.c_str());
    // Stays until closed: it offers something to do.
    adw_toast_set_timeout(toast.get(), 0);
    action_ = std::move(action->run);
    clicked_ =
        SignalConnection::make<&GtkToasts::onButtonClicked>(toast.get(), "button-clicked", this);
  }
  dismissed_ = SignalConnection::make<&GtkToasts::onDismissed>(toast.get(), "dismissed", this);
  current_ = toast;
  // The overlay takes over a reference of its own.
  adw_toast_overlay_add_toast(ADW_TOAST_OVERLAY(overlay_.get()),
                              static_cast<AdwToast*>(g_object_ref(toast.get())));
  if (action) nameButton(overlay_.get(), label);
}

// libadwaita names no part of a toast: the action's button gets a name of its
// own, so that it can be found like every other control of the window.
void GtkToasts::nameButton(GtkWidget* widget, const std::string& label) {
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child;
       child = gtk_widget_get_next_sibling(child)) {
    if (GTK_IS_BUTTON(child) &&
        g_strcmp0(gtk_button_get_label(GTK_BUTTON(child)), label.c_str()) == 0) {
      gtk_widget_set_name(child, "notice-action");
    }
    nameButton(child, label);
  }
}

void GtkToasts::onButtonClicked(AdwToast*) {
  // A copy: the action may show a toast of its own, which replaces this one.
  const std::function<void()> run = action_;
  if (run) run();
}

void GtkToasts::onDismissed(AdwToast* toast) {
  if (current_.get() != toast) return;
  clicked_.disconnect();
  dismissed_.disconnect();
  current_.reset();
  action_ = nullptr;
}

}  // namespace holmvik::gtk
