/*
 * Collects the window-related part of the "state" answer. Null defaults come first and the
 * downloads, which need no window, second, so that an early return without a main window still
 * carries every key.
 */
#include "TestProbeWindow.h"

#include "Platform.h"
#include "support/Adwaita.h"
#include "web/DownloadList.h"
#include "window/MainWindow.h"
#include "window/WebChrome.h"

namespace holmvik::gtk {

nlohmann::json windowProbeState(const Platform& platform) {
  nlohmann::json answer = {
      {"toast", nullptr}, {"banner", nullptr}, {"dark", adwaitaIsDark()}, {"printFile", nullptr}};
  nlohmann::json downloads = nlohmann::json::array();
  for (const auto& entry : DownloadList::shared().entries()) {
    const char* state = entry.state == DownloadList::State::running ? "running"
                        : entry.state == DownloadList::State::saved ? "saved"
                                                                    : "failed";
    downloads.push_back({{"name", entry.name}, {"path", entry.path}, {"state", state}});
  }
  answer["downloads"] = downloads;
  const auto window = platform.mainWindow();
  if (!window) return answer;
  // An empty text means there is none, and the key keeps its null.
  if (const std::string toast = window->lastNotice(); !toast.empty()) answer["toast"] = toast;
  if (const std::string banner = window->bannerText(); !banner.empty()) answer["banner"] = banner;
  if (WebChrome* chrome = window->webChrome()) {
    // Takes over the reference the call returns, so the settings are released at the end of this
    // block. Without an output URI, "printFile" stays null.
    auto settings = GRef<GtkPrintSettings>::adopt(chrome->proposedPrintSettings());
    if (const char* uri = gtk_print_settings_get(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_URI)) {
      answer["printFile"] = uri;
    }
  }
  return answer;
}

}  // namespace holmvik::gtk
