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
  // The page's text, whole: what a screen reader reads as the panel's message.
  // The text is drawn in the extra child, cut into pieces that lay out fast.
  void setMessage(const std::string& text);
  void present(Answer answer);

  // The panel's own window, once presented.
  GtkWindow* window() const;

 private:
  void onResponse(GObject* dialog, const char* response);
  void onToplevelsChanged(GListModel* toplevels, guint position, guint removed, guint added);
  // Makes the panel's window belong to the parent, before it is shown: a window
  // manager places a window when it maps it.
  void belongToParent(GtkWindow* own);
  void describe(GtkWidget* widget) const;
  void letWindowSeeKeys();

  GtkWindow* parent_ = nullptr;
  GRef<GtkWidget> dialog_;
  SignalConnection response_;
  SignalConnection toplevels_;  // only while presenting
  Answer answer_;
  std::string message_;
  bool answered_ = false;
};

}  // namespace holmvik::gtk
