#pragma once

#include <gtk/gtk.h>

#include <optional>
#include <string>
#include <vector>

#include "support/ObjectRef.h"
#include "support/SignalConnection.h"

namespace holmvik::gtk {

// The desktop's file chooser for an upload: GtkFileDialog where GTK has it (4.10
// and later, which deprecate the older one), GtkFileChooserNative before. The
// only place that knows which. Both go through the desktop's file chooser portal
// when there is one. Modal for the window: the page waits for the answer.
class FilePicker {
 public:
  // The chosen files' local paths, or nothing when the user cancelled.
  using Done = UniqueFunction<void(std::optional<std::vector<std::string>>)>;

  // Shows the chooser at once. Folders when the page asks for directories.
  FilePicker(GtkWindow* parent, bool multiple, bool folders, Done done);
  ~FilePicker();  // takes the chooser down when it is still up; no answer then

  FilePicker(const FilePicker&) = delete;
  FilePicker& operator=(const FilePicker&) = delete;

 private:
  void answer(std::optional<std::vector<std::string>> paths);

  Done done_;
#if GTK_CHECK_VERSION(4, 10, 0)
  GRef<GtkFileDialog> dialog_;
  GRef<GCancellable> cancellable_;  // cancelled only when the picker goes
#else
  void onResponse(GtkNativeDialog* chooser, int response);
  GRef<GtkFileChooserNative> chooser_;
  SignalConnection response_;
#endif
};

}  // namespace holmvik::gtk
