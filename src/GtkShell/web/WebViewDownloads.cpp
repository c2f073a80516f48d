// Links with a download attribute. The engine keeps one pending navigation per
// frame: a download that waited as a navigation for its answer was dropped by
// the page's next click, so a page starting many downloads at once kept one.
// Such a link's navigation is given up at once and, when the delegate answers
// "download", the web view fetches the address as a download of its own.

#include <utility>

#include "web/Download.h"
#include "web/WebView.h"

namespace holmvik::gtk {

void WebView::downloadLink(platform::NavigationAction navigation, std::string name) {
  auto delegate = delegate_.lock();
  if (!delegate || !navigation.url) return;
  std::weak_ptr<WebView> weak = weak_from_this();
  auto url = *navigation.url;
  delegate->decidePolicyForNavigationAction(
      navigation, platform::Completion<void(platform::NavigationActionPolicy)>(
                      [weak, url, name = std::move(name)](platform::NavigationActionPolicy policy) {
                        // Anything but a download leaves the link's navigation given up.
                        if (policy != platform::NavigationActionPolicy::download) return;
                        auto self = weak.lock();
                        if (!self) return;
                        GRef<WebKitDownload> download(
                            webkit_web_view_download_uri(self->view_.get(), url.c_str()));
                        if (download && !name.empty()) {
                          g_object_set_data_full(G_OBJECT(download.get()), kDownloadNameKey,
                                                 g_strdup(name.c_str()), g_free);
                        }
                      },
                      platform::NavigationActionPolicy::cancel));
}

}  // namespace holmvik::gtk
