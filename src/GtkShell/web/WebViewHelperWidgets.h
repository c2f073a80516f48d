#pragma once

#include <webkit/webkit.h>

#include "support/SignalConnection.h"

namespace holmvik::gtk {

// Keeps the web engine's own helper widget inside a web view out of the
// accessibility tree and out of the focus chain. The engine parents a text view into every web view
// only to turn key presses into editing commands through the toolkit's key bindings: it is never
// given a size, never focused, and holds no text. Newer GTK lists it beside the page as a nameless
// editable text, where a screen reader's object navigation would stop. It is hidden each time the
// view is shown: GTK drops what was set on it before the view had a window. Main thread only.
class WebViewHelperWidgets {
 public:
  explicit WebViewHelperWidgets(WebKitWebView* view);
  WebViewHelperWidgets(const WebViewHelperWidgets&) = delete;
  WebViewHelperWidgets& operator=(const WebViewHelperWidgets&) = delete;

 private:
  void onMap(GtkWidget* view);

  SignalConnection mapped_;
};

}  // namespace holmvik::gtk
