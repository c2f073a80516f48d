#pragma once

#include <gtk/gtk.h>

#include <cstddef>
#include <optional>
#include <string>

#include "GtkObjectRef.h"
#include "Platform/Window.h"

namespace holmvik::gtk {

// A bar along the top of the main window for messages that ask nothing (a
// download that failed), each with an optional button: one line per message, newest last, until the
// user closes the bar. It never takes the keyboard focus from the page. Main thread.
class GtkNoticeBar {
 public:
  // `closeLabel` names the close button for screen readers and its tooltip.
  explicit GtkNoticeBar(const std::string& closeLabel);
  GtkNoticeBar(const GtkNoticeBar&) = delete;
  GtkNoticeBar& operator=(const GtkNoticeBar&) = delete;

  GtkWidget* widget() const { return revealer_.get(); }
  // With an action, a button named "notice-action" follows the text.
  void add(const std::string& text, platform::LayoutDirection direction,
           std::optional<platform::NoticeAction> action = std::nullopt);
  void close();
  std::size_t lines() const { return lines_; }

 private:
  GRef<GtkWidget> revealer_;
  GtkWidget* list_ = nullptr;  // owned by revealer_
  std::size_t lines_ = 0;
};

}  // namespace holmvik::gtk
