#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <string>

#include "support/ObjectRef.h"
#include "support/SignalConnection.h"

namespace holmvik::gtk {

// Shows, while the followed web view captures the camera, the microphone or
// the screen, a button with one icon per device in use (the engine's capture
// states, muted counting as in use); one click stops every capture of that
// page (the page's tracks end). Hidden while nothing is captured. It never
// grants anything: what a page may capture stays the app's decision. Main
// thread only.
class CaptureIndicator {
 public:
  // Texts in the user's language, read from the environment as the app does.
  CaptureIndicator();
  explicit CaptureIndicator(const std::string& language);
  ~CaptureIndicator();
  CaptureIndicator(const CaptureIndicator&) = delete;
  CaptureIndicator& operator=(const CaptureIndicator&) = delete;

  // The button, named "capture-indicator", to pack where the window has room.
  GtkWidget* widget() const { return button_.get(); }

  // Follows this web view from now on (none: follows nothing). The view is
  // held weakly: a page the app drops is not kept alive by its indicator.
  void follow(WebKitWebView* view);
  // Stops every capture of the followed page, as the click does.
  void stop();

 private:
  void onStateChanged(GObject* view, GParamSpec* spec);
  void onClicked(GtkButton* button);
  void refresh();

  std::string language_;
  GRef<GtkWidget> button_;
  GtkWidget* camera_ = nullptr;  // owned by the button
  GtkWidget* microphone_ = nullptr;
  GtkWidget* screen_ = nullptr;
  GWeakRef view_{};
  SignalConnection cameraChanged_;
  SignalConnection microphoneChanged_;
  SignalConnection screenChanged_;
  SignalConnection clicked_;
};

}  // namespace holmvik::gtk
