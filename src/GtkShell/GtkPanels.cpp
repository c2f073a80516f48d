#include "GtkPanels.h"

#include <utility>

#include "GtkObjectRef.h"
#include "ShellCore/BackendTexts.h"

namespace holmvik::gtk {

namespace {
constexpr int kPromptWidth = 260;
constexpr int kPromptHeight = 24;
// The confirm and prompt buttons read the same in every language of the app;
// only the alert's single button follows the language, as the platform's own.
constexpr const char* kOk = "OK";
constexpr const char* kCancel = "Cancel";

// GTK 4.8 names a dialog's buttons twice over ("OK OK") for screen readers: the
// name is set once, as the label reads.
void addButton(GtkWidget* dialog, const char* text, int response) {
  GtkWidget* button = gtk_dialog_add_button(GTK_DIALOG(dialog), text, response);
  gtk_accessible_reset_relation(GTK_ACCESSIBLE(button), GTK_ACCESSIBLE_RELATION_LABELLED_BY);
  gtk_accessible_update_property(GTK_ACCESSIBLE(button), GTK_ACCESSIBLE_PROPERTY_LABEL, text, -1);
}
}  // namespace

struct GtkPanels::Panel {
  GtkPanels* owner = nullptr;
  shell::ModalRegistry::Id id = 0;
  GtkWidget* dialog = nullptr;         // message dialogs; owned by GTK's toplevel list
  GRef<GtkFileChooserNative> chooser;  // the open panel
  GtkWidget* entry = nullptr;          // prompts only
  GtkWidget* checkbox = nullptr;       // when offered
  platform::Completion<void(bool)> ticked;
  Finish finish;
};

GtkPanels::GtkPanels(std::function<GtkWindow*()> parent, shell::ModalRegistry& modals)
    : parent_(std::move(parent)), modals_(modals) {}

GtkPanels::~GtkPanels() {
  // Panels still open at exit are taken down; their dropped completions answer
  // as cancelled.
  if (blocked_) gtk_widget_set_sensitive(blocked_.get(), TRUE);
  for (auto& [id, panel] : open_) {
    modals_.remove(id);
    if (panel->dialog) {
      g_signal_handlers_disconnect_by_data(panel->dialog, panel.get());
      gtk_window_destroy(GTK_WINDOW(panel->dialog));
    }
    if (panel->chooser) {
      g_signal_handlers_disconnect_by_data(panel->chooser.get(), panel.get());
      gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(panel->chooser.get()));
    }
  }
}

GtkWidget* GtkPanels::messageDialog(const std::string& messageText,
                                    const std::string& informativeText) {
  GtkWindow* parent = parent_ ? parent_() : nullptr;
  // Not modal: a modal window takes the whole app's input, and a page that
  // shows one panel after another would leave the user no way out, not even
  // Quit. The main window's content is blocked instead (run()), and the panel
  // belongs to the app, so that its shortcuts work from the panel too.
  GtkWidget* dialog =
      gtk_message_dialog_new(parent, GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_OTHER,
                             GTK_BUTTONS_NONE, "%s", messageText.c_str());
  if (GtkApplication* application = parent ? gtk_window_get_application(parent) : nullptr) {
    gtk_window_set_application(GTK_WINDOW(dialog), application);
  }
  // The window's title is what a screen reader and the window list call the panel.
  gtk_window_set_title(GTK_WINDOW(dialog), messageText.c_str());
  if (!informativeText.empty()) {
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s",
                                             informativeText.c_str());
  }
  return dialog;
}

void GtkPanels::run(GtkWidget* dialog, GtkWidget* entry, const std::string& title,
                    std::optional<platform::PanelCheckbox> checkbox, Finish finish) {
  auto panel = std::make_unique<Panel>();
  panel->owner = this;
  panel->dialog = dialog;
  panel->entry = entry;
  panel->finish = std::move(finish);
  if (checkbox) {
    panel->checkbox = gtk_check_button_new_with_label(checkbox->text.c_str());
    gtk_widget_set_name(panel->checkbox, "stop-panels");
    GtkWidget* area = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog));
    gtk_box_append(GTK_BOX(area), panel->checkbox);
    panel->ticked = std::move(checkbox->ticked);
  }
  const auto id =
      modals_.add(title, [this, dialog, entry](const shell::ModalRegistry::Answer& answer) {
        for (auto& [panelId, open] : open_) {
          if (open->dialog != dialog) continue;
          if (answer.text && entry)
            gtk_editable_set_text(GTK_EDITABLE(entry), answer.text->c_str());
          this->finish(panelId, answer.ok, std::nullopt);
          return true;
        }
        return false;
      });
  panel->id = id;
  g_signal_connect(dialog, "response", G_CALLBACK(&GtkPanels::onResponse), panel.get());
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
  if (panel->dialog) {
    g_signal_handlers_disconnect_by_data(panel->dialog, panel.get());
    gtk_window_destroy(GTK_WINDOW(panel->dialog));
  }
  if (panel->chooser) {
    g_signal_handlers_disconnect_by_data(panel->chooser.get(), panel.get());
    gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(panel->chooser.get()));
  }
  unblockContentIfDone();
  // The panel is closed now; answer once, the check box first.
  if (panel->ticked.pending()) panel->ticked(ticked);
  panel->finish(ok, text, std::move(files));
}

