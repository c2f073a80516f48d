// Links with a download attribute. The engine keeps one pending navigation per
// frame: a download that waited as a navigation for its answer was dropped by
// the page's next click, so a page starting many downloads at once kept one.
// Such a link's navigation is given up at once and, when the delegate answers
// "download", the web view fetches the address as a download of its own.

#include <utility>

#include "ShellCore/WebScripts.h"
#include "web/Download.h"
#include "web/WebView.h"

namespace holmvik::gtk {
namespace {

// Reads the start of the blob from the page and lets it go; any outcome will do.
constexpr const char* kReachBlob =
    "try { const response = await fetch(address); await response.body?.cancel(); } "
    "catch (e) {} return true;";

bool isBlob(const std::string& url) {
  const char* scheme = g_uri_peek_scheme(url.c_str());
  return scheme && g_str_equal(scheme, "blob");
}

}  // namespace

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
                        if (auto self = weak.lock()) self->fetchAsDownload(url, name);
                      },
                      platform::NavigationActionPolicy::cancel));
}

void WebView::fetchAsDownload(const std::string& url, std::string name) {
  if (!isBlob(url)) {
    startDownload(url, name);
    return;
  }
  // The page registers a blob address with the engine's network process over
  // the page's own connection; the app's download request takes another and
  // could arrive first, and the file then failed as not found. A fetch by the
  // page goes after the registration: once it has an answer, the address is
  // known there.
  GVariantDict arguments;
  g_variant_dict_init(&arguments, nullptr);
  g_variant_dict_insert(&arguments, "address", "s", url.c_str());
  webkit_web_view_call_async_javascript_function(
      view_.get(), kReachBlob, -1, g_variant_dict_end(&arguments), shell::webscripts::worldName,
      nullptr, nullptr, &asyncTrampoline,
      asyncData([weak = weak_from_this(), url, name = std::move(name)](GObject* source,
                                                                       GAsyncResult* result) {
        GError* error = nullptr;
        GRef<JSCValue> done =
            GRef<JSCValue>::adopt(webkit_web_view_call_async_javascript_function_finish(
                WEBKIT_WEB_VIEW(source), result, &error));
        GErrorPtr owned(error);  // a page that went meanwhile: the download fails as it would
        if (auto self = weak.lock()) self->startDownload(url, name);
      }));
}

void WebView::startDownload(const std::string& url, const std::string& name) {
  GRef<WebKitDownload> download(webkit_web_view_download_uri(view_.get(), url.c_str()));
  if (download && !name.empty()) {
    g_object_set_data_full(G_OBJECT(download.get()), kDownloadNameKey, g_strdup(name.c_str()),
                           g_free);
  }
}

}  // namespace holmvik::gtk
