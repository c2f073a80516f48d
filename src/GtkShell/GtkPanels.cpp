#include "GtkPanels.h"

#include <utility>

#include "GtkBackendTexts.h"
#include "GtkObjectRef.h"
#include "GtkOpenPanel.h"

namespace holmvik::gtk {

namespace {
constexpr int kPromptWidth = 260;
constexpr int kPromptHeight = 24;
constexpr int kMaxTextHeight = 360;
// The confirm and prompt buttons read the same in every language of the app;
// only the alert's single button follows the language, as the platform's own.
constexpr const char* kOk = "OK";
constexpr const char* kCancel = "Cancel";

// Response ids of the panel's buttons.
constexpr int kResponseOk = 1;
constexpr int kResponseCancel = 0;
constexpr const char* kResponseKey = "holmvik-panel-response";
}  // namespace

// A panel is a plain window built from plain widgets: the toolkit's message
// dialog is deprecated from GTK 4.10 on, and this form reads the same on every
// release. Heading in bold, the page's text below, then any extra rows, then the
// buttons at the end of the row.
struct GtkPanels::PanelWindow {
  GtkWidget* window = nullptr;
  GtkWidget* extra = nullptr;    // rows between the text and the buttons
  GtkWidget* buttons = nullptr;  // the button row
};

namespace {
GtkWidget* boldLabel(const std::string& text) {
  GtkWidget* label = gtk_label_new(text.c_str());
  PangoAttrList* attributes = pango_attr_list_new();
  pango_attr_list_insert(attributes, pango_attr_weight_new(PANGO_WEIGHT_BOLD));
  gtk_label_set_attributes(GTK_LABEL(label), attributes);
  pango_attr_list_unref(attributes);
  return label;
}

GtkWidget* wrappingLabel(GtkWidget* label) {
  gtk_label_set_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
  gtk_label_set_max_width_chars(GTK_LABEL(label), 50);
  gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_CENTER);
  return label;
}
}  // namespace

struct GtkPanels::Panel {
  GtkPanels* owner = nullptr;
  GtkModalRegistry::Id id = 0;
  GtkWidget* dialog = nullptr;            // message panels; owned by GTK's toplevel list
  std::unique_ptr<GtkOpenPanel> chooser;  // the open panel
  GtkWidget* buttons = nullptr;           // the button row
  GtkWidget* entry = nullptr;             // prompts only
  GtkWidget* checkbox = nullptr;          // when offered
  platform::Completion<void(bool)> ticked;
  Finish finish;
};

GtkPanels::GtkPanels(std::function<GtkWindow*()> parent, GtkModalRegistry& modals)
    : parent_(std::move(parent)), modals_(modals) {}

GtkPanels::~GtkPanels() {
  // Panels still open at exit are taken down; their dropped completions answer
  // as cancelled.
  if (blocked_) gtk_widget_set_sensitive(blocked_.get(), TRUE);
  for (auto& [id, panel] : open_) {
    modals_.remove(id);
    closeWindow(*panel);
  }
}

