#pragma once

#include <gtk/gtk.h>

#include <optional>
#include <string>
#include <vector>

#include "GtkObjectRef.h"
#include "Platform/Completion.h"

namespace holmvik::gtk {

// The desktop's file chooser for a page's upload: files, or folders for a folder
// upload, one or several. Shown at once, modal to `parent`. Answers the chosen
// local paths, or none when the user cancels; at most once, never after the
// panel is destroyed (destroying it closes the chooser).
class GtkOpenPanel {
 public:
  using Done = platform::UniqueFunction<void(std::optional<std::vector<std::string>>)>;

  GtkOpenPanel(GtkWindow* parent, bool multiple, bool folders, Done done);
  ~GtkOpenPanel();

  GtkOpenPanel(const GtkOpenPanel&) = delete;
  GtkOpenPanel& operator=(const GtkOpenPanel&) = delete;

 private:
  void answer(std::optional<std::vector<std::string>> paths);

#if GTK_CHECK_VERSION(4, 10, 0)
  static void onChosen(GObject* source, GAsyncResult* result, gpointer data);
  bool multiple_ = false;
  bool folders_ = false;
  GRef<GtkFileDialog> dialog_;
  GRef<GCancellable> cancellable_;
  Liveness liveness_;
#else
  static void onResponse(GtkNativeDialog* dialog, int response, gpointer data);
  GRef<GtkFileChooserNative> chooser_;
#endif
  Done done_;
};

}  // namespace holmvik::gtk
