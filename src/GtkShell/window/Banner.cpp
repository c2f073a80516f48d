/*
 * Shows a lasting notice in a bar with an optional action button. The libadwaita version at
 * compile time picks one of two sets of constructor, show() and hide(): one drives AdwBanner, the
 * other a revealer holding a label and a button. Both keep the same state, the text and the
 * pending action, and both send the button's click to the shared onButton(), so a change to one
 * set usually needs its match in the other.
 */
#include "window/Banner.h"

#include <adwaita.h>

#include <utility>

#include "ShellCore/Mnemonic.h"

namespace holmvik::gtk {
namespace {

#if !ADW_CHECK_VERSION(1, 3, 0)
// AdwBanner's look, from libadwaita's own colours: a band of the accent colour
// between the header bar and the page.
constexpr const char* kCss =
    ".holmvik-banner { background-color: alpha(@accent_bg_color, 0.3); padding: 6px 12px; }"
    ".holmvik-banner label { font-weight: bold; }";

// Adds the style once per process. Without a display it returns before `added` is set, so a banner
// built later tries again.
void addBannerStyle() {
  static bool added = false;
  GdkDisplay* display = gdk_display_get_default();
  if (added || !display) return;
  added = true;
  // The display holds the provider from here on.
  const auto provider = GRef<GtkCssProvider>::adopt(gtk_css_provider_new());
  gtk_css_provider_load_from_data(provider.get(), kCss, -1);
  gtk_style_context_add_provider_for_display(display, GTK_STYLE_PROVIDER(provider.get()),
                                             GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}
#endif

}  // namespace

#if ADW_CHECK_VERSION(1, 3, 0)

namespace {
// Walks the widget tree depth first, since the button sits somewhere inside the banner's own
// parts. A widget without children ends the recursion.
void nameButton(GtkWidget* widget) {
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child;
       child = gtk_widget_get_next_sibling(child)) {
    if (GTK_IS_BUTTON(child)) gtk_widget_set_name(child, "banner-action");
    nameButton(child);
  }
}
}  // namespace

Banner::Banner()
    : widget_(GRef<GtkWidget>::adopt(GTK_WIDGET(g_object_ref_sink(adw_banner_new(""))))) {
  gtk_widget_set_name(widget_.get(), "banner");
  clicked_ = SignalConnection::make<&Banner::onButton>(widget_.get(), "button-clicked", this);
}

void Banner::show(const std::string& text, std::optional<platform::NoticeAction> action) {
  text_ = text;
  AdwBanner* banner = ADW_BANNER(widget_.get());
  // Plain text: characters such as & and < appear as written instead of being parsed as markup.
  adw_banner_set_use_markup(banner, FALSE);
  adw_banner_set_title(banner, text.c_str());
  const std::string label = action ? shell::withoutMnemonics(action->title) : std::string();
  // A null label makes AdwBanner hide its button. `label` is a local, so the pointer stays valid
  // during the call.
  adw_banner_set_button_label(banner, action ? label.c_str() : nullptr);
  // Assigned without an action too, so that a callback left from an earlier notice cannot run for
  // this one.
  action_ = action ? std::move(action->run) : nullptr;
  adw_banner_set_revealed(banner, TRUE);
  // libadwaita names none of its parts: the button gets the name the tests and
  // the probe know it by.
  nameButton(widget_.get());
}

void Banner::hide() {
  text_.clear();
  // Drops the callback and whatever it captured, instead of keeping them until the next show().
  action_ = nullptr;
  adw_banner_set_revealed(ADW_BANNER(widget_.get()), FALSE);
}

#else

Banner::Banner()
    : widget_(GRef<GtkWidget>::adopt(GTK_WIDGET(g_object_ref_sink(gtk_revealer_new())))) {
  addBannerStyle();
  gtk_widget_set_name(widget_.get(), "banner");
  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
  gtk_widget_add_css_class(row, "holmvik-banner");
  label_ = gtk_label_new("");
  gtk_widget_set_name(label_, "banner-text");
  gtk_label_set_wrap(GTK_LABEL(label_), TRUE);
  // Breaks between words where possible and inside a word that is wider than the line, such as a
  // long path.
  gtk_label_set_wrap_mode(GTK_LABEL(label_), PANGO_WRAP_WORD_CHAR);
  gtk_label_set_justify(GTK_LABEL(label_), GTK_JUSTIFY_CENTER);
  gtk_widget_set_hexpand(label_, TRUE);
  button_ = gtk_button_new();
  gtk_widget_set_name(button_, "banner-action");
  gtk_widget_add_css_class(button_, "suggested-action");
  gtk_widget_set_valign(button_, GTK_ALIGN_CENTER);
  // Shown only with an action, and then with its title.
  gtk_widget_set_visible(button_, FALSE);
  gtk_box_append(GTK_BOX(row), label_);
  gtk_box_append(GTK_BOX(row), button_);
  gtk_revealer_set_child(GTK_REVEALER(widget_.get()), row);
  clicked_ = SignalConnection::make<&Banner::onButton>(button_, "clicked", this);
}

void Banner::show(const std::string& text, std::optional<platform::NoticeAction> action) {
  text_ = text;
  gtk_label_set_text(GTK_LABEL(label_), text.c_str());
  if (action)
    gtk_button_set_label(GTK_BUTTON(button_), shell::withoutMnemonics(action->title).c_str());
  // The button keeps its old label when there is no action, but is hidden then, so the label is
  // not seen.
  gtk_widget_set_visible(button_, action.has_value());
  action_ = action ? std::move(action->run) : nullptr;
  gtk_revealer_set_reveal_child(GTK_REVEALER(widget_.get()), TRUE);
}

void Banner::hide() {
  text_.clear();
  action_ = nullptr;
  gtk_revealer_set_reveal_child(GTK_REVEALER(widget_.get()), FALSE);
}

#endif

Banner::~Banner() {
  // The callback holds a bare `this`, while a parent may keep the widget alive beyond this object.
  clicked_.disconnect();
}

void Banner::onButton(GtkWidget*) {
  // Taken first: the action may show another banner.
  const std::function<void()> run = std::exchange(action_, nullptr);
  // The bar goes before the action runs; the other way round, hide() would take away a banner the
  // action has just shown. `run` is a local, so a show() inside the action can replace action_
  // without destroying the function being executed.
  hide();
  if (run) run();
}

}  // namespace holmvik::gtk
