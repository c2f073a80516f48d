#include "panels/Panels.h"

#include <string>
#include <utility>
#include <vector>

#include "MacCore/Texts.h"
#include "panels/AlertPanel.h"
#include "panels/FilePicker.h"
#include "panels/ScrollFocusStop.h"
#include "support/ObjectRef.h"

namespace holmvik::gtk {

namespace {
constexpr int kPromptWidth = 260;
constexpr int kPromptHeight = 24;
// The confirm and prompt buttons read the same in every language of the app;
// only the alert's single button follows the language, as the platform's own.
constexpr const char* kOk = "OK";
constexpr const char* kCancel = "Cancel";
constexpr const char* kOkId = "ok";
constexpr const char* kCancelId = "cancel";
// The page's text wraps at this many characters and scrolls past this height.
constexpr int kTextWidthChars = 50;
constexpr int kTextMaxHeight = 360;
// Pango shapes a paragraph's rest again for every line it breaks off, so laying
// out one label costs the square of its length: 10,000 characters in one label
// hold the window for minutes. A long text is shown as labels of at most this many
// characters, one under the other.
constexpr glong kPieceChars = 400;

// Pieces of at most kPieceChars characters, each cut where a line may break, when
// its second half has such a place, else between two characters (never inside
// one a reader sees as one).
std::vector<std::string> textPieces(const std::string& text) {
  const glong chars = g_utf8_strlen(text.c_str(), static_cast<gssize>(text.size()));
  if (chars <= kPieceChars) return {text};
  std::vector<PangoLogAttr> attrs(static_cast<std::size_t>(chars) + 1);
  pango_get_log_attrs(text.c_str(), static_cast<int>(text.size()), -1, pango_language_get_default(),
                      attrs.data(), static_cast<int>(attrs.size()));
  std::vector<std::string> pieces;
  const char* from = text.c_str();
  for (glong start = 0; chars - start > kPieceChars;) {
    glong cut = start + kPieceChars;
    while (cut > start + kPieceChars / 2 && !attrs[cut].is_line_break) --cut;
    if (!attrs[cut].is_line_break) {
      cut = start + kPieceChars;
      while (cut > start + 1 && !attrs[cut].is_cursor_position) --cut;
    }
    const char* to = g_utf8_offset_to_pointer(from, cut - start);
    pieces.emplace_back(from, to);
    from = to;
    start = cut;
  }
  pieces.emplace_back(from);
  return pieces;
}

// The page's text, all of it reachable: wrapped anywhere when a word is longer
// than a line (one long word would otherwise size the panel to its whole length),
// scrolled when it is taller than the panel may be.
GtkWidget* pageText(const std::string& text) {
  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  for (const std::string& piece : textPieces(text)) {
    GtkWidget* label = gtk_label_new(piece.c_str());
    gtk_label_set_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
    gtk_label_set_max_width_chars(GTK_LABEL(label), kTextWidthChars);
    gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_CENTER);
    gtk_widget_add_css_class(label, "body");
    gtk_box_append(GTK_BOX(column), label);
  }
  gtk_widget_set_name(column, "panel-text");
  GtkWidget* scroller = gtk_scrolled_window_new();
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), GTK_POLICY_NEVER,
                                 GTK_POLICY_AUTOMATIC);
  gtk_scrolled_window_set_propagate_natural_width(GTK_SCROLLED_WINDOW(scroller), TRUE);
  gtk_scrolled_window_set_propagate_natural_height(GTK_SCROLLED_WINDOW(scroller), TRUE);
  gtk_scrolled_window_set_max_content_height(GTK_SCROLLED_WINDOW(scroller), kTextMaxHeight);
  gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scroller), column);
  return scroller;
}
}  // namespace

struct Panels::Panel {
  shell::ModalRegistry::Id id = 0;
  GtkWidget* scroller = nullptr;       // the page's text, when it has one; owned by the alert
  bool scrollerFocusable = false;      // as the toolkit made it
  std::unique_ptr<AlertPanel> alert;   // alert, confirm and prompt
  std::unique_ptr<FilePicker> picker;  // the open panel
  GtkWidget* entry = nullptr;          // prompts only; owned by the alert
  GtkWidget* checkbox = nullptr;       // when offered; owned by the alert
  platform::Completion<void(bool)> ticked;
  Finish finish;
  // The page's text and the panel's own scrollers around it.
  std::vector<std::unique_ptr<ScrollFocusStop>> scrollStops;
};

