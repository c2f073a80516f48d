#pragma once

#include <adwaita.h>

#include <functional>
#include <optional>
#include <string>

#include "Platform/Window.h"
#include "support/ObjectRef.h"
#include "support/SignalConnection.h"

namespace holmvik::gtk {

// The window's messages that ask nothing (a download that failed, a link no
// application opens): toasts over the content, which never block the page and
// never take the keyboard focus. A new message replaces the one on screen. One
// with an action carries a button, named "notice-action", and stays until it is
// closed or replaced. Main thread only.
class Toasts {
 public:
  Toasts();
  ~Toasts();
  Toasts(const Toasts&) = delete;
  Toasts& operator=(const Toasts&) = delete;

  // The overlay; its child is the window's content.
  GtkWidget* widget() const { return overlay_.get(); }
  void setChild(GtkWidget* child);

  void show(const std::string& text, std::optional<platform::NoticeAction> action = std::nullopt);
  // Takes the message on screen away.
  void clear();
  // The latest message, also once it has gone.
  const std::string& lastText() const { return lastText_; }

 private:
  void onButtonClicked(AdwToast* toast);
  void onDismissed(AdwToast* toast);
  void nameButton(GtkWidget* widget, const std::string& label);

  GRef<GtkWidget> overlay_;
  GRef<AdwToast> current_;
  std::function<void()> action_;
  SignalConnection clicked_;
  SignalConnection dismissed_;
  std::string lastText_;
};

}  // namespace holmvik::gtk
