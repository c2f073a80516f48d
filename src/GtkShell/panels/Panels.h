#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "Platform/Panels.h"
#include "ShellCore/ModalRegistry.h"
#include "support/ObjectRef.h"

namespace holmvik::gtk {

// Page panels: libadwaita's message panel for alert, confirm and prompt
// (AlertPanel: transient for the main window, whose content takes no input
// meanwhile; the company's name as the heading, the page's text below), the
// desktop's file chooser for the open panel (FilePicker). Escape and the
// window's close button count as "Cancel".
class Panels final : public platform::Panels {
 public:
  // `parent`: the window panels belong to; `pageArea`: the part of it a panel
  // blocks (the page or the start screen), never its header bar.
  Panels(std::function<GtkWindow*()> parent, std::function<GtkWidget*()> pageArea,
         shell::ModalRegistry& modals);
  ~Panels() override;

  // The language of the buttons' labels ("en", "de", "fr" or "ar"; others get English).
  void setLanguage(std::string language) { language_ = std::move(language); }

  Panels(const Panels&) = delete;
  Panels& operator=(const Panels&) = delete;

  using platform::Panels::alert;
  void alert(const std::string& messageText, const std::string& informativeText,
             platform::Completion<void()> done,
             std::optional<platform::PanelCheckbox> checkbox) override;
  void confirm(const std::string& messageText, const std::string& informativeText,
               platform::Completion<void(bool)> done,
               std::optional<platform::PanelCheckbox> checkbox) override;
  void prompt(const std::string& messageText, const std::string& informativeText,
              const std::string& defaultText,
              platform::Completion<void(std::optional<std::string>)> done,
              std::optional<platform::PanelCheckbox> checkbox) override;
  void openPanel(bool allowsMultipleSelection, bool canChooseDirectories,
                 platform::Completion<void(std::optional<std::vector<std::string>>)> done) override;
  void cancelAll() override;

 private:
  struct Panel;
  using Finish = platform::UniqueFunction<void(bool ok, const std::string& text,
                                               std::optional<std::vector<std::string>> files)>;

  void run(const std::string& messageText, const std::string& informativeText, GtkWidget* entry,
           bool withCancel, std::optional<platform::PanelCheckbox> checkbox, Finish finish);
  void blockContent();
  void unblockContentIfDone();
  void finish(std::uint64_t id, bool ok, std::optional<std::vector<std::string>> files);

  std::function<GtkWindow*()> parent_;
  std::function<GtkWidget*()> pageArea_;
  shell::ModalRegistry& modals_;
  std::string language_ = "en";
  std::map<std::uint64_t, std::unique_ptr<Panel>> open_;
  GRef<GtkWidget> blocked_;  // the window's page area, while a panel is up
  GRef<GtkWidget> focusBefore_;
};

}  // namespace holmvik::gtk