Panels::Panels(std::function<GtkWindow*()> parent, std::function<GtkWidget*()> pageArea,
               shell::ModalRegistry& modals)
    : parent_(std::move(parent)), pageArea_(std::move(pageArea)), modals_(modals) {}

Panels::~Panels() {
  // Panels still open at exit are taken down with their entries; their dropped
  // completions answer as cancelled.
  if (blocked_) gtk_widget_set_sensitive(blocked_.get(), TRUE);
  for (auto& [id, panel] : open_) modals_.remove(id);
}

// "OK" is the first button, the default, and "Cancel" the second. GNOME places
// the affirmative button last (rightmost), where the first button of the other
// desktop sits: "Cancel" is added first, so that both read the same.
void Panels::run(const std::string& messageText, const std::string& informativeText,
                 GtkWidget* entry, bool withCancel, std::optional<platform::PanelCheckbox> checkbox,
                 Finish finish) {
  GtkWindow* parent = parent_ ? parent_() : nullptr;
  auto panel = std::make_unique<Panel>();
  // The page's text goes below the heading in a label of our own (see pageText).
  panel->alert = std::make_unique<AlertPanel>(parent, messageText);
  AlertPanel& alert = *panel->alert;
  if (withCancel) alert.addResponse(kCancelId, kCancel);
  const std::string ok = withCancel ? std::string(kOk) : Texts(language_)(Text::panelOk);
  alert.addResponse(kOkId, ok.c_str());
  alert.setDefaultResponse(kOkId);
  alert.setCloseResponse(kCancelId);
  panel->entry = entry;
  panel->finish = std::move(finish);
  GtkWidget* extra = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
  GtkWidget* text = informativeText.empty() ? nullptr : pageText(informativeText);
  if (text) gtk_box_append(GTK_BOX(extra), text);
  if (entry) gtk_box_append(GTK_BOX(extra), entry);
  if (checkbox) {
    panel->checkbox = gtk_check_button_new_with_label(checkbox->text.c_str());
    gtk_widget_set_name(panel->checkbox, "stop-panels");
    gtk_widget_set_halign(panel->checkbox, GTK_ALIGN_CENTER);
    gtk_box_append(GTK_BOX(extra), panel->checkbox);
    panel->ticked = std::move(checkbox->ticked);
  }
  alert.setExtraChild(extra);
  for (GtkWidget* up = text; up; up = gtk_widget_get_parent(up)) {
    if (GTK_IS_SCROLLED_WINDOW(up)) {
      panel->scrollStops.push_back(std::make_unique<ScrollFocusStop>(GTK_SCROLLED_WINDOW(up)));
    }
  }
  alert.setMessage(informativeText);
  // The registry's entry answers its own panel; its id is known once it is added.
  auto self = std::make_shared<shell::ModalRegistry::Id>(0);
  const auto id =
      modals_.add(messageText, [this, self](const shell::ModalRegistry::Answer& answer) {
        auto open = open_.find(*self);
        if (open == open_.end()) return false;
        if (answer.text && open->second->entry) {
          gtk_editable_set_text(GTK_EDITABLE(open->second->entry), answer.text->c_str());
        }
        this->finish(*self, answer.ok, std::nullopt);
        return true;
      });
  *self = id;
  panel->id = id;
  open_[id] = std::move(panel);
  blockContent();
  alert.present(
      [this, id](const std::string& response) { this->finish(id, response == kOkId, {}); });
  if (entry) gtk_widget_grab_focus(entry);
}

// The page (or the start screen) under a panel takes no input while one is up;
// the header bar (the primary menu, the window's buttons) stays live.
void Panels::blockContent() {
  if (blocked_) return;
  GtkWindow* parent = parent_ ? parent_() : nullptr;
  GtkWidget* content = parent && pageArea_ ? pageArea_() : nullptr;
  if (!content) return;
  blocked_ = retain(content);
  // Blocking takes the keyboard focus away; it goes back when the panels close.
  if (GtkWidget* focus = gtk_window_get_focus(parent)) focusBefore_ = retain(focus);
  gtk_widget_set_sensitive(content, FALSE);
}

