#include "GtkWebsiteDataStore.h"

#include <libsoup/soup.h>

#include <chrono>
#include <utility>

namespace holmvik::gtk {
namespace {

// The completion runs from the main loop, never from inside the call.
void finishLater(std::function<void()> done) {
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      std::make_unique<std::function<void()>>(std::move(done)).release(),
      [](gpointer data) {
        std::unique_ptr<std::function<void()>> owned(static_cast<std::function<void()>*>(data));
      });
}

SoupCookie* soupCookie(const Cookie& cookie) {
  const std::string path = cookie.path.empty() ? "/" : cookie.path;
  SoupCookie* soup = soup_cookie_new(cookie.name.c_str(), cookie.value.c_str(),
                                     cookie.domain.c_str(), path.c_str(), -1);
  if (cookie.expires) {
    auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(cookie.expires->time_since_epoch())
            .count();
    GDateTime* expires = g_date_time_new_from_unix_utc(seconds);
    if (expires) {
      soup_cookie_set_expires(soup, expires);
      g_date_time_unref(expires);
    }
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

GtkWebsiteDataStore::GtkWebsiteDataStore(WebKitNetworkSession* session)
    : session_(GRef<WebKitNetworkSession>::retain(session)) {}

void GtkWebsiteDataStore::setCookie(const Cookie& cookie, std::function<void()> done) {
  if (cookie.domain.empty()) {
    // A cookie needs a host to belong to; nothing can be stored.
    finishLater(std::move(done));
    return;
  }
  WebKitCookieManager* manager = webkit_network_session_get_cookie_manager(session_.get());
  SoupCookie* soup = soupCookie(cookie);
  auto finish = [done = std::move(done)](GObject* source, GAsyncResult* result) {
    GError* error = nullptr;
    webkit_cookie_manager_add_cookie_finish(WEBKIT_COOKIE_MANAGER(source), result, &error);
    GErrorOwner owned(error);  // a cookie the engine refused is simply not there
    done();
  };
  using Finish = decltype(finish);
  webkit_cookie_manager_add_cookie(manager, soup, nullptr, asyncCallback<Finish>,
                                   asyncCallbackData(std::move(finish)));
  soup_cookie_free(soup);
}

void GtkWebsiteDataStore::removeAllData(std::function<void()> done) {
  WebKitWebsiteDataManager* manager =
      webkit_network_session_get_website_data_manager(session_.get());
  auto finish = [done = std::move(done)](GObject* source, GAsyncResult* result) {
    GError* error = nullptr;
    webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(source), result, &error);
    GErrorOwner owned(error);
    done();
  };
  using Finish = decltype(finish);
  webkit_website_data_manager_clear(manager, WEBKIT_WEBSITE_DATA_ALL, 0, nullptr,
                                    asyncCallback<Finish>, asyncCallbackData(std::move(finish)));
}

}  // namespace holmvik::gtk
