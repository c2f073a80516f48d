#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>

#include "Platform/Window.h"
#include "support/ObjectRef.h"
#include "support/SignalConnection.h"

namespace holmvik::gtk {

// A state that lasts, in a bar above the page: its whole text (wrapped, never cut
// as a toast's is) and at most one button. libadwaita's AdwBanner from 1.3 on;
// before that (Debian 12's 1.2) a revealer of our own drawn like it. Named
// "banner", its button "banner-action". Main thread only.
class Banner {
 public:
  Banner();
  ~Banner();
  Banner(const Banner&) = delete;
  Banner& operator=(const Banner&) = delete;

  GtkWidget* widget() const { return widget_.get(); }

  // Shows the text, replacing any before it; the button runs the action and then
  // takes the bar away.
  void show(const std::string& text, std::optional<platform::NoticeAction> action);
  void hide();
  // The text while the bar shows; empty when it does not.
  const std::string& text() const { return text_; }

 private:
  void onButton(GtkWidget* source);

  GRef<GtkWidget> widget_;
  GtkWidget* label_ = nullptr;   // the bar of our own: its text
  GtkWidget* button_ = nullptr;  // and its button
  std::function<void()> action_;
  std::string text_;
  SignalConnection clicked_;
};

}  // namespace holmvik::gtk
