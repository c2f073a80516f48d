#include "window/FindBar.h"

#include <adwaita.h>

#include <utility>

#include "MacCore/Texts.h"
#include "support/Announcer.h"
#include "support/DisplayStyle.h"
#include "support/ToolkitNodeNames.h"

namespace holmvik::gtk {
namespace {

constexpr auto kFindOptions =
    static_cast<guint32>(WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE | WEBKIT_FIND_OPTIONS_WRAP_AROUND);
constexpr int kFindBarWidth = 720;
constexpr int kEntryWidth = 260;

// GTK does not pass a widget's direction on to its children.
void setDirectionTree(GtkWidget* widget, GtkTextDirection direction) {
  gtk_widget_set_direction(widget, direction);
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child;
       child = gtk_widget_get_next_sibling(child)) {
    setDirectionTree(child, direction);
  }
}

GtkWidget* iconButton(const char* name, const char* icon, const std::string& tooltip) {
  GtkWidget* button = gtk_button_new_from_icon_name(icon);
  gtk_widget_set_name(button, name);
  gtk_widget_set_tooltip_text(button, tooltip.c_str());
  gtk_accessible_update_property(GTK_ACCESSIBLE(button), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                 tooltip.c_str(), -1);
  return button;
}

// The field drawn as the theme draws an entry.
constexpr const char* kStyle = R"css(
.holmvik-find-field {
  min-height: 34px;
  padding: 0 9px;
  border-radius: 6px;
  background-color: alpha(currentColor, 0.1);
}
.holmvik-find-field:focus-within {
  outline: 2px solid alpha(@accent_color, 0.5);
  outline-offset: -2px;
}
.holmvik-find-field > image { opacity: 0.7; }
)css";

// The text widget itself in the search role, not an entry around one: GTK 4.8
// tells screen readers neither that an entry's text took the focus nor that the
// entry has it, so they read neither the field nor its count. A text widget
// that holds the focus itself is told. The keys a search entry has are the
// bar's own (onKey).
GtkWidget* searchText(const std::string& name) {
  GtkWidget* text = GTK_WIDGET(
      g_object_new(GTK_TYPE_TEXT, "accessible-role", GTK_ACCESSIBLE_ROLE_SEARCH_BOX, nullptr));
  gtk_widget_set_name(text, "find-entry");
  gtk_text_set_placeholder_text(GTK_TEXT(text), name.c_str());
  gtk_accessible_update_property(GTK_ACCESSIBLE(text), GTK_ACCESSIBLE_PROPERTY_LABEL, name.c_str(),
                                 -1);
  gtk_widget_set_hexpand(text, TRUE);
  return text;
}

GtkWidget* searchField(GtkWidget* text) {
  addDisplayStyle(kStyle);
  GtkWidget* field = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  gtk_widget_add_css_class(field, "holmvik-find-field");
  GtkWidget* icon = gtk_image_new_from_icon_name("system-search-symbolic");
  gtk_accessible_update_state(GTK_ACCESSIBLE(icon), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
  gtk_box_append(GTK_BOX(field), icon);
  gtk_box_append(GTK_BOX(field), text);
  gtk_widget_set_size_request(field, kEntryWidth, -1);
  return field;
}

}  // namespace

template <auto Method>
void FindBar::connect(gpointer emitter, const char* signal) {
  signals_.push_back(SignalConnection::make<Method>(emitter, signal, this));
}

FindBar::FindBar(WebKitWebView* view, const platform::FindBarTexts& texts,
                 std::function<void(const std::string&)> announce)
    : view_(retain(view)),
      announce_(std::move(announce)),
      noMatches_(texts.noMatches),
      matches_(texts.matches),
      bar_(GRef<GtkWidget>::adopt(GTK_WIDGET(g_object_ref_sink(gtk_search_bar_new())))) {
  build(texts);
  WebKitFindController* find = webkit_web_view_get_find_controller(view);
  connect<&FindBar::onCountedMatches>(find, "counted-matches");
  connect<&FindBar::onFailedToFind>(find, "failed-to-find-text");
}

