// Which certificates the web view trusts.

#include <gtest/gtest.h>
#include <httplib.h>

#include "WebTestKit.h"

namespace holmvik::e2e {
namespace {

// Certificate checks stay on: the extra CA is trusted for what it verifies,
// nothing else is, and without it only the system's CAs count.
using WebTrust = WebViewTest;

TEST_F(WebTrust, OnlyCertificatesOfTheDemoCa) {
  PageService demo(scratch("service"));
  sim::ServiceSimulator stranger(
      sim::ServiceSimulator::Options{scratch("stranger"), "holmvik.localhost", 0});
  for (auto* service : {&demo.service, &stranger}) {
    service->route("GET", PageService::ownHost, "/",
                   [](const httplib::Request&, httplib::Response& response, const std::smatch&) {
                     response.set_content("<p id=ok>served</p>", "text/html");
                   });
    ASSERT_TRUE(service->start());
  }
  // Only the CA, without the service certificate beside it: the first load
  // fails on the unknown CA, is verified against it, and is repeated.
  auto caOnly = scratch("ca-only") / "ca.pem";
  std::filesystem::copy_file(demo.service.ca().caCert, caOnly);

  struct Attempt {
    std::string appFolder;
    std::string extraCa;
    sim::ServiceSimulator* service;
    bool loads;
  };
  // A certificate allowed in one session may be honoured by another in the
  // same process, so the attempt without the CA comes first.
  const std::vector<Attempt> attempts = {
      {"without-ca", "", &demo.service, false},
      {"with-ca", caOnly.string(), &demo.service, true},
      {"with-ca", caOnly.string(), &stranger, false},  // another CA
  };
  for (const auto& attempt : attempts) {
    SCOPED_TRACE(attempt.appFolder + " " + attempt.service->origin(PageService::ownHost));
    auto context =
        gtk::WebKitContext::create({attempt.appFolder, attempt.extraCa}, testDispatcher());
    auto view = context->makeWebView({});
    TestWindow window(*view);
    bool failed = false;
    g_signal_connect(gtk::WebKitContext::widgetOf(*view), "load-failed",
                     G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, gchar*, GError*,
                                    gpointer flag) -> gboolean {
                       *static_cast<bool*>(flag) = true;
                       return FALSE;
                     }),
                     &failed);
    attempt.service->clearRequests();
    view->load({attempt.service->origin(PageService::ownHost) + "/"});
    if (attempt.loads) {
      EXPECT_TRUE(waitForValue(*view, "document.getElementById('ok') && 'yes'", "\"yes\""));
    } else {
      EXPECT_TRUE(runUntil([&] { return failed; }));
      runFor(500ms);
      EXPECT_TRUE(attempt.service->requests().empty());
    }
  }
}

}  // namespace
}  // namespace holmvik::e2e