void GtkPanels::closeWindow(Panel& panel) {
  if (!panel.dialog) return;
  g_signal_handlers_disconnect_by_data(panel.dialog, &panel);
  for (GtkWidget* button = gtk_widget_get_first_child(panel.buttons); button;
       button = gtk_widget_get_next_sibling(button)) {
    g_signal_handlers_disconnect_by_data(button, &panel);
  }
  gtk_window_destroy(GTK_WINDOW(std::exchange(panel.dialog, nullptr)));
}
GtkPanels::PanelWindow GtkPanels::messageDialog(const std::string& messageText,
                                                const std::string& informativeText) {
  GtkWindow* parent = parent_ ? parent_() : nullptr;
  // An alert dialog to screen readers; the role can only be given at construction.
  GtkWidget* window = GTK_WIDGET(
      g_object_new(GTK_TYPE_WINDOW, "accessible-role", GTK_ACCESSIBLE_ROLE_ALERT_DIALOG, nullptr));
  gtk_widget_set_name(window, "panel");
  gtk_widget_add_css_class(window, "dialog");
  gtk_widget_add_css_class(window, "message");
  gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
  // Not modal: a modal window takes the whole app's input, and a page that
  // shows one panel after another would leave the user no way out, not even
  // Quit. The main window's content is blocked instead (run()), and the panel
  // belongs to the app, so that its shortcuts work from the panel too.
  if (parent) {
    gtk_window_set_transient_for(GTK_WINDOW(window), parent);
    gtk_window_set_destroy_with_parent(GTK_WINDOW(window), TRUE);
    if (GtkApplication* application = gtk_window_get_application(parent)) {
      gtk_window_set_application(GTK_WINDOW(window), application);
    }
  }
  // The window's title is what a screen reader and the window list call the panel.
  gtk_window_set_title(GTK_WINDOW(window), messageText.c_str());

  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
  gtk_widget_set_margin_top(box, 24);
  gtk_widget_set_margin_bottom(box, 18);
  gtk_widget_set_margin_start(box, 24);
  gtk_widget_set_margin_end(box, 24);
  gtk_box_append(GTK_BOX(box), wrappingLabel(boldLabel(messageText)));
  if (!informativeText.empty()) {
    // A long text scrolls inside the panel, which stays on the screen.
    GtkWidget* scroller = gtk_scrolled_window_new();
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), GTK_POLICY_NEVER,
                                   GTK_POLICY_AUTOMATIC);
    gtk_scrolled_window_set_max_content_height(GTK_SCROLLED_WINDOW(scroller), kMaxTextHeight);
    gtk_scrolled_window_set_propagate_natural_height(GTK_SCROLLED_WINDOW(scroller), TRUE);
    gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scroller),
                                  wrappingLabel(gtk_label_new(informativeText.c_str())));
    gtk_box_append(GTK_BOX(box), scroller);
  }
  GtkWidget* extra = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
  gtk_box_append(GTK_BOX(box), extra);
  GtkWidget* buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  gtk_widget_set_halign(buttons, GTK_ALIGN_END);
  gtk_widget_set_margin_top(buttons, 6);
  gtk_box_append(GTK_BOX(box), buttons);
  gtk_window_set_child(GTK_WINDOW(window), box);
  return {window, extra, buttons};
}

GtkWidget* GtkPanels::addButton(const PanelWindow& panel, const char* text, int response) {
  GtkWidget* button = gtk_button_new_with_label(text);
  g_object_set_data(G_OBJECT(button), kResponseKey, GINT_TO_POINTER(response));
  gtk_box_append(GTK_BOX(panel.buttons), button);
  if (response == kResponseOk) {
    gtk_window_set_default_widget(GTK_WINDOW(panel.window), button);
    gtk_widget_add_css_class(button, "suggested-action");
  }
  return button;
}