FindBar::~FindBar() {
  mapped_.disconnect();
  signals_.clear();
  webkit_find_controller_search_finish(webkit_web_view_get_find_controller(view_.get()));
}

void FindBar::build(const platform::FindBarTexts& texts) {
  GtkWidget* bar = bar_.get();
  gtk_widget_set_name(bar, "find-bar");
  // Our own close button: the bar's built-in one has no name for screen readers.
  gtk_search_bar_set_show_close_button(GTK_SEARCH_BAR(bar), FALSE);

  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  entry_ = searchText(texts.placeholder);
  GtkWidget* previous = iconButton("find-previous", "go-up-symbolic", texts.previous);
  GtkWidget* next = iconButton("find-next", "go-down-symbolic", texts.next);
  count_ = gtk_label_new("");
  gtk_widget_set_name(count_, "find-count");
  gtk_widget_add_css_class(count_, "dim-label");
  gtk_box_append(GTK_BOX(row), searchField(entry_));
  gtk_box_append(GTK_BOX(row), previous);
  gtk_box_append(GTK_BOX(row), next);
  gtk_box_append(GTK_BOX(row), count_);
  GtkWidget* closeButton = iconButton("find-close", "window-close-symbolic", texts.close);
  gtk_widget_set_hexpand(closeButton, TRUE);
  gtk_widget_set_halign(closeButton, GTK_ALIGN_END);
  gtk_box_append(GTK_BOX(row), closeButton);
  // Kept to a readable width on wide windows, as libadwaita's bars are.
  GtkWidget* clamp = adw_clamp_new();
  adw_clamp_set_maximum_size(ADW_CLAMP(clamp), kFindBarWidth);
  adw_clamp_set_child(ADW_CLAMP(clamp), row);
  gtk_search_bar_set_child(GTK_SEARCH_BAR(bar), clamp);
  gtk_search_bar_connect_entry(GTK_SEARCH_BAR(bar), GTK_EDITABLE(entry_));
  setDirectionTree(bar, texts.direction == platform::LayoutDirection::rightToLeft
                            ? GTK_TEXT_DIR_RTL
                            : GTK_TEXT_DIR_LTR);
  // The icons say nothing the names do not.
  nameToolkitNodes(bar, texts.placeholder.c_str());

  // Before the text field sees them: Escape closes, Ctrl+G and Shift+Ctrl+G step.
  GtkEventController* keys = gtk_event_controller_key_new();
  gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
  gtk_widget_add_controller(entry_, keys);
  connect<&FindBar::onKey>(keys, "key-pressed");
  connect<&FindBar::onChanged>(entry_, "changed");
  connect<&FindBar::onNext>(entry_, "activate");
  connect<&FindBar::onNext>(next, "clicked");
  connect<&FindBar::onPrevious>(previous, "clicked");
  connect<&FindBar::onCloseClicked>(closeButton, "clicked");
  connect<&FindBar::onSearchMode>(bar, "notify::search-mode-enabled");
}

void FindBar::open() {
  gtk_search_bar_set_search_mode(GTK_SEARCH_BAR(bar_.get()), TRUE);
  // The bar shows its content at the next frame. Focus given to the field
  // before that is not told to screen readers, which then read neither the
  // field nor its count: it takes the focus once it is shown.
  if (gtk_widget_get_mapped(entry_)) {
    focusField();
  } else if (!mapped_.connected()) {
    mapped_ = SignalConnection::make<&FindBar::onFieldMapped>(entry_, "map", this);
  }
  search();
}

void FindBar::focusField() {
  gtk_widget_grab_focus(entry_);
  // Opening again finds the text that is still there.
  gtk_editable_select_region(GTK_EDITABLE(entry_), 0, -1);
}

