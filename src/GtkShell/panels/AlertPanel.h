#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>

#include "support/ObjectRef.h"
#include "support/SignalConnection.h"

namespace holmvik::gtk {

// A message panel as libadwaita draws it, in a window of its own: AdwAlertDialog
// where the library has it (1.6 and later, which deprecate the older one),
// AdwMessageDialog before. The only place that knows which; both follow the
// desktop's dark style.
//
// The panel's window is transient for the parent but not modal: a modal window
// would take the whole app's input, menus and Quit included. Escape and the
// window's close button answer the close response.
class AlertPanel {
 public:
  // Called once with the id of the response the user chose.
  using Answer = std::function<void(const std::string& response)>;

  AlertPanel(GtkWindow* parent, const std::string& heading);
  ~AlertPanel();  // takes the panel down when it is still up; no answer then

  AlertPanel(const AlertPanel&) = delete;
  AlertPanel& operator=(const AlertPanel&) = delete;

  // Buttons in the order added, the last one rightmost.
  void addResponse(const char* id, const char* label);
  void setDefaultResponse(const char* id);
  void setCloseResponse(const char* id);
  // Shown below the heading: the page's text, a prompt's field, the offer to stop
  // the page's panels.
  void setExtraChild(GtkWidget* child);
  void present(Answer answer);

  // The panel's own window, once presented.
  GtkWindow* window() const;

 private:
  void onResponse(GObject* dialog, const char* response);
  void letWindowSeeKeys();

  GtkWindow* parent_ = nullptr;
  GRef<GtkWidget> dialog_;
  SignalConnection response_;
  Answer answer_;
  bool answered_ = false;
};

}  // namespace holmvik::gtk