void GtkPanels::run(const PanelWindow& window, GtkWidget* entry, const std::string& title,
                    std::optional<platform::PanelCheckbox> checkbox, Finish finish) {
  auto panel = std::make_unique<Panel>();
  panel->owner = this;
  panel->dialog = window.window;
  panel->buttons = window.buttons;
  panel->entry = entry;
  panel->finish = std::move(finish);
  if (checkbox) {
    panel->checkbox = gtk_check_button_new_with_label(checkbox->text.c_str());
    gtk_widget_set_name(panel->checkbox, "stop-panels");
    gtk_box_append(GTK_BOX(window.extra), panel->checkbox);
    panel->ticked = std::move(checkbox->ticked);
  }
  GtkWidget* dialog = window.window;
  const auto id = modals_.add(title, [this, dialog, entry](const GtkModalRegistry::Answer& answer) {
    for (auto& [panelId, open] : open_) {
      if (open->dialog != dialog) continue;
      if (answer.text && entry) gtk_editable_set_text(GTK_EDITABLE(entry), answer.text->c_str());
      this->finish(panelId, answer.ok, std::nullopt);
      return true;
    }
    return false;
  });
  panel->id = id;
  for (GtkWidget* button = gtk_widget_get_first_child(window.buttons); button;
       button = gtk_widget_get_next_sibling(button)) {
    g_signal_connect(button, "clicked", G_CALLBACK(&GtkPanels::onButton), panel.get());
  }
  // The window's close button and Escape count as "Cancel".
  g_signal_connect(dialog, "close-request", G_CALLBACK(&GtkPanels::onCloseRequest), panel.get());
  GtkEventController* keys = gtk_shortcut_controller_new();
  gtk_shortcut_controller_add_shortcut(
      GTK_SHORTCUT_CONTROLLER(keys),
      gtk_shortcut_new(gtk_keyval_trigger_new(GDK_KEY_Escape, GdkModifierType(0)),
                       gtk_callback_action_new(&GtkPanels::onEscape, panel.get(), nullptr)));
  gtk_widget_add_controller(dialog, keys);
  open_[id] = std::move(panel);
  blockContent();
  gtk_window_present(GTK_WINDOW(dialog));
}

// The page (or the start screen) under a panel takes no input while one is up;
// the window's menus and its own controls stay live.
void GtkPanels::blockContent() {
  if (blocked_) return;
  GtkWindow* parent = parent_ ? parent_() : nullptr;
  GtkWidget* content = parent ? gtk_window_get_child(parent) : nullptr;
  if (!content) return;
  blocked_ = retain(content);
  // Blocking takes the keyboard focus away; it goes back when the panels close.
  if (GtkWidget* focus = gtk_window_get_focus(parent)) focusBefore_ = retain(focus);
  gtk_widget_set_sensitive(content, FALSE);
}

void GtkPanels::unblockContentIfDone() {
  for (const auto& [id, panel] : open_) {
    if (panel->dialog) return;
  }
  if (!blocked_) return;
  const auto content = std::exchange(blocked_, {});
  const auto focus = std::exchange(focusBefore_, {});
  gtk_widget_set_sensitive(content.get(), TRUE);
  if (focus &&
      (focus.get() == content.get() || gtk_widget_is_ancestor(focus.get(), content.get()))) {
    gtk_widget_grab_focus(focus.get());
  }
}

void GtkPanels::finish(std::uint64_t id, bool ok, std::optional<std::vector<std::string>> files) {
  auto found = open_.find(id);
  if (found == open_.end()) return;
  std::unique_ptr<Panel> panel = std::move(found->second);
  open_.erase(found);
  modals_.remove(id);

  std::string text;
  if (panel->entry) text = gtk_editable_get_text(GTK_EDITABLE(panel->entry));
  const bool ticked =
      panel->checkbox && gtk_check_button_get_active(GTK_CHECK_BUTTON(panel->checkbox));
  closeWindow(*panel);
  panel->chooser.reset();
  unblockContentIfDone();
  // The panel is closed now; answer once, the check box first.
  if (panel->ticked.pending()) panel->ticked(ticked);
  panel->finish(ok, text, std::move(files));
}

void GtkPanels::onButton(GtkButton* button, gpointer data) {
  auto* panel = static_cast<Panel*>(data);
  const int response = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(button), kResponseKey));
  panel->owner->finish(panel->id, response == kResponseOk, std::nullopt);
}

gboolean GtkPanels::onCloseRequest(GtkWindow*, gpointer data) {
  auto* panel = static_cast<Panel*>(data);
  panel->owner->finish(panel->id, false, std::nullopt);
  return TRUE;  // finish() has destroyed the window
}

gboolean GtkPanels::onEscape(GtkWidget*, GVariant*, gpointer data) {
  auto* panel = static_cast<Panel*>(data);
  panel->owner->finish(panel->id, false, std::nullopt);
  return TRUE;
}

