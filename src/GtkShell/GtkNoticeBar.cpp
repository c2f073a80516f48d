/*
 * Builds a bar of widgets once, hidden, then shows and hides it through one revealer. The revealer
 * holds a row with a scrolled list of lines and a close button. Adding a message appends one child
 * to the list and reveals the bar; closing hides it and empties the list. The line count must
 * match the list's children at every step, because trimming the oldest line relies on it.
 */
#include "GtkNoticeBar.h"

#include <functional>
#include <memory>
#include <utility>

namespace holmvik::gtk {
namespace {

// The newest lines stay; older ones leave the bar once this many are shown.
// A person reads a handful; the cap only keeps a page that fails downloads
// without end from growing the window's widgets without end.
constexpr std::size_t kMaxLines = 100;

}  // namespace

// A new widget starts with a floating reference; sinking it gives the bar a reference of its own,
// so the revealer lives whether or not a parent has taken it.
GtkNoticeBar::GtkNoticeBar(const std::string& closeLabel)
    : revealer_(GTK_WIDGET(g_object_ref_sink(gtk_revealer_new()))) {
  GtkWidget* revealer = revealer_.get();
  gtk_widget_set_name(revealer, "notice-bar");
  gtk_revealer_set_transition_type(GTK_REVEALER(revealer), GTK_REVEALER_TRANSITION_TYPE_SLIDE_DOWN);
  gtk_revealer_set_reveal_child(GTK_REVEALER(revealer), FALSE);

  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  gtk_widget_add_css_class(row, "toolbar");
  GtkWidget* scroller = gtk_scrolled_window_new();
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), GTK_POLICY_NEVER,
                                 GTK_POLICY_AUTOMATIC);
  // The bar grows with its text up to the maximum below and scrolls beyond it: lines needing 60
  // pixels get 60, lines needing 300 get 120 and a scrollbar.
  gtk_scrolled_window_set_propagate_natural_height(GTK_SCROLLED_WINDOW(scroller), TRUE);
  gtk_scrolled_window_set_max_content_height(GTK_SCROLLED_WINDOW(scroller), 120);
  gtk_widget_set_hexpand(scroller, TRUE);
  list_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 2);
  gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scroller), list_);
  gtk_box_append(GTK_BOX(row), scroller);

  GtkWidget* close = gtk_button_new_from_icon_name("window-close-symbolic");
  gtk_widget_set_name(close, "notice-close");
  gtk_widget_set_valign(close, GTK_ALIGN_START);
  gtk_widget_set_focus_on_click(close, FALSE);
  gtk_widget_set_tooltip_text(close, closeLabel.c_str());
  gtk_accessible_update_property(GTK_ACCESSIBLE(close), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                 closeLabel.c_str(), -1);
  // Swapped, so the handler gets the bar as its first argument and not the button.
  g_signal_connect_swapped(
      close, "clicked",
      G_CALLBACK(+[](gpointer data) { static_cast<GtkNoticeBar*>(data)->close(); }), this);
  gtk_box_append(GTK_BOX(row), close);
  gtk_revealer_set_child(GTK_REVEALER(revealer), row);
}

void GtkNoticeBar::add(const std::string& text, platform::LayoutDirection direction,
                       std::optional<platform::NoticeAction> action) {
  const GtkTextDirection textDirection =
      direction == platform::LayoutDirection::rightToLeft ? GTK_TEXT_DIR_RTL : GTK_TEXT_DIR_LTR;
  GtkWidget* label = gtk_label_new(text.c_str());
  gtk_label_set_wrap(GTK_LABEL(label), TRUE);
  // Zero means the start of the line: GTK mirrors it for right-to-left text, so it needs no case
  // of its own.
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  gtk_widget_set_direction(label, textDirection);
  GtkWidget* line = label;
  if (action) {
    // Text and button share one box, so a message with an action is still a single child of the
    // list and counts as one line.
    line = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
    gtk_widget_set_direction(line, textDirection);
    gtk_widget_set_hexpand(label, TRUE);
    gtk_box_append(GTK_BOX(line), label);
    GtkWidget* button = gtk_button_new_with_label(action->title.c_str());
    gtk_widget_set_name(button, "notice-action");
    gtk_widget_set_valign(button, GTK_ALIGN_CENTER);
    gtk_widget_set_focus_on_click(button, FALSE);
    // The button owns its action; it goes with the button.
    g_object_set_data_full(
        G_OBJECT(button), "holmvik-notice-action",
        std::make_unique<std::function<void()>>(std::move(action->run)).release(),
        [](gpointer data) {
          std::unique_ptr<std::function<void()>> run(static_cast<std::function<void()>*>(data));
        });
    g_signal_connect(button, "clicked", G_CALLBACK(+[](GtkButton* pressed, gpointer) {
                       auto* run = static_cast<std::function<void()>*>(
                           g_object_get_data(G_OBJECT(pressed), "holmvik-notice-action"));
                       // A copy: the action may close the bar, and the button with it.
                       if (!run || !*run) return;
                       const std::function<void()> copy = *run;
                       copy();
                     }),
                     nullptr);
    gtk_box_append(GTK_BOX(line), button);
  }
  gtk_box_append(GTK_BOX(list_), line);
  // With 100 lines shown, the next one makes 101; the first child, which is the oldest, is removed
  // and the count returns to 100.
  if (++lines_ > kMaxLines) {
    gtk_box_remove(GTK_BOX(list_), gtk_widget_get_first_child(list_));
    --lines_;
  }
  gtk_revealer_set_reveal_child(GTK_REVEALER(revealer_.get()), TRUE);
}

void GtkNoticeBar::close() {
  gtk_revealer_set_reveal_child(GTK_REVEALER(revealer_.get()), FALSE);
  // Asks for the first child again on each pass, since the removed one no longer leads to its
  // siblings.
  while (GtkWidget* child = gtk_widget_get_first_child(list_)) {
    gtk_box_remove(GTK_BOX(list_), child);
  }
  lines_ = 0;
}

}  // namespace holmvik::gtk
