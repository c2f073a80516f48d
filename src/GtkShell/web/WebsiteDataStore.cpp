/*
 * Writes cookies into the WebKit network session and wipes the website data from it, answering
 * through completions. A removal is a chain of asynchronous steps: list the cookies, remember the
 * persistent ones, clear everything, then add and delete each remembered cookie in turn. The list
 * must come before the clear, since afterwards the jar no longer tells which rows to scrub. The
 * chain holds the session and the remembered cookies itself and does not use the store object, so
 * it can finish after the store is gone. The first failing step ends it with false.
 */
#include "web/WebsiteDataStore.h"

#include <libsoup/soup.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <utility>
#include <vector>

namespace holmvik::gtk {
namespace {

using SoupCookiePtr = WebsiteDataStore::SoupCookiePtr;

// Builds the libsoup form of a cookie. An empty path becomes "/", which covers the whole host.
// Max-age -1 starts it as a session cookie; a usable expiry, set below, turns it into a persistent
// one.
SoupCookiePtr soupCookie(const Cookie& cookie) {
  const std::string path = cookie.path.empty() ? "/" : cookie.path;
  SoupCookiePtr owned(soup_cookie_new(cookie.name.c_str(), cookie.value.c_str(),
                                      cookie.domain.c_str(), path.c_str(), -1));
  SoupCookie* soup = owned.get();
  if (cookie.expires) {
    // Whole seconds, cut toward zero: an expiry 1000.9 s after the epoch becomes 1000.
    auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(cookie.expires->time_since_epoch())
            .count();
    GDateTimePtr expires(g_date_time_new_from_unix_utc(seconds));
    // GLib returns null for a time outside its date range; the cookie then stays a session cookie.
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
    // Keeps whatever policy libsoup gave the new cookie.
    case Cookie::SameSite::unspecified:
      break;
  }
  return owned;
}

using Persistent = std::shared_ptr<std::vector<SoupCookiePtr>>;

// A cookie without an expiry does not count as expired. One whose expiry equals the current time
// already does, as the comparison then gives 0.
bool expired(SoupCookie* cookie) {
  GDateTime* expires = soup_cookie_get_expires(cookie);
  if (!expires) return false;
  GDateTimePtr now(g_date_time_new_now_utc());
  return g_date_time_compare(expires, now.get()) <= 0;
}

// Name, domain and path together identify a cookie; value and expiry are left out on purpose. The
// same cookie listed with value 1 and later with value 2 is therefore one row. g_strcmp0 accepts
// null strings.
bool sameRow(SoupCookie* a, SoupCookie* b) {
  return g_strcmp0(soup_cookie_get_name(a), soup_cookie_get_name(b)) == 0 &&
         g_strcmp0(soup_cookie_get_domain(a), soup_cookie_get_domain(b)) == 0 &&
         g_strcmp0(soup_cookie_get_path(a), soup_cookie_get_path(b)) == 0;
}

// Takes over `listed` (SoupCookie*s) and keeps those the engine writes to disk:
// the ones with an expiry. A newer copy of a known cookie replaces it.
void rememberPersistent(std::vector<SoupCookiePtr>& persistent, GList* listed) {
  // The list has two kinds of owner: `cells` holds the nodes until the function returns, so
  // item->next stays readable, while each cookie goes to a SoupCookiePtr of its own, which also
  // frees the session cookies skipped below.
  const GListPtr cells(listed);
  for (GList* item = cells.get(); item; item = item->next) {
    SoupCookiePtr cookie(static_cast<SoupCookie*>(item->data));
    if (!soup_cookie_get_expires(cookie.get())) continue;
    auto known = std::find_if(persistent.begin(), persistent.end(), [&](const SoupCookiePtr& k) {
      return sameRow(k.get(), cookie.get());
    });
    if (known != persistent.end()) {
      *known = std::move(cookie);
    } else {
      persistent.push_back(std::move(cookie));
    }
  }
}

// Puts each cookie back and deletes it again, one after the other: the delete
// is what makes the engine's store remove the cookie's rows on disk.
struct Scrub {
  GRef<WebKitCookieManager> manager;
  // Copies belonging to this run, so that another removal may change the remembered list
  // meanwhile.
  std::vector<SoupCookiePtr> cookies;
  // Index of the cookie being worked on. It moves on after that cookie's delete has succeeded.
  std::size_t next = 0;
  platform::Completion<void(bool)> done;
};

// Declared ahead because the two functions call each other from their callbacks.
void deleteAgain(std::shared_ptr<Scrub> scrub);

// Handles one cookie per round. With two cookies: add 0, delete 0, next becomes 1, add 1, delete
// 1, next becomes 2, which equals the size, so done(true). An empty list answers true at once. The
// lambda's copy of `scrub` keeps the state alive between the steps.
void scrubNext(std::shared_ptr<Scrub> scrub) {
  if (scrub->next == scrub->cookies.size()) {
    scrub->done(true);
    return;
  }
  SoupCookie* cookie = scrub->cookies[scrub->next].get();
  webkit_cookie_manager_add_cookie(
      scrub->manager.get(), cookie, nullptr, &asyncTrampoline,
      asyncData([scrub](GObject* source, GAsyncResult* result) mutable {
        GError* error = nullptr;
        const gboolean added =
            webkit_cookie_manager_add_cookie_finish(WEBKIT_COOKIE_MANAGER(source), result, &error);
        GErrorPtr owned(error);
        // Ends the whole run: the cookies after this one are not tried. The remembered list still
        // holds them, so the next removal starts over from its first entry.
        if (!added || error) {
          scrub->done(false);
          return;
        }
        deleteAgain(std::move(scrub));
      }));
}

void deleteAgain(std::shared_ptr<Scrub> scrub) {
  SoupCookie* cookie = scrub->cookies[scrub->next].get();
  webkit_cookie_manager_delete_cookie(
      scrub->manager.get(), cookie, nullptr, &asyncTrampoline,
      asyncData([scrub](GObject* source, GAsyncResult* result) mutable {
        GError* error = nullptr;
        const gboolean deleted = webkit_cookie_manager_delete_cookie_finish(
            WEBKIT_COOKIE_MANAGER(source), result, &error);
        GErrorPtr owned(error);
        if (!deleted || error) {
          scrub->done(false);
          return;
        }
        // Must come before the call below, which moves the pointer away and reads `next` to pick
        // the following cookie.
        ++scrub->next;
        scrubNext(std::move(scrub));
      }));
}

// The cookies stay in `persistent` after a successful run too, and are scrubbed again by the next
// removal; here they leave the list once they have expired.
void scrubPersistent(const GRef<WebKitNetworkSession>& session,
                     std::vector<SoupCookiePtr>& persistent,
                     platform::Completion<void(bool)> done) {
  // An expired cookie is not loaded again, and the engine would not take it back.
  std::erase_if(persistent, [](const SoupCookiePtr& cookie) { return expired(cookie.get()); });
  auto scrub = std::make_shared<Scrub>();
  scrub->manager = retain(webkit_network_session_get_cookie_manager(session.get()));
  for (const auto& cookie : persistent) scrub->cookies.emplace_back(soup_cookie_copy(cookie.get()));
  scrub->done = std::move(done);
  scrubNext(std::move(scrub));
}

void clearAll(const GRef<WebKitNetworkSession>& session, const Persistent& persistent,
              platform::Completion<void(bool)> done) {
  WebKitWebsiteDataManager* manager =
      webkit_network_session_get_website_data_manager(session.get());
  // A timespan of 0 sets no age limit, so old and new data go alike.
  webkit_website_data_manager_clear(manager, WEBKIT_WEBSITE_DATA_ALL, 0, nullptr, &asyncTrampoline,
                                    asyncData([session, persistent, done = std::move(done)](
                                                  GObject* source, GAsyncResult* result) mutable {
                                      GError* error = nullptr;
                                      const gboolean cleared =
                                          webkit_website_data_manager_clear_finish(
                                              WEBKIT_WEBSITE_DATA_MANAGER(source), result, &error);
                                      GErrorPtr owned(error);
                                      // A failure (a full disk among others) leaves data behind:
                                      // the caller must not treat the user as signed out.
                                      if (!cleared || error) {
                                        done(false);
                                        return;
                                      }
                                      scrubPersistent(session, *persistent, std::move(done));
                                    }));
}

}  // namespace

WebsiteDataStore::WebsiteDataStore(WebKitNetworkSession* session, platform::Dispatcher& dispatcher)
    : session_(retain(session)), dispatcher_(dispatcher) {}

// `done` tells that the attempt is over, not that the cookie was stored: it is called after an
// error as well.
void WebsiteDataStore::setCookie(const Cookie& cookie, platform::Completion<void()> done) {
  if (cookie.domain.empty()) {
    // A cookie needs a host to belong to; nothing can be stored. The answer
    // still comes from the main loop, never from inside the call.
    dispatcher_.post([done = std::move(done)]() mutable { done(); });
    return;
  }
  WebKitCookieManager* manager = webkit_network_session_get_cookie_manager(session_.get());
  SoupCookiePtr soup = soupCookie(cookie);
  webkit_cookie_manager_add_cookie(
      manager, soup.get(), nullptr, &asyncTrampoline,
      asyncData([done = std::move(done)](GObject* source, GAsyncResult* result) mutable {
        GError* error = nullptr;
        webkit_cookie_manager_add_cookie_finish(WEBKIT_COOKIE_MANAGER(source), result, &error);
        GErrorPtr owned(error);  // a cookie the engine refused is simply not there
        done();
      }));
}

void WebsiteDataStore::removeAllData(platform::Completion<void(bool removed)> done) {
  WebKitCookieManager* cookies = webkit_network_session_get_cookie_manager(session_.get());
  webkit_cookie_manager_get_all_cookies(
      cookies, nullptr, &asyncTrampoline,
      asyncData([session = session_, persistent = persistent_, done = std::move(done)](
                    GObject* source, GAsyncResult* result) mutable {
        GError* error = nullptr;
        GList* listed = webkit_cookie_manager_get_all_cookies_finish(WEBKIT_COOKIE_MANAGER(source),
                                                                     result, &error);
        GErrorPtr owned(error);
        // An empty jar also gives a null list, so the error and not the list decides whether this
        // step failed.
        if (error) {
          // Without the list, rows left on disk could not be found again.
          done(false);
          return;
        }
        rememberPersistent(*persistent, listed);
        clearAll(session, persistent, std::move(done));
      }));
}

}  // namespace holmvik::gtk
