/*
 * Builds a hidden or shown bar from the engine's report on whether the web process responds. The
 * report and the wait button both end in update(), which works out the bar's visibility afresh
 * from the engine's state and waiting_. The reload button leaves the bar alone: it goes once the
 * engine reports an answering process.
 */
#include "web/PageNotAnswering.h"

#include "web/WebView.h"

namespace holmvik::gtk {
namespace {

GtkWidget* textButton(const char* name, const std::string& text) {
  GtkWidget* button = gtk_button_new_with_label(text.c_str());
  gtk_widget_set_name(button, name);
  return button;
}

}  // namespace

// A new widget's reference is floating; sinking it makes it this object's own, so the revealer
// stays valid whether or not a parent holds it.
PageNotAnswering::PageNotAnswering(WebKitWebView* view, const platform::FindBarTexts& texts)
    : view_(retain(view)),
      revealer_(GRef<GtkWidget>::adopt(GTK_WIDGET(g_object_ref_sink(gtk_revealer_new())))) {
  gtk_widget_set_name(revealer_.get(), "page-not-answering");
  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
  gtk_widget_add_css_class(row, "toolbar");
  GtkWidget* label = gtk_label_new(texts.notAnswering.c_str());
  gtk_label_set_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  gtk_widget_set_hexpand(label, TRUE);
  GtkWidget* wait = textButton("page-wait", texts.wait);
  GtkWidget* reload = textButton("page-reload", texts.reload);
  gtk_box_append(GTK_BOX(row), label);
  gtk_box_append(GTK_BOX(row), wait);
  gtk_box_append(GTK_BOX(row), reload);
  gtk_revealer_set_child(GTK_REVEALER(revealer_.get()), row);
  const auto direction = texts.direction == platform::LayoutDirection::rightToLeft
                             ? GTK_TEXT_DIR_RTL
                             : GTK_TEXT_DIR_LTR;
  for (GtkWidget* widget : {row, label, wait, reload}) gtk_widget_set_direction(widget, direction);
  // Read out when it appears.
  gtk_accessible_update_property(GTK_ACCESSIBLE(row), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                 texts.notAnswering.c_str(), -1);

  using Self = PageNotAnswering;
  // signals_ is the last member and so is destroyed first: the handlers end while view_ and
  // revealer_ are still held.
  signals_.push_back(SignalConnection::make<&Self::onWaitClicked>(wait, "clicked", this));
  signals_.push_back(SignalConnection::make<&Self::onReloadClicked>(reload, "clicked", this));
  signals_.push_back(
      SignalConnection::make<&Self::onResponsive>(view, "notify::is-web-process-responsive", this));
  // The signal tells only of later changes, so a page that already hangs is shown here.
  update();
}

void PageNotAnswering::onWaitClicked(GtkButton*) {
  waiting_ = true;
  update();
}

void PageNotAnswering::onReloadClicked(GtkButton*) {
  reloadPage();
}

void PageNotAnswering::onResponsive(WebKitWebView* view, GParamSpec*) {
  // Waiting covers one hang: after Wait the bar stays hidden, an answer clears the flag, and the
  // next hang shows the bar again.
  if (webkit_web_view_get_is_web_process_responsive(view)) waiting_ = false;
  update();
}

void PageNotAnswering::update() {
  const bool answering = webkit_web_view_get_is_web_process_responsive(view_.get());
  gtk_revealer_set_reveal_child(GTK_REVEALER(revealer_.get()), !answering && !waiting_);
}

void PageNotAnswering::reloadPage() {
  // The view's own reload ends a process that does not answer first.
  if (auto owner = WebView::owning(view_.get())) {
    owner->reload();
  } else {
    // Without an owning WebView the process is ended here before the reload, which a hanging
    // process could not carry out.
    webkit_web_view_terminate_web_process(view_.get());
    webkit_web_view_reload(view_.get());
  }
}

}  // namespace holmvik::gtk
