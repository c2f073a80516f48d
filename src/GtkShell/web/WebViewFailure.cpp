#include <chrono>
#include <cmath>
#include <utility>

#include "web/WebView.h"

namespace holmvik::gtk {
namespace {

// Failures that are not the page failing: a stop, a navigation the app
// turned into a download or away, a load some other part takes over.
bool leftToTheEngine(const GError* error) {
  return error->domain == WEBKIT_POLICY_ERROR || error->domain == WEBKIT_MEDIA_ERROR ||
         g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
         g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
}

bool looksOffline(const GError* error) {
  // Refused: the server's machine answered, so the network is there.
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED)) return false;
  if (!g_network_monitor_get_network_available(g_network_monitor_get_default())) return true;
  // A host name that does not resolve, or no route out: the network, not the server.
  return error->domain == G_RESOLVER_ERROR ||
         g_error_matches(error, G_IO_ERROR, G_IO_ERROR_NETWORK_UNREACHABLE) ||
         g_error_matches(error, G_IO_ERROR, G_IO_ERROR_HOST_UNREACHABLE);
}

}  // namespace

bool WebView::showFailurePage(const std::string& page, const char* failingUri) {
  if (page.empty() || !failingUri || !*failingUri) return false;
  // The page stands in for the failed address: Reload and its own "Try again"
  // load that address again; WebViewHealing.cpp does once when the network or
  // the computer is back.
  // With the address as its base too, a reload from the page itself asks for
  // the address, not for an empty document.
  webkit_web_view_load_alternate_html(view_.get(), page.c_str(), failingUri, failingUri);
  return true;
}

gboolean WebView::onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* failingUri, GError* error) {
  if (!error || leftToTheEngine(error)) return FALSE;
  g_debug("load failed: %s %d", g_quark_to_string(error->domain), error->code);
  const auto& pages = failurePages_;
  if (error->domain == G_TLS_ERROR) return showFailurePage(pages.certificate, failingUri);
  const std::string& page = looksOffline(error) ? pages.offline : pages.notAnswering;
  // The app's page, or else the engine's: either stands in for the address.
  failureShown(failingUri);
  return showFailurePage(page, failingUri) ? TRUE : FALSE;
}

gboolean WebView::onTlsErrorsCheck(WebKitWebView*, gchar* failingUri, GTlsCertificate* certificate,
                                   GTlsCertificateFlags errors) {
  if (!certificateCheck_) return FALSE;
  GUriPtr uri(g_uri_parse(failingUri, G_URI_FLAGS_NONE, nullptr));
  if (!uri) return FALSE;
  const char* host = g_uri_get_host(uri.get());
  if (!certificateCheck_(host ? host : "", certificate, errors)) return FALSE;  // the error page
  std::string again = failingUri;
  load(platform::URLRequest{again});
  return TRUE;
}

// Reached only when no earlier handler trusted the certificate. There is no
// way past it from the page: the user is told, and can only try again.
gboolean WebView::onLoadFailedWithTlsErrors(WebKitWebView*, gchar* failingUri, GTlsCertificate*,
                                            GTlsCertificateFlags) {
  return showFailurePage(failurePages_.certificate, failingUri) ? TRUE : FALSE;
}

// The engine takes no time-out from a request; the network's own limits are
// far longer than a workspace that hangs should keep the user waiting. The
// request's time-out runs until the page shows (its answer has come): past
// it, the load is stopped and the not-answering page stands in its place.
void WebView::awaitAnswer(const platform::URLRequest& request) {
  endAnswerWait();
  if (!(request.timeoutSeconds > 0)) return;
  const auto wait = std::chrono::milliseconds(std::llround(request.timeoutSeconds * 1000));
  answerWait_ = dispatcher_.after(wait, [weak = weak_from_this(), asked = request.url] {
    const auto self = weak.lock();
    if (!self) return;
    self->answerWait_ = 0;
    // The address the engine is on now: a redirect may have moved it.
    const char* current = webkit_web_view_get_uri(self->view_.get());
    const std::string address = current && *current ? current : asked;
    g_debug("load timed out");
    webkit_web_view_stop_loading(self->view_.get());
    // Healed like any failure: reloaded once when the network or the computer is back.
    if (self->showFailurePage(self->failurePages_.notAnswering, address.c_str())) {
      self->failureShown(address.c_str());
    }
  });
}

void WebView::endAnswerWait() {
  if (answerWait_) dispatcher_.cancel(std::exchange(answerWait_, 0));
}

}  // namespace holmvik::gtk
