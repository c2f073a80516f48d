/*
 * Mirrors the capture states of one web view in a button and ends the captures on a click.
 * follow() moves three notify connections to a new view, and each notification leads to refresh(),
 * which reads all three states anew instead of tracking changes. The view sits in a weak
 * reference, so stop() and refresh() first obtain a strong one and cope with getting none.
 */
#include "window/CaptureIndicator.h"

#include <cstdlib>
#include <string>

#include "MacCore/Texts.h"
#include "MacCore/Wording.h"

namespace holmvik::gtk {
namespace {

using Key = Text;

std::string environmentLanguage() {
  return Wording(
             preferredLanguagesFromEnvironment([](const char* name) { return std::getenv(name); }))
      .language();
}

// Compares with NONE rather than with ACTIVE, so a muted device still counts.
bool inUse(WebKitMediaCaptureState state) {
  return state != WEBKIT_MEDIA_CAPTURE_STATE_NONE;
}

// The icon starts hidden; refresh() shows it when its device is in use.
GtkWidget* deviceIcon(GtkWidget* box, const char* iconName) {
  GtkWidget* icon = gtk_image_new_from_icon_name(iconName);
  gtk_widget_set_visible(icon, FALSE);
  gtk_box_append(GTK_BOX(box), icon);
  return icon;
}

}  // namespace

CaptureIndicator::CaptureIndicator() : CaptureIndicator(environmentLanguage()) {}

CaptureIndicator::CaptureIndicator(const std::string& language)
    : language_(language), button_(retain(gtk_button_new())) {
  // The weak reference has to be initialised before any get or set on it. The button stays hidden
  // until follow() brings a view.
  g_weak_ref_init(&view_, nullptr);
  GtkWidget* button = button_.get();
  gtk_widget_set_name(button, "capture-indicator");
  gtk_widget_add_css_class(button, "flat");
  gtk_widget_add_css_class(button, "error");
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 4);
  camera_ = deviceIcon(box, "camera-web-symbolic");
  microphone_ = deviceIcon(box, "audio-input-microphone-symbolic");
  screen_ = deviceIcon(box, "video-display-symbolic");
  gtk_button_set_child(GTK_BUTTON(button), box);
  gtk_widget_set_visible(button, FALSE);
  clicked_ = SignalConnection::make<&CaptureIndicator::onClicked>(button, "clicked", this);
}

CaptureIndicator::~CaptureIndicator() {
  // Must precede the clear below: follow() still sets the weak reference, and the refresh() it
  // ends with reads it.
  follow(nullptr);
  g_weak_ref_clear(&view_);
  // A parent that still holds the button keeps it; a click then reaches no one.
  clicked_.disconnect();
}

void CaptureIndicator::follow(WebKitWebView* view) {
  // The old view may live on; without this its notifications would keep arriving here.
  cameraChanged_.disconnect();
  microphoneChanged_.disconnect();
  screenChanged_.disconnect();
  g_weak_ref_set(&view_, view);
  if (view) {
    using Self = CaptureIndicator;
    cameraChanged_ =
        SignalConnection::make<&Self::onStateChanged>(view, "notify::camera-capture-state", this);
    microphoneChanged_ = SignalConnection::make<&Self::onStateChanged>(
        view, "notify::microphone-capture-state", this);
    screenChanged_ =
        SignalConnection::make<&Self::onStateChanged>(view, "notify::display-capture-state", this);
  }
  // A view may already be capturing when it is followed, and no notification would come for that.
  // With no view this hides the button.
  refresh();
}

void CaptureIndicator::onStateChanged(GObject*, GParamSpec*) {
  refresh();
}

void CaptureIndicator::onClicked(GtkButton*) {
  stop();
}

void CaptureIndicator::stop() {
  // Holds the view for the whole method, so it cannot go away between the calls that change its
  // states.
  GRef<WebKitWebView> view(static_cast<WebKitWebView*>(g_weak_ref_get(&view_)));
  if (!view) return;
  // Once none, the engine ends the page's tracks; the page may ask again later.
  if (inUse(webkit_web_view_get_camera_capture_state(view.get()))) {
    webkit_web_view_set_camera_capture_state(view.get(), WEBKIT_MEDIA_CAPTURE_STATE_NONE);
  }
  if (inUse(webkit_web_view_get_microphone_capture_state(view.get()))) {
    webkit_web_view_set_microphone_capture_state(view.get(), WEBKIT_MEDIA_CAPTURE_STATE_NONE);
  }
  if (inUse(webkit_web_view_get_display_capture_state(view.get()))) {
    webkit_web_view_set_display_capture_state(view.get(), WEBKIT_MEDIA_CAPTURE_STATE_NONE);
  }
  // Updates the button right away; a state that changes later arrives through its notification.
  refresh();
}

void CaptureIndicator::refresh() {
  GRef<WebKitWebView> view(static_cast<WebKitWebView*>(g_weak_ref_get(&view_)));
  // Without a view the check stops at `view`, so all three flags are false and the button is
  // hidden.
  const bool camera = view && inUse(webkit_web_view_get_camera_capture_state(view.get()));
  const bool microphone = view && inUse(webkit_web_view_get_microphone_capture_state(view.get()));
  const bool screen = view && inUse(webkit_web_view_get_display_capture_state(view.get()));
  gtk_widget_set_visible(camera_, camera);
  gtk_widget_set_visible(microphone_, microphone);
  gtk_widget_set_visible(screen_, screen);
  gtk_widget_set_visible(button_.get(), camera || microphone || screen);

  const Texts texts(language_);
  std::string tip;
  // Puts a line break between entries, not before the first. With camera and screen in use the tip
  // has three lines: camera, screen, and the hint to click.
  const auto line = [&tip](const std::string& text) {
    if (!tip.empty()) tip += '\n';
    tip += text;
  };
  if (camera) line(texts(Key::cameraInUse));
  if (microphone) line(texts(Key::microphoneInUse));
  if (screen) line(texts(Key::screenInUse));
  line(texts(Key::clickToStop));
  gtk_widget_set_tooltip_text(button_.get(), tip.c_str());
  // The button holds icons without text, so a screen reader gets the tooltip's wording as its
  // name.
  gtk_accessible_update_property(GTK_ACCESSIBLE(button_.get()), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                 tip.c_str(), -1);
}

}  // namespace holmvik::gtk