void GtkPanels::onResponse(GtkDialog*, int response, gpointer data) {
  auto* panel = static_cast<Panel*>(data);
  panel->owner->finish(panel->id, response == GTK_RESPONSE_OK, std::nullopt);
}

void GtkPanels::alert(const std::string& messageText, const std::string& informativeText,
                      platform::Completion<void()> done,
                      std::optional<platform::PanelCheckbox> checkbox) {
  GtkWidget* dialog = messageDialog(messageText, informativeText);
  addButton(dialog, shell::backendTexts(language_).ok, GTK_RESPONSE_OK);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  run(dialog, nullptr, messageText, std::move(checkbox),
      [done = std::move(done)](bool, const std::string&, auto) mutable { done(); });
}

// "OK" is the first button, the default, and "Cancel" the second. GNOME places
// the affirmative button last (rightmost), where the first button of the other
// desktop sits: "Cancel" is added first, so that both read the same.
void GtkPanels::confirm(const std::string& messageText, const std::string& informativeText,
                        platform::Completion<void(bool)> done,
                        std::optional<platform::PanelCheckbox> checkbox) {
  GtkWidget* dialog = messageDialog(messageText, informativeText);
  addButton(dialog, kCancel, GTK_RESPONSE_CANCEL);
  addButton(dialog, kOk, GTK_RESPONSE_OK);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  run(dialog, nullptr, messageText, std::move(checkbox),
      [done = std::move(done)](bool ok, const std::string&, auto) mutable { done(ok); });
}

void GtkPanels::prompt(const std::string& messageText, const std::string& informativeText,
                       const std::string& defaultText,
                       platform::Completion<void(std::optional<std::string>)> done,
                       std::optional<platform::PanelCheckbox> checkbox) {
  GtkWidget* dialog = messageDialog(messageText, informativeText);
  addButton(dialog, kCancel, GTK_RESPONSE_CANCEL);
  addButton(dialog, kOk, GTK_RESPONSE_OK);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);

  GtkWidget* entry = gtk_entry_new();
  gtk_widget_set_name(entry, "prompt");
  gtk_editable_set_text(GTK_EDITABLE(entry), defaultText.c_str());
  gtk_widget_set_size_request(entry, kPromptWidth, kPromptHeight);
  gtk_widget_set_halign(entry, GTK_ALIGN_CENTER);
  gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
  // A screen reader names the field by the page's question.
  gtk_accessible_update_property(GTK_ACCESSIBLE(entry), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                 informativeText.c_str(), -1);
  GtkWidget* area = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog));
  gtk_box_append(GTK_BOX(area), entry);

  run(dialog, entry, messageText, std::move(checkbox),
      [done = std::move(done)](bool ok, const std::string& text, auto) mutable {
        done(ok ? std::optional<std::string>(text) : std::nullopt);
      });
  gtk_widget_grab_focus(entry);
}

void GtkPanels::openPanel(
    bool allowsMultipleSelection, bool canChooseDirectories,
    platform::Completion<void(std::optional<std::vector<std::string>>)> done) {
  GtkWindow* parent = parent_ ? parent_() : nullptr;
  // A GTK chooser picks either files or folders: a directory upload picks folders.
  const auto action =
      canChooseDirectories ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN;
  auto panel = std::make_unique<Panel>();
  panel->owner = this;
  panel->chooser.reset(gtk_file_chooser_native_new(nullptr, parent, action, nullptr, nullptr));
  GtkFileChooserNative* chooser = panel->chooser.get();
  gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(chooser), allowsMultipleSelection);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  panel->finish = [done = std::move(done)](bool ok, const std::string&,
                                           std::optional<std::vector<std::string>> files) mutable {
    done(ok ? std::move(files) : std::nullopt);
  };
  const auto id = modals_.add("Open", [this, chooser](const shell::ModalRegistry::Answer& answer) {
    for (auto& [panelId, open] : open_) {
      if (open->chooser.get() != chooser) continue;
      this->finish(panelId, answer.ok,
                   answer.files
                       ? answer.files
                       : std::optional<std::vector<std::string>>(std::vector<std::string>{}));
      return true;
    }
    return false;
  });
  panel->id = id;
  g_signal_connect(chooser, "response", G_CALLBACK(&GtkPanels::onChooserResponse), panel.get());
  open_[id] = std::move(panel);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

void GtkPanels::onChooserResponse(GtkNativeDialog* dialog, int response, gpointer data) {
  auto* panel = static_cast<Panel*>(data);
  if (response != GTK_RESPONSE_ACCEPT) {
    panel->owner->finish(panel->id, false, std::nullopt);
    return;
  }
  std::vector<std::string> paths;
  GRef<GListModel> files(gtk_file_chooser_get_files(GTK_FILE_CHOOSER(dialog)));
  const guint count = files ? g_list_model_get_n_items(files.get()) : 0;
  for (guint i = 0; i < count; ++i) {
    GRef<GFile> file(G_FILE(g_list_model_get_item(files.get(), i)));
    GChars path(g_file_get_path(file.get()));
    if (path) paths.emplace_back(path.get());  // only files with a local path can be uploaded
  }
  panel->owner->finish(panel->id, true, std::move(paths));
}

}  // namespace holmvik::gtk