void FindBar::onFieldMapped(GtkWidget*) {
  mapped_.disconnect();
  focusField();
}

void FindBar::close() {
  gtk_search_bar_set_search_mode(GTK_SEARCH_BAR(bar_.get()), FALSE);
}

void FindBar::search() {
  WebKitFindController* find = webkit_web_view_get_find_controller(view_.get());
  const char* text = gtk_editable_get_text(GTK_EDITABLE(entry_));
  if (!text || !*text) {
    webkit_find_controller_search_finish(find);
    showCount("");
    return;
  }
  webkit_find_controller_count_matches(find, text, kFindOptions, G_MAXUINT);
  webkit_find_controller_search(find, text, kFindOptions, G_MAXUINT);
}

void FindBar::showCount(const std::string& text) {
  // Said once per search: the engine counts again as the page changes.
  if (text == gtk_label_get_text(GTK_LABEL(count_))) return;
  gtk_label_set_text(GTK_LABEL(count_), text.c_str());
#if GTK_CHECK_VERSION(4, 14, 0)
  // Announced: the page is in the accessibility tree here, and the engine selects
  // the first match as it finds it, so screen readers follow the selection into
  // the page before the field's description could change.
  if (!text.empty() && announce_) announce_(text);
#else
  // A change of the focused field's description is read out; an announcement
  // would only be said over the typing.
  setAccessibleDescription(entry_, text);
  if (!text.empty() && announce_ && !fieldHasFocus()) announce_(text);
#endif
}

bool FindBar::fieldHasFocus() const {
  GtkRoot* root = gtk_widget_get_root(entry_);
  GtkWidget* focus = root ? gtk_root_get_focus(root) : nullptr;
  return focus == entry_;
}

void FindBar::onChanged(GtkEditable*) {
  search();
}

void FindBar::onNext(GtkWidget*) {
  WebKitFindController* find = webkit_web_view_get_find_controller(view_.get());
  if (!webkit_find_controller_get_search_text(find)) return search();
  webkit_find_controller_search_next(find);
}

void FindBar::onPrevious(GtkWidget*) {
  WebKitFindController* find = webkit_web_view_get_find_controller(view_.get());
  if (!webkit_find_controller_get_search_text(find)) return search();
  webkit_find_controller_search_previous(find);
}

void FindBar::onCloseClicked(GtkButton*) {
  close();
}

gboolean FindBar::onKey(GtkEventControllerKey*, guint keyval, guint, GdkModifierType state) {
  const auto modifiers =
      static_cast<GdkModifierType>(state & gtk_accelerator_get_default_mod_mask());
  if (keyval == GDK_KEY_Escape && modifiers == 0) {
    close();
    return TRUE;
  }
  if (keyval == GDK_KEY_g || keyval == GDK_KEY_G) {
    if (modifiers == GDK_CONTROL_MASK) {
      onNext(nullptr);
      return TRUE;
    }
    if (modifiers == (GDK_CONTROL_MASK | GDK_SHIFT_MASK)) {
      onPrevious(nullptr);
      return TRUE;
    }
  }
  return FALSE;
}

void FindBar::onSearchMode(GObject*, GParamSpec*) {
  if (gtk_search_bar_get_search_mode(GTK_SEARCH_BAR(bar_.get()))) return;
  mapped_.disconnect();
  // Closed: the highlights go and the keys go back to the page.
  webkit_find_controller_search_finish(webkit_web_view_get_find_controller(view_.get()));
  showCount("");
  gtk_widget_grab_focus(GTK_WIDGET(view_.get()));
}

void FindBar::onCountedMatches(WebKitFindController*, guint count) {
  showCount(count == 0 ? noMatches_ : substitute(matches_, std::to_string(count)));
}

void FindBar::onFailedToFind(WebKitFindController*) {
  showCount(noMatches_);
}

}  // namespace holmvik::gtk
