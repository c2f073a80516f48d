/*
 * Shows the desktop's file chooser and hands the picked local paths to a one-shot callback. GTK
 * 4.10 and later use GtkFileDialog's asynchronous calls, older GTK the response signal of
 * GtkFileChooserNative; both are started by the constructor. GTK later calls a static function
 * with the panel as its data, which collects the paths and ends in answer. As the callback may
 * destroy the panel, answer is the last step there.
 */
#include "GtkOpenPanel.h"

#include <utility>

namespace holmvik::gtk {

namespace {
// Only files with a local path can be uploaded.
void appendPath(GFile* file, std::vector<std::string>& paths) {
  // g_file_get_path gives null for a file without a local path, and such a file is skipped. A
  // choice of only such files therefore answers an empty list, which differs from the nullopt of a
  // cancel.
  GChars path(file ? g_file_get_path(file) : nullptr);
  if (path) paths.emplace_back(path.get());
}
}  // namespace

// Moves the callback out before calling it, so a second or nested answer finds done_ empty and
// returns. The local copy also keeps the callable alive while it runs, even when it destroys this
// panel.
void GtkOpenPanel::answer(std::optional<std::vector<std::string>> paths) {
  if (!done_) return;
  Done done = std::exchange(done_, nullptr);
  done(std::move(paths));  // may destroy this panel: nothing after it
}

#if GTK_CHECK_VERSION(4, 10, 0)

GtkOpenPanel::GtkOpenPanel(GtkWindow* parent, bool multiple, bool folders, Done done)
    : multiple_(multiple),
      folders_(folders),
      dialog_(gtk_file_dialog_new()),
      cancellable_(g_cancellable_new()),
      done_(std::move(done)) {
  gtk_file_dialog_set_modal(dialog_.get(), TRUE);
  // The call answers once, also after a cancel; the token tells it whether this
  // panel is still there.
  std::weak_ptr<void> alive = liveness_.token();
  // asyncTrampoline frees this handler after it ran, so exactly one of the calls below may take
  // data.
  gpointer data = asyncData([this, alive](GObject* source, GAsyncResult* result) {
    if (alive.expired()) return;
    onChosen(source, result, this);
  });
  GtkFileDialog* dialog = dialog_.get();
  GCancellable* cancel = cancellable_.get();
  if (folders && multiple) {
#if GTK_CHECK_VERSION(4, 14, 0)
    gtk_file_dialog_select_multiple_folders(dialog, parent, cancel, asyncTrampoline, data);
#else
    // onChosen picks its finish function by this flag, so it must match the call started here: on
    // GTK 4.12, a request for several folders ends in select_folder_finish and gives one path at
    // most.
    multiple_ = false;  // this GTK picks one folder at a time
    gtk_file_dialog_select_folder(dialog, parent, cancel, asyncTrampoline, data);
#endif
  } else if (folders) {
    gtk_file_dialog_select_folder(dialog, parent, cancel, asyncTrampoline, data);
  } else if (multiple) {
    gtk_file_dialog_open_multiple(dialog, parent, cancel, asyncTrampoline, data);
  } else {
    gtk_file_dialog_open(dialog, parent, cancel, asyncTrampoline, data);
  }
}

GtkOpenPanel::~GtkOpenPanel() {
  // Closes a chooser that is still up; the pending call then still finishes, which frees its
  // handler.
  g_cancellable_cancel(cancellable_.get());
}

void GtkOpenPanel::onChosen(GObject* source, GAsyncResult* result, gpointer data) {
  auto* self = static_cast<GtkOpenPanel*>(data);
  GtkFileDialog* dialog = GTK_FILE_DIALOG(source);
  GError* raw = nullptr;
  std::optional<std::vector<std::string>> paths;
  if (self->multiple_) {
#if GTK_CHECK_VERSION(4, 14, 0)
    GRef<GListModel> files(
        self->folders_ ? gtk_file_dialog_select_multiple_folders_finish(dialog, result, &raw)
                       : gtk_file_dialog_open_multiple_finish(dialog, result, &raw));
#else
    GRef<GListModel> files(gtk_file_dialog_open_multiple_finish(dialog, result, &raw));
#endif
    // A null list means dismissed, cancelled or failed; paths then stays nullopt.
    if (files) {
      paths.emplace();
      for (guint i = 0; i < g_list_model_get_n_items(files.get()); ++i) {
        // g_list_model_get_item returns a reference the caller owns, which GRef takes over.
        GRef<GFile> file(G_FILE(g_list_model_get_item(files.get(), i)));
        appendPath(file.get(), *paths);
      }
    }
  } else {
    GRef<GFile> file(self->folders_ ? gtk_file_dialog_select_folder_finish(dialog, result, &raw)
                                    : gtk_file_dialog_open_finish(dialog, result, &raw));
    if (file) {
      paths.emplace();
      appendPath(file.get(), *paths);
    }
  }
  GErrorPtr error(raw);  // dismissed or cancelled: no paths
  self->answer(std::move(paths));
}

#else

GtkOpenPanel::GtkOpenPanel(GtkWindow* parent, bool multiple, bool folders, Done done)
    : done_(std::move(done)) {
  // A GTK chooser picks either files or folders: a folder upload picks folders.
  const auto action =
      folders ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN;
  chooser_.reset(gtk_file_chooser_native_new(nullptr, parent, action, nullptr, nullptr));
  gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(chooser_.get()), multiple);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser_.get()), TRUE);
  g_signal_connect(chooser_.get(), "response", G_CALLBACK(&GtkOpenPanel::onResponse), this);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser_.get()));
}

GtkOpenPanel::~GtkOpenPanel() {
  // The handler holds a bare pointer to this panel, so it goes before the dialog is destroyed.
  g_signal_handlers_disconnect_by_data(chooser_.get(), this);
  gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(chooser_.get()));
}

void GtkOpenPanel::onResponse(GtkNativeDialog* dialog, int response, gpointer data) {
  auto* self = static_cast<GtkOpenPanel*>(data);
  // Whatever is not an accept, such as Escape or closing the dialog, counts as a cancel.
  if (response != GTK_RESPONSE_ACCEPT) {
    self->answer(std::nullopt);
    return;
  }
  std::vector<std::string> paths;
  GRef<GListModel> files(gtk_file_chooser_get_files(GTK_FILE_CHOOSER(dialog)));
  const guint count = files ? g_list_model_get_n_items(files.get()) : 0;
  for (guint i = 0; i < count; ++i) {
    GRef<GFile> file(G_FILE(g_list_model_get_item(files.get(), i)));
    appendPath(file.get(), paths);
  }
  self->answer(std::move(paths));
}

#endif

}  // namespace holmvik::gtk
