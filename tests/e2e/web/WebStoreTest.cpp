// What the web view's data store keeps across runs.

#include <gtest/gtest.h>
#include <httplib.h>

#include "WebTestKit.h"

namespace holmvik::e2e {
namespace {

// Runs twice more, as two processes in one home folder: the first stores a
// cookie, the second, a new process, must still send it.
using WebStore = WebViewTest;

TEST_F(WebStore, CookiesSurviveRestart) {
  if (phase().empty()) {
    ASSERT_TRUE(runPhase("store"));
    ASSERT_TRUE(runPhase("read"));
    return;
  }
  PageService test(scratch("service"));
  test.service.route(
      "GET", PageService::ownHost, "/cookie",
      [](const httplib::Request& request, httplib::Response& response, const std::smatch&) {
        bool has = request.get_header_value("Cookie").find("kept=yes") != std::string::npos;
        response.set_content(has ? "with cookie" : "without cookie", "text/plain");
      });
  ASSERT_TRUE(test.service.start());
  auto context =
      gtk::WebKitContext::create({"holmvik", test.service.ca().caCert.string()}, testDispatcher());
  if (phase() == "store") {
    Cookie cookie;
    cookie.name = "kept";
    cookie.value = "yes";
    cookie.domain = PageService::ownHost;
    cookie.path = "/";
    cookie.secure = true;
    cookie.expires = std::chrono::system_clock::now() + std::chrono::hours(24);
    bool stored = false;
    context->dataStore().setCookie(cookie, [&] { stored = true; });
    ASSERT_TRUE(runUntil([&] { return stored; }));
    return;
  }
  auto view = context->makeWebView({});
  LoadCounter loads(*view);
  view->load({test.origin(PageService::ownHost) + "/cookie"});
  ASSERT_TRUE(runUntil([&] { return loads.finished > 0; }));
  EXPECT_EQ(evaluate(*view, "document.body.textContent"), "\"with cookie\"");
}

}  // namespace
}  // namespace holmvik::e2e
