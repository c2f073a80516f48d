#include "panels/AlertPanel.h"

#include <adwaita.h>

#include <utility>

namespace holmvik::gtk {

namespace {
#if ADW_CHECK_VERSION(1, 6, 0)
AdwAlertDialog* alertOf(GtkWidget* dialog) {
  return ADW_ALERT_DIALOG(dialog);
}
#else
AdwMessageDialog* alertOf(GtkWidget* dialog) {
  return ADW_MESSAGE_DIALOG(dialog);
}
#endif
// GTK 4.8 names a button twice over ("OK OK") for screen readers, by its label
// and by the label widget inside: each response button is named once, as it reads.
void nameButtonsOnce(GtkWidget* widget) {
  if (GTK_IS_BUTTON(widget)) {
    if (const char* label = gtk_button_get_label(GTK_BUTTON(widget))) {
      gtk_accessible_reset_relation(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_RELATION_LABELLED_BY);
      gtk_accessible_update_property(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_PROPERTY_LABEL, label,
                                     -1);
    }
  }
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child;
       child = gtk_widget_get_next_sibling(child)) {
    nameButtonsOnce(child);
  }
}
}  // namespace

AlertPanel::AlertPanel(GtkWindow* parent, const std::string& heading) : parent_(parent) {
  // libadwaita is started with the platform, before any window (startAdwaita).
#if ADW_CHECK_VERSION(1, 6, 0)
  dialog_.reset(GTK_WIDGET(g_object_ref_sink(adw_alert_dialog_new(heading.c_str(), nullptr))));
  // The window's title is what a screen reader and the window list call the panel.
  adw_dialog_set_title(ADW_DIALOG(dialog_.get()), heading.c_str());
#else
  // A window holds no floating reference: this takes one of our own.
  dialog_.reset(
      GTK_WIDGET(g_object_ref_sink(adw_message_dialog_new(nullptr, heading.c_str(), nullptr))));
  gtk_window_set_title(GTK_WINDOW(dialog_.get()), heading.c_str());
#endif
  gtk_widget_set_name(dialog_.get(), "page-panel");
}

AlertPanel::~AlertPanel() {
  response_.disconnect();
  // Answered by the user, the panel closes itself as the answer's signal ends.
  if (answered_) return;
#if ADW_CHECK_VERSION(1, 6, 0)
  if (window()) adw_dialog_force_close(ADW_DIALOG(dialog_.get()));
#else
  if (GtkWindow* own = window()) gtk_window_destroy(own);
#endif
}

void AlertPanel::addResponse(const char* id, const char* label) {
#if ADW_CHECK_VERSION(1, 6, 0)
  adw_alert_dialog_add_response(alertOf(dialog_.get()), id, label);
#else
  adw_message_dialog_add_response(alertOf(dialog_.get()), id, label);
#endif
}

void AlertPanel::setDefaultResponse(const char* id) {
#if ADW_CHECK_VERSION(1, 6, 0)
  adw_alert_dialog_set_default_response(alertOf(dialog_.get()), id);
#else
  adw_message_dialog_set_default_response(alertOf(dialog_.get()), id);
#endif
}

void AlertPanel::setCloseResponse(const char* id) {
#if ADW_CHECK_VERSION(1, 6, 0)
  adw_alert_dialog_set_close_response(alertOf(dialog_.get()), id);
#else
  adw_message_dialog_set_close_response(alertOf(dialog_.get()), id);
#endif
}

void AlertPanel::setExtraChild(GtkWidget* child) {
#if ADW_CHECK_VERSION(1, 6, 0)
  adw_alert_dialog_set_extra_child(alertOf(dialog_.get()), child);
#else
  adw_message_dialog_set_extra_child(alertOf(dialog_.get()), child);
#endif
}

void AlertPanel::setMessage(const std::string& text) {
  message_ = text;
  describe(dialog_.get());
}

void AlertPanel::describe(GtkWidget* widget) const {
  if (message_.empty()) return;
  // The description, not a relation to the labels: GTK 4.8 passes no relation on
  // to screen readers, and the labels hold the text in pieces.
  gtk_accessible_reset_relation(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_RELATION_DESCRIBED_BY);
  gtk_accessible_update_property(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_PROPERTY_DESCRIPTION,
                                 message_.c_str(), -1);
}

void AlertPanel::present(Answer answer) {
  answer_ = std::move(answer);
  nameButtonsOnce(dialog_.get());
  response_ = SignalConnection::make<&AlertPanel::onResponse>(dialog_.get(), "response", this);
#if ADW_CHECK_VERSION(1, 6, 0)
  // Without a parent the dialog gets a window of its own (with one it would be
  // drawn inside an AdwApplicationWindow, over its header bar and menus). That
  // window is made and shown inside the call: it is caught as it joins the
  // toplevels, before it is shown.
  toplevels_ = SignalConnection::make<&AlertPanel::onToplevelsChanged>(gtk_window_get_toplevels(),
                                                                       "items-changed", this);
  adw_dialog_present(ADW_DIALOG(dialog_.get()), nullptr);
  toplevels_.disconnect();
#else
  belongToParent(GTK_WINDOW(dialog_.get()));
  gtk_window_present(GTK_WINDOW(dialog_.get()));
#endif
  GtkWindow* own = window();
  if (!own) return;
  letWindowSeeKeys();
  belongToParent(own);
  describe(GTK_WIDGET(own));
}

void AlertPanel::onToplevelsChanged(GListModel* toplevels, guint position, guint, guint added) {
  for (guint i = position; i < position + added; ++i) {
    GRef<GtkWindow> joined(GTK_WINDOW(g_list_model_get_item(toplevels, i)));
    if (joined.get() != parent_) belongToParent(joined.get());
  }
}

void AlertPanel::belongToParent(GtkWindow* own) {
  gtk_window_set_modal(own, FALSE);
  gtk_window_set_destroy_with_parent(own, TRUE);
  gtk_widget_set_name(GTK_WIDGET(own), "page-panel");
  if (!parent_ || gtk_window_get_transient_for(own) == parent_) return;
  gtk_window_set_transient_for(own, parent_);
  // The panel belongs to the app, so that the app's shortcuts work from it too.
  if (GtkApplication* application = gtk_window_get_application(parent_)) {
    gtk_window_set_application(own, application);
  }
}

void AlertPanel::letWindowSeeKeys() {
#if GTK_CHECK_VERSION(4, 18, 0)
  // libadwaita makes a dialog a barrier to its window's key handlers, meant for a
  // dialog drawn over another window's content. In a window of its own that only
  // cuts the panel off from the app's shortcuts (Quit included), which the window
  // carries: the window sees the keys again.
  gtk_widget_set_limit_events(dialog_.get(), FALSE);
#endif
}

GtkWindow* AlertPanel::window() const {
  if (!dialog_) return nullptr;
  GtkRoot* root = gtk_widget_get_root(dialog_.get());
  return GTK_IS_WINDOW(root) ? GTK_WINDOW(root) : nullptr;
}

void AlertPanel::onResponse(GObject*, const char* response) {
  response_.disconnect();
  answered_ = true;
  if (auto answer = std::exchange(answer_, {})) answer(response ? response : "");
}

}  // namespace holmvik::gtk
