#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <vector>

#include "Platform/Window.h"
#include "support/ObjectRef.h"
#include "support/SignalConnection.h"

namespace holmvik::gtk {

// A bar over the page while the engine finds that the page does not answer
// (a script in an endless loop): it says so, and offers to wait or to load the
// page again in a new process. Nothing modal: the window and the app stay in
// the user's hands. Main thread only.
class PageNotAnswering {
 public:
  PageNotAnswering(WebKitWebView* view, const platform::FindBarTexts& texts);
  PageNotAnswering(const PageNotAnswering&) = delete;
  PageNotAnswering& operator=(const PageNotAnswering&) = delete;

  GtkWidget* widget() const { return revealer_.get(); }

 private:
  void onWaitClicked(GtkButton*);
  void onReloadClicked(GtkButton*);
  void onResponsive(WebKitWebView* view, GParamSpec*);
  void update();
  void reloadPage();

  GRef<WebKitWebView> view_;
  GRef<GtkWidget> revealer_;
  // "Wait" hides the bar until the page has answered again.
  bool waiting_ = false;
  std::vector<SignalConnection> signals_;
};

}  // namespace holmvik::gtk
