/*
 * Gathers the parts of the probe's state that lie outside the screen and page. Each key is in
 * every answer: toast and printFile start as null and are filled only if the main window has
 * something to report.
 */
#include "TestProbeWindow.h"

#include "GtkAdwaita.h"
#include "GtkDownloadList.h"
#include "GtkMainWindow.h"
#include "GtkPlatform.h"
#include "GtkWebChrome.h"

namespace holmvik::gtk {

nlohmann::json windowProbeState(const GtkPlatform& platform) {
  nlohmann::json answer = {{"toast", nullptr}, {"dark", adwaitaIsDark()}, {"printFile", nullptr}};
  nlohmann::json downloads = nlohmann::json::array();
  for (const auto& entry : GtkDownloadList::shared().entries()) {
    const char* state = entry.state == GtkDownloadList::State::running ? "running"
                        : entry.state == GtkDownloadList::State::saved ? "saved"
                                                                       : "failed";
    downloads.push_back({{"name", entry.name}, {"path", entry.path}, {"state", state}});
  }
  answer["downloads"] = downloads;
  const auto window = platform.mainWindow();
  // The colour scheme and downloads need no window, so they are already in the answer.
  if (!window) return answer;
  if (const std::string toast = window->lastNotice(); !toast.empty()) answer["toast"] = toast;
  if (GtkWebChrome* chrome = window->webChrome()) {
    auto settings = GRef<GtkPrintSettings>::adopt(chrome->proposedPrintSettings());
    if (const char* uri = gtk_print_settings_get(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_URI)) {
      // The address belongs to the settings, so it is copied while they are still held.
      answer["printFile"] = uri;
    }
  }
  return answer;
}

}  // namespace holmvik::gtk
