/*
 * Shows the desktop's file chooser and turns the user's choice into local paths, passed on through
 * a callback that runs at most once. The GTK version at build time picks one of two paths: an
 * asynchronous dialog whose finish call yields the files, or a native chooser that reports through
 * its response signal. Both end in the same answer step, where no value means dismissed and an
 * empty list means that nothing chosen had a local path. Destroying the picker first cuts the way
 * back to it, so a late result cannot reach a freed object.
 */
#include "panels/FilePicker.h"

#include <utility>

namespace holmvik::gtk {

namespace {
// Only files with a local path can be uploaded.
void appendPath(GFile* file, std::vector<std::string>& paths) {
  if (!file) return;
  // A file without a local path gives null and is dropped: three picks with one such file return
  // two paths.
  if (GChars path{g_file_get_path(file)}) paths.emplace_back(path.get());
}

std::vector<std::string> pathsOf(GListModel* files) {
  std::vector<std::string> paths;
  const guint count = files ? g_list_model_get_n_items(files) : 0;
  for (guint i = 0; i < count; ++i) {
    GRef<GFile> file(G_FILE(g_list_model_get_item(files, i)));
    appendPath(file.get(), paths);
  }
  return paths;
}
}  // namespace

void FilePicker::answer(std::optional<std::vector<std::string>> paths) {
  // The callback is moved out before it runs, because it may destroy this picker; a second call
  // finds it empty and does nothing.
  if (auto done = std::exchange(done_, {})) done(std::move(paths));
}

#if GTK_CHECK_VERSION(4, 10, 0)

namespace {
// The pick's outcome: the chosen paths, or none when the user dismissed it.
std::optional<std::vector<std::string>> picked(GtkFileDialog* dialog, GAsyncResult* result,
                                               bool multiple, bool folders) {
  GError* raw = nullptr;
  std::optional<std::vector<std::string>> paths;
  if (multiple) {
#if GTK_CHECK_VERSION(4, 14, 0)
    GRef<GListModel> files(
        folders ? gtk_file_dialog_select_multiple_folders_finish(dialog, result, &raw)
                : gtk_file_dialog_open_multiple_finish(dialog, result, &raw));
#else
    GRef<GListModel> files(gtk_file_dialog_open_multiple_finish(dialog, result, &raw));
#endif
    if (files) paths = pathsOf(files.get());
  } else {
    GRef<GFile> file(folders ? gtk_file_dialog_select_folder_finish(dialog, result, &raw)
                             : gtk_file_dialog_open_finish(dialog, result, &raw));
    // The list is created before the path is added, so a chosen file with no local path gives an
    // empty list, not a dismissal.
    if (file) appendPath(file.get(), paths.emplace());
  }
  GErrorPtr error(raw);  // dismissed or cancelled: no files
  return paths;
}
}  // namespace

FilePicker::FilePicker(GtkWindow* parent, bool multiple, bool folders, Done done)
    : done_(std::move(done)), dialog_(gtk_file_dialog_new()), cancellable_(g_cancellable_new()) {
  gtk_file_dialog_set_modal(dialog_.get(), TRUE);
#if !GTK_CHECK_VERSION(4, 14, 0)
  // Changed before the lambda copies it, so that the finish call matches the one started: folders
  // with multiple becomes a single-folder pick at both ends.
  if (folders) multiple = false;  // GTK picks one folder only before 4.14
#endif
  GtkFileDialog* dialog = dialog_.get();
  GCancellable* cancellable = cancellable_.get();
  // The pending call ends on a later turn of the main loop also after the picker
  // went; its cancellable then says so, and `this` is not touched.
  gpointer data = asyncData([this, multiple, folders, cancelled = retain(cancellable)](
                                GObject* source, GAsyncResult* result) {
    // Finished even after a cancel, so that the result or error is collected and released.
    auto paths = picked(GTK_FILE_DIALOG(source), result, multiple, folders);
    if (!g_cancellable_is_cancelled(cancelled.get())) answer(std::move(paths));
  });
  if (folders && multiple) {
#if GTK_CHECK_VERSION(4, 14, 0)
    gtk_file_dialog_select_multiple_folders(dialog, parent, cancellable, &asyncTrampoline, data);
#endif
  } else if (folders) {
    gtk_file_dialog_select_folder(dialog, parent, cancellable, &asyncTrampoline, data);
  } else if (multiple) {
    gtk_file_dialog_open_multiple(dialog, parent, cancellable, &asyncTrampoline, data);
  } else {
    gtk_file_dialog_open(dialog, parent, cancellable, &asyncTrampoline, data);
  }
}

FilePicker::~FilePicker() {
  g_cancellable_cancel(cancellable_.get());
}

#else

FilePicker::FilePicker(GtkWindow* parent, bool multiple, bool folders, Done done)
    : done_(std::move(done)) {
  // A GTK chooser picks either files or folders.
  const auto action =
      folders ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN;
  chooser_.reset(gtk_file_chooser_native_new(nullptr, parent, action, nullptr, nullptr));
  gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(chooser_.get()), multiple);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser_.get()), TRUE);
  response_ = SignalConnection::make<&FilePicker::onResponse>(chooser_.get(), "response", this);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser_.get()));
}

FilePicker::~FilePicker() {
  // Disconnected first, so that taking the chooser down cannot send an answer.
  response_.disconnect();
  gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(chooser_.get()));
}

void FilePicker::onResponse(GtkNativeDialog* chooser, int response) {
  // Nothing may touch the members after the answer below, which can destroy the picker.
  response_.disconnect();
  if (response != GTK_RESPONSE_ACCEPT) {
    answer(std::nullopt);
    return;
  }
  GRef<GListModel> files(gtk_file_chooser_get_files(GTK_FILE_CHOOSER(chooser)));
  answer(pathsOf(files.get()));
}

#endif

}  // namespace holmvik::gtk
