#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "MacCore/Texts.h"
#include "support/ObjectRef.h"
#include "support/SignalConnection.h"
#include "web/DownloadList.h"

namespace holmvik::platform {
class Workspace;
}

namespace holmvik::gtk {

// The header bar's downloads button: hidden until this run's first download,
// then a popover that lists each one with its name, its progress and how it
// ended, and offers Open (or Copy Path when no application opens its kind of
// file) and Show in Folder. Nothing here asks a question: what cannot be done
// is said in a toast. Main thread only.
class DownloadsButton {
 public:
  using Toast = std::function<void(const std::string& text)>;

  // `toast` shows a message; `announce` tells screen readers of a download that
  // ended, which the button's list shows silently.
  DownloadsButton(platform::Workspace& workspace, const Texts& texts, Toast toast, Toast announce);
  ~DownloadsButton();
  DownloadsButton(const DownloadsButton&) = delete;
  DownloadsButton& operator=(const DownloadsButton&) = delete;

  GtkWidget* widget() const { return button_.get(); }

 private:
  class Row;

  void onChange(const DownloadList::Entry& entry, DownloadList::Change change);
  void updateButton();
  void open(const std::string& path);
  void show(const std::string& path);
  void copy(const std::string& path);

  platform::Workspace& workspace_;
  const Texts& texts_;
  Toast toast_;
  Toast announce_;
  GRef<GtkWidget> button_;
  GtkWidget* list_ = nullptr;  // owned by the popover
  std::map<std::uint64_t, std::unique_ptr<Row>> rows_;
  int observer_ = 0;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace holmvik::gtk