void GtkPanels::alert(const std::string& messageText, const std::string& informativeText,
                      platform::Completion<void()> done,
                      std::optional<platform::PanelCheckbox> checkbox) {
  const PanelWindow window = messageDialog(messageText, informativeText);
  addButton(window, backendTexts(language_).ok, kResponseOk);
  run(window, nullptr, messageText, std::move(checkbox),
      [done = std::move(done)](bool, const std::string&, auto) mutable { done(); });
}

// "OK" is the first button, the default, and "Cancel" the second. GNOME places
// the affirmative button last (rightmost), where the first button of the other
// desktop sits: "Cancel" is added first, so that both read the same.
void GtkPanels::confirm(const std::string& messageText, const std::string& informativeText,
                        platform::Completion<void(bool)> done,
                        std::optional<platform::PanelCheckbox> checkbox) {
  const PanelWindow window = messageDialog(messageText, informativeText);
  addButton(window, kCancel, kResponseCancel);
  addButton(window, kOk, kResponseOk);
  run(window, nullptr, messageText, std::move(checkbox),
      [done = std::move(done)](bool ok, const std::string&, auto) mutable { done(ok); });
}

void GtkPanels::prompt(const std::string& messageText, const std::string& informativeText,
                       const std::string& defaultText,
                       platform::Completion<void(std::optional<std::string>)> done,
                       std::optional<platform::PanelCheckbox> checkbox) {
  const PanelWindow window = messageDialog(messageText, informativeText);
  addButton(window, kCancel, kResponseCancel);
  addButton(window, kOk, kResponseOk);

  GtkWidget* entry = gtk_entry_new();
  gtk_widget_set_name(entry, "prompt");
  gtk_editable_set_text(GTK_EDITABLE(entry), defaultText.c_str());
  gtk_widget_set_size_request(entry, kPromptWidth, kPromptHeight);
  gtk_widget_set_halign(entry, GTK_ALIGN_CENTER);
  gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
  // A screen reader names the field by the page's question.
  gtk_accessible_update_property(GTK_ACCESSIBLE(entry), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                 informativeText.c_str(), -1);
  gtk_box_append(GTK_BOX(window.extra), entry);

  run(window, entry, messageText, std::move(checkbox),
      [done = std::move(done)](bool ok, const std::string& text, auto) mutable {
        done(ok ? std::optional<std::string>(text) : std::nullopt);
      });
  gtk_widget_grab_focus(entry);
}

void GtkPanels::openPanel(
    bool allowsMultipleSelection, bool canChooseDirectories,
    platform::Completion<void(std::optional<std::vector<std::string>>)> done) {
  auto panel = std::make_unique<Panel>();
  panel->owner = this;
  panel->finish = [done = std::move(done)](bool ok, const std::string&,
                                           std::optional<std::vector<std::string>> files) mutable {
    done(ok ? std::move(files) : std::nullopt);
  };
  Panel* raw = panel.get();
  const auto id = modals_.add("Open", [this, raw](const GtkModalRegistry::Answer& answer) {
    for (auto& [panelId, open] : open_) {
      if (open.get() != raw) continue;
      this->finish(panelId, answer.ok,
                   answer.files
                       ? answer.files
                       : std::optional<std::vector<std::string>>(std::vector<std::string>{}));
      return true;
    }
    return false;
  });
  panel->id = id;
  open_[id] = std::move(panel);
  // The chooser answers at most once, after this call; a panel finished another
  // way (the probe, the app's end) drops it first, which cancels it silently.
  raw->chooser = std::make_unique<GtkOpenPanel>(
      parent_ ? parent_() : nullptr, allowsMultipleSelection, canChooseDirectories,
      [this, id](std::optional<std::vector<std::string>> paths) {
        const bool ok = paths.has_value();
        finish(id, ok, std::move(paths));
      });
}

}  // namespace holmvik::gtk
