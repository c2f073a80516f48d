/*
 * Stores cookies and wipes website data in a WebKitGTK session. Both operations fetch a manager
 * from the session, move the caller's completion into a closure and start an asynchronous call,
 * whose callback finishes it and then runs the completion. Setting a cookie reports only that the
 * attempt is over, while clearing data also reports whether it worked.
 */
#include "GtkWebsiteDataStore.h"

#include <libsoup/soup.h>

#include <chrono>
#include <utility>

namespace holmvik::gtk {
namespace {

// The caller owns the returned cookie and must free it with soup_cookie_free. The max age of -1
// makes it a session cookie unless an expiry is set below.
SoupCookie* soupCookie(const Cookie& cookie) {
  const std::string path = cookie.path.empty() ? "/" : cookie.path;
  SoupCookie* soup = soup_cookie_new(cookie.name.c_str(), cookie.value.c_str(),
                                     cookie.domain.c_str(), path.c_str(), -1);
  if (cookie.expires) {
    // The cast drops fractions of a second, so an expiry 1500 ms after the epoch becomes 1.
    auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(cookie.expires->time_since_epoch())
            .count();
    std::unique_ptr<GDateTime, decltype(&g_date_time_unref)> expires(
        g_date_time_new_from_unix_utc(seconds), &g_date_time_unref);
    // GLib returns null for a time outside its supported range; the cookie then stays a session
    // cookie.
    if (expires) soup_cookie_set_expires(soup, expires.get());
  }
  soup_cookie_set_secure(soup, cookie.secure);
  soup_cookie_set_http_only(soup, cookie.httpOnly);
  switch (cookie.sameSite) {
    case Cookie::SameSite::none:
      soup_cookie_set_same_site_policy(soup, SOUP_SAME_SITE_POLICY_NONE);
      break;
    case Cookie::SameSite::lax:
      soup_cookie_set_same_site_policy(soup, SOUP_SAME_SITE_POLICY_LAX);
      break;
    case Cookie::SameSite::strict:
      soup_cookie_set_same_site_policy(soup, SOUP_SAME_SITE_POLICY_STRICT);
      break;
    case Cookie::SameSite::unspecified:
      break;
  }
  return soup;
}

}  // namespace

GtkWebsiteDataStore::GtkWebsiteDataStore(WebKitNetworkSession* session,
                                         platform::Dispatcher& dispatcher)
    : session_(retain(session)), dispatcher_(dispatcher) {}

void GtkWebsiteDataStore::setCookie(const Cookie& cookie, platform::Completion<void()> done) {
  if (cookie.domain.empty()) {
    // A cookie needs a host to belong to; nothing can be stored. The answer
    // still comes from the main loop, never from inside the call.
    dispatcher_.post([done = std::move(done)]() mutable { done(); });
    return;
  }
  WebKitCookieManager* manager = webkit_network_session_get_cookie_manager(session_.get());
  SoupCookie* soup = soupCookie(cookie);
  // WebKit does not take ownership of the cookie, so it is freed below while the request may still
  // be running.
  webkit_cookie_manager_add_cookie(
      manager, soup, nullptr, &asyncTrampoline,
      asyncData([done = std::move(done)](GObject* source, GAsyncResult* result) mutable {
        GError* error = nullptr;
        webkit_cookie_manager_add_cookie_finish(WEBKIT_COOKIE_MANAGER(source), result, &error);
        GErrorPtr owned(error);  // a cookie the engine refused is simply not there
        done();
      }));
  soup_cookie_free(soup);
}

void GtkWebsiteDataStore::removeAllData(platform::Completion<void(bool removed)> done) {
  WebKitWebsiteDataManager* manager =
      webkit_network_session_get_website_data_manager(session_.get());
  // A timespan of 0 clears data of any age, not just recent changes.
  webkit_website_data_manager_clear(
      manager, WEBKIT_WEBSITE_DATA_ALL, 0, nullptr, &asyncTrampoline,
      asyncData([done = std::move(done)](GObject* source, GAsyncResult* result) mutable {
        GError* error = nullptr;
        const gboolean cleared = webkit_website_data_manager_clear_finish(
            WEBKIT_WEBSITE_DATA_MANAGER(source), result, &error);
        GErrorPtr owned(error);
        // A failure (a full disk among others) leaves data behind: the caller
        // must not treat the user as signed out.
        done(cleared && !error);
      }));
}

}  // namespace holmvik::gtk
