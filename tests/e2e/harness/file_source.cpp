// A file source for end-to-end tests, as a file manager is one: a small GTK
// window whose whole area can be dragged, carrying the files named on the
// command line (a GdkFileList, which GTK offers as text/uri-list and as the
// portal's file transfer).
//
//   e2e_file_source FILE...
//
// Prints "ready" once its window is on screen.
#include <gtk/gtk.h>

#include <cstdio>
#include <memory>

namespace {

struct Source {
  GSList* files = nullptr;  // GFile, owned
};

GdkContentProvider* onPrepare(GtkDragSource*, double, double, gpointer data) {
  auto* source = static_cast<Source*>(data);
  return gdk_content_provider_new_typed(GDK_TYPE_FILE_LIST, source->files);
}

void onMapped(GtkWidget*, gpointer) {
  std::printf("ready\n");
  std::fflush(stdout);
}

void onActivate(GtkApplication* application, gpointer data) {
  GtkWidget* window = gtk_application_window_new(application);
  gtk_window_set_title(GTK_WINDOW(window), "File source");
  gtk_window_set_default_size(GTK_WINDOW(window), 220, 120);
  GtkWidget* label = gtk_label_new("Drag these files");
  gtk_widget_set_hexpand(label, TRUE);
  gtk_widget_set_vexpand(label, TRUE);
  GtkDragSource* drag = gtk_drag_source_new();
  gtk_drag_source_set_actions(drag, GDK_ACTION_COPY);
  g_signal_connect(drag, "prepare", G_CALLBACK(onPrepare), data);
  gtk_widget_add_controller(label, GTK_EVENT_CONTROLLER(drag));
  gtk_window_set_child(GTK_WINDOW(window), label);
  g_signal_connect(window, "map", G_CALLBACK(onMapped), nullptr);
  gtk_window_present(GTK_WINDOW(window));
}

}  // namespace

int main(int argc, char** argv) {
  Source source;
  for (int i = argc - 1; i >= 1; --i)
    source.files = g_slist_prepend(source.files, g_file_new_for_path(argv[i]));
  const std::unique_ptr<GtkApplication, decltype(&g_object_unref)> application(
      gtk_application_new("com.holmvik.e2e.FileSource", G_APPLICATION_NON_UNIQUE), &g_object_unref);
  g_signal_connect(application.get(), "activate", G_CALLBACK(onActivate), &source);
  char* args[] = {argv[0], nullptr};
  const int status = g_application_run(G_APPLICATION(application.get()), 1, args);
  g_slist_free_full(source.files, g_object_unref);
  return status;
}
