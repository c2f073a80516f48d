#include "window/Toasts.h"

#include <utility>

#include "ShellCore/Mnemonic.h"
#include "support/Adwaita.h"

namespace holmvik::gtk {
namespace {

// libadwaita's own default.
constexpr guint kTimeoutSeconds = 5;

}  // namespace

Toasts::Toasts()
    : overlay_(GRef<GtkWidget>::adopt(GTK_WIDGET(g_object_ref_sink(adw_toast_overlay_new())))) {
  gtk_widget_set_name(overlay_.get(), "toasts");
  gtk_widget_set_hexpand(overlay_.get(), TRUE);
  gtk_widget_set_vexpand(overlay_.get(), TRUE);
}

Toasts::~Toasts() {
  clicked_.disconnect();
  dismissed_.disconnect();
}

void Toasts::setChild(GtkWidget* child) {
  adw_toast_overlay_set_child(ADW_TOAST_OVERLAY(overlay_.get()), child);
}

void Toasts::show(const std::string& text, std::optional<platform::NoticeAction> action) {
  lastText_ = text;
  clicked_.disconnect();
  action_ = nullptr;
  std::string label;
  if (action) {
    label = shell::withoutMnemonics(action->title);
    action_ = std::move(action->run);
  }
  // The toast on screen takes the new message: dismissing it and adding another
  // while its animation runs, as a burst of messages does, crashes libadwaita 1.2.
  const bool shown = static_cast<bool>(current_);
  if (!shown) {
    current_ = GRef<AdwToast>::adopt(plainToastNew(text));
  } else {
    setPlainToastTitle(current_.get(), text);
  }
  AdwToast* toast = current_.get();
  adw_toast_set_button_label(toast, action ? label.c_str() : nullptr);
  // One that offers something to do stays until it is closed.
  adw_toast_set_timeout(toast, action ? 0 : kTimeoutSeconds);
  if (action) {
    clicked_ = SignalConnection::make<&Toasts::onButtonClicked>(toast, "button-clicked", this);
  }
  if (!shown) {
    dismissed_ = SignalConnection::make<&Toasts::onDismissed>(toast, "dismissed", this);
    // The overlay takes over a reference of its own.
    adw_toast_overlay_add_toast(ADW_TOAST_OVERLAY(overlay_.get()),
                                static_cast<AdwToast*>(g_object_ref(toast)));
  }
  if (action) nameButton(overlay_.get(), label);
}

// libadwaita names no part of a toast: the action's button gets a name of its
// own, so that it can be found like every other control of the window.
void Toasts::nameButton(GtkWidget* widget, const std::string& label) {
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child;
       child = gtk_widget_get_next_sibling(child)) {
    if (GTK_IS_BUTTON(child) &&
        g_strcmp0(gtk_button_get_label(GTK_BUTTON(child)), label.c_str()) == 0) {
      gtk_widget_set_name(child, "notice-action");
    }
    nameButton(child, label);
  }
}

void Toasts::onButtonClicked(AdwToast*) {
  // A copy: the action may show a toast of its own, which replaces this one.
  const std::function<void()> run = action_;
  if (run) run();
}

void Toasts::clear() {
  if (!current_) return;
  // A copy: dismissing reports back and drops the member.
  const GRef<AdwToast> toast = current_;
  adw_toast_dismiss(toast.get());
}

void Toasts::onDismissed(AdwToast* toast) {
  if (current_.get() != toast) return;
  clicked_.disconnect();
  dismissed_.disconnect();
  current_.reset();
  action_ = nullptr;
}

}  // namespace holmvik::gtk