void Panels::unblockContentIfDone() {
  for (const auto& [id, panel] : open_) {
    if (panel->alert) return;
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

void Panels::finish(std::uint64_t id, bool ok, std::optional<std::vector<std::string>> files) {
  auto found = open_.find(id);
  if (found == open_.end()) return;
  std::unique_ptr<Panel> panel = std::move(found->second);
  open_.erase(found);
  modals_.remove(id);

  std::string text;
  if (panel->entry) text = gtk_editable_get_text(GTK_EDITABLE(panel->entry));
  const bool ticked =
      panel->checkbox && gtk_check_button_get_active(GTK_CHECK_BUTTON(panel->checkbox));
  panel->alert.reset();  // takes the panel down, unless it is closing already
  panel->picker.reset();
  unblockContentIfDone();
  // The panel is closed now; answer once, the check box first.
  if (panel->ticked.pending()) panel->ticked(ticked);
  panel->finish(ok, text, std::move(files));
}

void Panels::cancelAll() {
  std::vector<std::uint64_t> ids;
  for (const auto& [id, panel] : open_) ids.push_back(id);
  for (const auto id : ids) finish(id, false, std::nullopt);
}

void Panels::alert(const std::string& messageText, const std::string& informativeText,
                   platform::Completion<void()> done,
                   std::optional<platform::PanelCheckbox> checkbox) {
  run(messageText, informativeText, nullptr, false, std::move(checkbox),
      [done = std::move(done)](bool, const std::string&, auto) mutable { done(); });
}

void Panels::confirm(const std::string& messageText, const std::string& informativeText,
                     platform::Completion<void(bool)> done,
                     std::optional<platform::PanelCheckbox> checkbox) {
  run(messageText, informativeText, nullptr, true, std::move(checkbox),
      [done = std::move(done)](bool ok, const std::string&, auto) mutable { done(ok); });
}

void Panels::prompt(const std::string& messageText, const std::string& informativeText,
                    const std::string& defaultText,
                    platform::Completion<void(std::optional<std::string>)> done,
                    std::optional<platform::PanelCheckbox> checkbox) {
  GtkWidget* entry = gtk_entry_new();
  gtk_widget_set_name(entry, "prompt");
  gtk_editable_set_text(GTK_EDITABLE(entry), defaultText.c_str());
  gtk_widget_set_size_request(entry, kPromptWidth, kPromptHeight);
  gtk_widget_set_halign(entry, GTK_ALIGN_CENTER);
  gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
  // A screen reader names the field by the page's question.
  gtk_accessible_update_property(GTK_ACCESSIBLE(entry), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                 informativeText.c_str(), -1);
  run(messageText, informativeText, entry, true, std::move(checkbox),
      [done = std::move(done)](bool ok, const std::string& text, auto) mutable {
        done(ok ? std::optional<std::string>(text) : std::nullopt);
      });
}

void Panels::openPanel(bool allowsMultipleSelection, bool canChooseDirectories,
                       platform::Completion<void(std::optional<std::vector<std::string>>)> done) {
  GtkWindow* parent = parent_ ? parent_() : nullptr;
  auto panel = std::make_unique<Panel>();
  panel->finish = [done = std::move(done)](bool ok, const std::string&,
                                           std::optional<std::vector<std::string>> files) mutable {
    done(ok ? std::move(files) : std::nullopt);
  };
  auto self = std::make_shared<shell::ModalRegistry::Id>(0);
  const auto id = modals_.add("Open", [this, self](const shell::ModalRegistry::Answer& answer) {
    if (!open_.contains(*self)) return false;
    this->finish(*self, answer.ok,
                 answer.files
                     ? answer.files
                     : std::optional<std::vector<std::string>>(std::vector<std::string>{}));
    return true;
  });
  *self = id;
  panel->id = id;
  Panel& placed = *(open_[id] = std::move(panel));
  placed.picker =
      std::make_unique<FilePicker>(parent, allowsMultipleSelection, canChooseDirectories,
                                   [this, id](std::optional<std::vector<std::string>> files) {
                                     const bool ok = files.has_value();
                                     finish(id, ok, std::move(files));
                                   });
}

}  // namespace holmvik::gtk
